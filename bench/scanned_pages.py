#!/usr/bin/env python3
"""Writes scanned pages of the kinds that are drawn small or in bands: a letter page of text (page 5 of the
TeX manual, scanned by `pdftoppm -mono`, ruled every inch with lines two pixels wide) as a one-bit picture of
300 DPI in four forms, a 1,200 DPI fax of it, a 6,000 x 8,000 JPEG of a page of pictures, and one fax shared
by three pages.

    bench/scanned_pages.py SOURCE-FOLDER OUT-FOLDER

SOURCE-FOLDER holds tex-manual.pdf and img-dct.pdf (shared/testdata/pdf). OUT-FOLDER gets:
    ccitt-stencil.pdf  the 300 DPI scan as a Group 4 /ImageMask filled dark blue
    flate-gray.pdf     the same as Flate one-bit DeviceGray samples
    flate-stencil.pdf  the same as a Flate one-bit /ImageMask (/Decode [1 0], filled black)
    ccitt-gray.pdf     the same as a Group 4 DeviceGray picture
    fax-1200dpi.pdf    the page as a Group 4 fax of 10,200 x 13,200 pixels
    jpeg-6000.pdf      img-dct.pdf's page as a 6,000 x 8,000 JPEG
    shared-fax.pdf     three pages drawing one 300 DPI fax picture, each with its number over it
Needs poppler-utils (pdftoppm) and libtiff-tools (tiffcp, for the Group 4 coding).
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from masked_shadings_page import read_netpbm, stream, write_pdf

W, H = 612, 792


def scan(source, dpi, folder, rules):
    """(width, height, PBM rows: 1 = black) of page 5 of source at dpi, ruled every inch when rules is set."""
    base = os.path.join(folder, "scan%d" % dpi)
    subprocess.run(["pdftoppm", "-mono", "-r", str(dpi), "-f", "5", "-l", "5", "-singlefile", source, base],
                   check=True)
    tokens, samples = read_netpbm(base + ".pbm", 3)
    width, height = int(tokens[1]), int(tokens[2])
    rows = bytearray(samples)
    stride = (width + 7) // 8
    if rules:
        for y in range(dpi // 2, height, dpi):
            for t in range(2):
                rows[(y + t) * stride:(y + t + 1) * stride] = b"\xff" * stride
        for x in range(dpi // 2, width, dpi):
            for y in range(height):
                for t in range(2):
                    rows[y * stride + (x + t) // 8] |= 0x80 >> ((x + t) % 8)
    return width, height, bytes(rows), base + ".pbm"


def group4(width, height, rows, folder):
    """The rows (1 = black) coded as one Group 4 strip, by libtiff's tiffcp from a plain one-bit TIFF."""
    plain = os.path.join(folder, "plain.tif")
    coded = os.path.join(folder, "g4.tif")
    # Little-endian; tags: width, height, bits 1, no compression, 1 = black, strip offset, one sample, rows per
    # strip, strip bytes.
    tags = [(256, 4, width), (257, 4, height), (258, 3, 1), (259, 3, 1), (262, 3, 0), (273, 4, 0), (277, 3, 1),
            (278, 4, height), (279, 4, len(rows))]
    header_size = 8 + 2 + 12 * len(tags) + 4
    ifd = struct.pack("<H", len(tags))
    for tag, kind, value in tags:
        value = header_size if tag == 273 else value
        ifd += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    with open(plain, "wb") as out:
        out.write(b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + rows)
    subprocess.run(["tiffcp", "-c", "g4", "-r", str(height), plain, coded], check=True)
    data = open(coded, "rb").read()
    order = "<" if data[:2] == b"II" else ">"
    (ifd_at,) = struct.unpack_from(order + "I", data, 4)
    (count,) = struct.unpack_from(order + "H", data, ifd_at)
    fields = {}
    for i in range(count):
        tag, kind, number, value = struct.unpack_from(order + "HHI4s", data, ifd_at + 2 + 12 * i)
        if kind in (3, 4) and number == 1:
            fields[tag] = struct.unpack_from(order + ("H" if kind == 3 else "I"), value)[0]
    offset, length = fields[273], fields[279]
    return data[offset:offset + length]


def one_page(path, image_entries, data, content):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R "
        b">> >> >>" % (W, H),
        stream("", content),
        stream("/Type /XObject /Subtype /Image " + image_entries, data),
    ]
    write_pdf(objects, path)


def shared_page_fax(path, width, height, coded):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"]
    font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    for page in range(3):
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R /Resources << /XObject "
                       b"<< /Im 9 0 R >> /Font << /F1 10 0 R >> >> >>" % (W, H, len(objects) + 2))
        objects.append(stream("", "q %d 0 0 %d 0 0 cm /Im Do Q 1 0 0 rg BT /F1 48 Tf 480 40 Td (%d) Tj ET" %
                              (W, H, page + 1)))
    objects.append(stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                          "/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d /Rows %d >>"
                          % (width, height, width, height), coded))
    objects.append(font)
    write_pdf(objects, path)


def main(source_folder, out):
    os.makedirs(out, exist_ok=True)
    manual = os.path.join(source_folder, "tex-manual.pdf")
    with tempfile.TemporaryDirectory() as folder:
        width, height, rows, _ = scan(manual, 300, folder, True)
        inverted = bytes(b ^ 0xFF for b in rows)
        coded = group4(width, height, rows, folder)
        whole = "q %d 0 0 %d 0 0 cm /Im Do Q" % (W, H)
        size = "/Width %d /Height %d" % (width, height)
        fax = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d /Rows %d >>" % (width, height)
        one_page(os.path.join(out, "ccitt-stencil.pdf"), "%s /ImageMask true %s" % (size, fax), coded,
                 "0.1 0.1 0.5 rg " + whole)
        one_page(os.path.join(out, "ccitt-gray.pdf"), "%s /ColorSpace /DeviceGray /BitsPerComponent 1 %s" % (size, fax),
                 coded, whole)
        one_page(os.path.join(out, "flate-gray.pdf"),
                 "%s /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode" % size,
                 zlib.compress(inverted), whole)
        one_page(os.path.join(out, "flate-stencil.pdf"),
                 "%s /ImageMask true /Decode [1 0] /Filter /FlateDecode" % size, zlib.compress(rows), "0 g " + whole)
        shared_page_fax(os.path.join(out, "shared-fax.pdf"), width, height, coded)

        width, height, rows, pbm = scan(manual, 1200, folder, False)
        coded = group4(width, height, rows, folder)
        os.remove(pbm)
        one_page(os.path.join(out, "fax-1200dpi.pdf"),
                 "/Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                 "/DecodeParms << /K -1 /Columns %d /Rows %d >>" % (width, height, width, height), coded,
                 "q %d 0 0 %d 0 0 cm /Im Do Q" % (W, H))

        base = os.path.join(folder, "photo")
        subprocess.run(["pdftoppm", "-jpeg", "-jpegopt", "quality=85", "-scale-to-x", "6000", "-scale-to-y", "8000",
                        "-singlefile", os.path.join(source_folder, "img-dct.pdf"), base], check=True)
        photo = open(base + ".jpg", "rb").read()
        one_page(os.path.join(out, "jpeg-6000.pdf"),
                 "/Width 6000 /Height 8000 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", photo,
                 "q %d 0 0 %d 0 0 cm /Im Do Q" % (W, H))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
