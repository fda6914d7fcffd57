#!/usr/bin/env python3
"""Writes a letter page of 60 lines of text on a tinted background that fills the page, and nothing that
blends: at 600 DPI every pixel of the page bitmap is painted.

    bench/tinted_page.py OUT.pdf
"""
import sys

from masked_shadings_page import write_helvetica_page

LINES = 60


def main(path):
    content = ["0.95 0.95 0.9 rg 0 0 612 792 re f 0 g BT /F1 10 Tf 36 756 Td"]
    content += ["(The quick brown fox jumps over the lazy dog, line %d) Tj 0 -12 Td" % line for line in range(LINES)]
    content.append("ET")
    write_helvetica_page(content, path)


if __name__ == "__main__":
    main(sys.argv[1])
