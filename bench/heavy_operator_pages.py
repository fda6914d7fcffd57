#!/usr/bin/env python3
"""Writes a letter page whose cost lies in one operator, for measuring how soon a render stops when cancelled
and how fast such pages draw:

    bench/heavy_operator_pages.py mesh OUT.pdf            one sh of a mesh of 200,000 triangles
    bench/heavy_operator_pages.py pattern OUT.pdf         one fill of the page with a tiling pattern of 0.5 pt steps
                                                          turned by 30 degrees
    bench/heavy_operator_pages.py picture IN.ppm OUT.pdf  one picture covering the page: IN (a binary PPM, such as
                                                          pdftoppm writes) as Flate RGB samples
    bench/heavy_operator_pages.py grey SIDE OUT.pdf       one SIDE x SIDE grey Flate picture covering the page:
                                                          a ramp crossed by bars, whose decoded samples may pass
                                                          any limit on decoded data
"""
import struct
import sys
import zlib

from masked_shadings_page import read_netpbm, stream, write_pdf

W, H = 612, 792
TRIANGLES = 200000


def page(content, resources, extra):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources %s >>" % (W, H, resources),
        stream("", content),
    ]
    return objects + extra


def mesh(path):
    """A free-form triangle mesh: a lattice of 317 x 317 points over the page, two triangles a square, each
    triangle given by its three vertices in colours that change across the page."""
    side = 1
    while 2 * (side + 1) ** 2 <= TRIANGLES:
        side += 1
    data = bytearray()

    def vertex(i, j):
        x, y = i * 65535 // side, j * 65535 // side
        data.extend(struct.pack(">BHHBBB", 0, x, y, (i * 255) // side, (j * 255) // side, ((i + j) * 97) & 255))

    for j in range(side):
        for i in range(side):
            for a, b, c in (((i, j), (i + 1, j), (i, j + 1)), ((i + 1, j), (i + 1, j + 1), (i, j + 1))):
                vertex(*a)
                vertex(*b)
                vertex(*c)
    shading = stream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                            "/BitsPerFlag 8 /Decode [0 %d 0 %d 0 1 0 1 0 1] /Filter /FlateDecode" % (W, H),
                            zlib.compress(bytes(data)))
    write_pdf(page("/Sh1 sh", b"<< /Shading << /Sh1 5 0 R >> >>", [shading]), path)


def pattern(path):
    """A coloured tiling pattern of 0.5 x 0.5 pt steps turned by 30 degrees, a dot and a bar in each, filling
    the page."""
    cell = stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.5 0.5] "
                  "/XStep 0.5 /YStep 0.5 /Matrix [0.866 0.5 -0.5 0.866 0 0] /Resources << >>",
                  "0.8 0.1 0.1 rg 0 0 0.25 0.25 re f 0.1 0.2 0.8 rg 0.25 0.1 0.25 0.1 re f")
    write_pdf(page("/Pattern cs /P1 scn 0 0 %d %d re f" % (W, H), b"<< /Pattern << /P1 5 0 R >> >>", [cell]), path)


def read_ppm(path):
    tokens, samples = read_netpbm(path, 4)
    if tokens[0] != b"P6" or tokens[3] != b"255":
        sys.exit("%s is not a binary PPM of 8-bit samples" % path)
    width, height = int(tokens[1]), int(tokens[2])
    return width, height, samples[:width * height * 3]


def picture(source, path):
    width, height, samples = read_ppm(source)
    image = stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8 /Filter /FlateDecode" % (width, height), zlib.compress(samples, 6))
    write_pdf(page("q %d 0 0 %d 0 0 cm /Im1 Do Q" % (W, H), b"<< /XObject << /Im1 5 0 R >> >>", [image]), path)


def grey(side, path):
    """Rows of a ramp from black at the left to white at the right, crossed by a black bar across the middle
    eighth of the rows and a white one across the last sixteenth: the decoded picture is side x side bytes."""
    ramp = bytes((x * 256) // side for x in range(side))
    black, white = bytes(side), b"\xff" * side
    packer = zlib.compressobj(6)
    parts = []
    for y in range(side):
        row = black if 7 * side // 16 <= y < 9 * side // 16 else white if y >= 15 * side // 16 else ramp
        parts.append(packer.compress(row))
    parts.append(packer.flush())
    image = stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                          "/BitsPerComponent 8 /Filter /FlateDecode" % (side, side), b"".join(parts))
    write_pdf(page("q %d 0 0 %d 0 0 cm /Im1 Do Q" % (W, H), b"<< /XObject << /Im1 5 0 R >> >>", [image]), path)


def main(args):
    if len(args) == 2 and args[0] == "mesh":
        mesh(args[1])
    elif len(args) == 2 and args[0] == "pattern":
        pattern(args[1])
    elif len(args) == 3 and args[0] == "picture":
        picture(args[1], args[2])
    elif len(args) == 3 and args[0] == "grey":
        grey(int(args[1]), args[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
