#!/usr/bin/env python3
"""Writes a letter page crowded with annotations, as form-heavy and link-heavy producers write them:

    bench/many_annotations_page.py shared OUT.pdf [COUNT]   COUNT FreeText notes (20,000) sharing one appearance
                                                             that shows one word
    bench/many_annotations_page.py links OUT.pdf [COUNT]    COUNT links (30,000) without appearances over a page
                                                             of text
"""
import sys

from masked_shadings_page import stream, write_pdf

HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def page_objects(annotations, content, resources, size=(612, 792)):
    """Catalog, pages, page (with its annotations in one array object), content and the font: objects 1 to 6."""
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Annots 5 0 R /Resources " % size
        + resources + b" >>",
        stream("", content),
        b"[ " + b" ".join(b"%d 0 R" % n for n in annotations) + b" ]",
        HELVETICA,
    ]


def shared(path, count):
    # Object 7 is the one appearance every note shows; the notes follow from object 8.
    first = 8
    # Each note has a place of its own: a poster-sized page of 100 columns.
    columns = 100
    rows = (count + columns - 1) // columns
    objects = page_objects(range(first, first + count), "", b"<< >>", (24 * columns + 24, 10 * rows + 20))
    objects.append(stream("/Type /XObject /Subtype /Form /BBox [0 0 20 8] /Resources << /Font << /F1 6 0 R >> >>",
                          "BT /F1 6 Tf 1 2 Td (note) Tj ET"))
    for i in range(count):
        x, y = 12 + (i % columns) * 24, 10 + (i // columns) * 10
        objects.append(b"<< /Type /Annot /Subtype /FreeText /F 4 /Rect [%d %d %d %d] /DA (/Helv 6 Tf 0 g) "
                       b"/Contents (note) /AP << /N 7 0 R >> >>" % (x, y, x + 20, y + 8))
    write_pdf(objects, path)


def links(path, count):
    first = 7
    lines = ["BT /F1 10 Tf 36 756 Td 12 TL"]
    lines += ["(Line %d of the text the links lie over) '" % n for n in range(60)]
    lines.append("ET")
    objects = page_objects(range(first, first + count), "\n".join(lines), b"<< /Font << /F1 6 0 R >> >>")
    columns = 150
    for i in range(count):
        x, y = 4 + (i % columns) * 4, 4 + (i // columns) % 195 * 4
        objects.append(b"<< /Type /Annot /Subtype /Link /Rect [%d %d %d %d] /Border [0 0 0] "
                       b"/A << /S /URI /URI (https://example.com/%d) >> >>" % (x, y, x + 3, y + 3, i))
    write_pdf(objects, path)


if __name__ == "__main__":
    kind, out = sys.argv[1], sys.argv[2]
    {"shared": shared, "links": links}[kind](out, int(sys.argv[3]) if len(sys.argv) > 3 else
                                              {"shared": 20000, "links": 30000}[kind])
