#!/usr/bin/env python3
"""Writes a page of 3,000 words, each shown after its own Tf that selects a font whose dictionary is written
directly in the page's Font resources (no object of its own), as some producers write every word.

    bench/direct_font_page.py OUT.pdf
"""
import sys

from masked_shadings_page import stream, write_pdf

LINES, WORDS = 60, 50


def main(path):
    content = ["BT 36 756 Td"]
    for line in range(LINES):
        content += ["/F1 10 Tf (%s) Tj" % "xyz"[(line + word) % 3] for word in range(WORDS)]
        content.append("0 -12 Td")
    content.append("ET")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 << "
        b"/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>",
        stream("", "\n".join(content)),
    ]
    write_pdf(objects, path)


if __name__ == "__main__":
    main(sys.argv[1])
