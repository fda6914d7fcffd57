#!/usr/bin/env python3
"""Writes a page of 39 axial and 2 radial shadings under 15 luminosity soft masks, each mask's group a gray
ramp over a panel of its own: the kind of page a layout program writes for soft, fading panels.

    bench/masked_shadings_page.py OUT.pdf
"""
import sys

W, H = 612, 792
COLOURS = ["1 0 0", "0 0 1", "0 0.6 0", "1 0.8 0", "0.5 0 0.5", "0 0.7 0.7"]


def stream(entries, content):
    """A stream object of content: text (Latin-1) or bytes."""
    data = content if isinstance(content, bytes) else content.encode("latin-1")
    return b"<< " + entries.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def read_netpbm(path, fields):
    """The first `fields` header tokens of a binary Netpbm file (magic, width, height[, maxval]) and the bytes
    after the header."""
    data = open(path, "rb").read()
    tokens, at = [], 0
    while len(tokens) < fields:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        tokens.append(data[start:at])
    return tokens, data[at + 1:]


def write_pdf(objects, path):
    # Pieces joined once at the end: a page of tens of thousands of objects is written in a moment.
    pieces = [b"%PDF-1.7\n"]
    size = len(pieces[0])
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(size)
        pieces.append(b"%d 0 obj\n" % number + body + b"\nendobj\n")
        size += len(pieces[-1])
    pieces.append(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
    pieces += [b"%010d 00000 n \n" % offset for offset in offsets]
    pieces.append(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, size))
    with open(path, "wb") as out:
        out.write(b"".join(pieces))


def write_helvetica_page(content_lines, path, font_entries=""):
    """A letter page that shows content_lines with Helvetica as its font /F1."""
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 << "
        b"/Type /Font /Subtype /Type1 /BaseFont /Helvetica" + font_entries.encode() + b" >> >> >> >>",
        stream("", "\n".join(content_lines)),
    ]
    write_pdf(objects, path)


def main(path):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", None, None]

    def add(body):
        objects.append(body if isinstance(body, bytes) else body.encode())
        return len(objects)

    def axial(x0, y0, x1, y1, c0, c1, space="/DeviceRGB"):
        return add("<< /ShadingType 2 /ColorSpace %s /Coords [%g %g %g %g] /Extend [true true] /Function << "
                   "/FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >> >>" % (space, x0, y0, x1, y1, c0, c1))

    def radial(x, y, r, c0, c1):
        return add("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [%g %g 0 %g %g %g] /Extend [true true] "
                   "/Function << /FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >> >>" % (x, y, x, y, r, c0, c1))

    def panel(m):
        return (m % 3) * 204, (m // 3) * 158

    states, shadings = [], []
    for m in range(15):
        x, y = panel(m)
        ramp = axial(x, y, x + 204, y + 158, "0", "1", "/DeviceGray")
        group = add(stream("/Type /XObject /Subtype /Form /BBox [%d %d %d %d] /Group << /S /Transparency /CS "
                           "/DeviceGray >> /Resources << /Shading << /R %d 0 R >> >>" % (x, y, x + 204, y + 158, ramp),
                           "q %d %d 204 158 re W n /R sh Q" % (x, y)))
        states.append(add("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %d 0 R >> >>" % group))
    for n in range(39 - 15):
        a = n * 37 % W
        shadings.append(axial(a, 0, W - a, H, COLOURS[n % 6], COLOURS[(n + 1) % 6]))
    shadings.append(radial(300, 400, 300, "1 1 1", "0 0 0.5"))
    shadings.append(radial(150, 600, 200, "1 1 0", "0.5 0 0"))
    content = ["1 1 1 rg 0 0 %d %d re f" % (W, H)]
    for i in range(len(shadings)):
        x, y = panel(i % 15)
        content.append("q /G%d gs %d %d 324 238 re W n /S%d sh Q" % (i % 15, x - 60, y - 40, i))
    resources = "<< /ExtGState << %s >> /Shading << %s >> >>" % (
        " ".join("/G%d %d 0 R" % (i, s) for i, s in enumerate(states)),
        " ".join("/S%d %d 0 R" % (i, s) for i, s in enumerate(shadings)))
    objects[2] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources %s >>"
                  % (W, H, resources)).encode()
    objects[3] = stream("", "\n".join(content))
    write_pdf(objects, path)


if __name__ == "__main__":
    main(sys.argv[1])
