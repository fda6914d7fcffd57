#!/usr/bin/env python3
"""Writes a letter page of 150,000 small filled curves in colours of their own: a page whose content takes
long to run, drawn at reading resolution in many bands, each running the whole content again.

    bench/many_curves_page.py OUT.pdf
"""
import random
import sys

from masked_shadings_page import stream, write_pdf

CURVES = 150000


def main(path):
    pick = random.Random(1)
    content = []
    for _ in range(CURVES):
        x, y = pick.uniform(20, 590), pick.uniform(20, 770)
        content.append("%.2f %.2f %.2f rg %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c f" % (
            pick.random(), pick.random(), pick.random(), x, y, x + 8, y + 3, x + 2, y + 9, x + 5, y + 1))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        stream("", "\n".join(content)),
    ]
    write_pdf(objects, path)


if __name__ == "__main__":
    main(sys.argv[1])
