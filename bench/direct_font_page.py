#!/usr/bin/env python3
"""Writes a page of 3,000 words, each shown after its own Tf that selects a font whose dictionary is written
directly in the page's Font resources (no object of its own), as some producers write every word.

    bench/direct_font_page.py OUT.pdf
"""
import sys

from masked_shadings_page import write_helvetica_page

LINES, WORDS = 60, 50


def main(path):
    content = ["BT 36 756 Td"]
    for line in range(LINES):
        content += ["/F1 10 Tf (%s) Tj" % "xyz"[(line + word) % 3] for word in range(WORDS)]
        content.append("0 -12 Td")
    content.append("ET")
    write_helvetica_page(content, path, " /Encoding /WinAnsiEncoding")


if __name__ == "__main__":
    main(sys.argv[1])
