#!/usr/bin/python3
"""Builds the font sweep's test files: one line of text per file, in fonts Debian ships, embedded by several
producers (cairo, Ghostscript's ps2pdf, pdfTeX, ReportLab) and by hand where a producer would not make the
case (a TrueType subset whose only cmap is a Unicode-platform one, a Type 1 font with 2048 units per em,
Type 1 subsets with MacRoman encoding and in the other forms producers store them, composite fonts around
programs that producers embedded, with Identity-H or an embedded CMap). Some files show the same fonts under
the text state that moves glyphs (sizes, TJ, Tz, Tc, Tw). Every line starts on a whole point (pdftoppm puts
the start of a shown string on a whole pixel).

The files are committed under tests/engine/fonts/sweep/ (tests/engine/render/font_sweep_test.cpp compares
them with pdftoppm); run this only to make them again (subset tags and dates change):
    tools/font_sweep/make_font_sweep.py tests/engine/fonts/sweep
It needs (Debian packages): python3-reportlab, ghostscript, qpdf, gcc with libcairo2-dev and libfreetype-dev,
texlive-binaries and texlive-base (pdftex), fonts-urw-base35, fonts-dejavu-core, fonts-liberation2,
fonts-ipafont-gothic and fonts-noto-cjk. The tests that read the files need none of these.
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

URW = "/usr/share/fonts/type1/urw-base35/"
URW_OTF = "/usr/share/fonts/opentype/urw-base35/"
DEJAVU = "/usr/share/fonts/truetype/dejavu/"
LIBERATION = "/usr/share/fonts/truetype/liberation2/"
IPA_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"

HELLO = "Hamburgefonstiv 0123"
JAPANESE = "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"
NOTO_SANS_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


# ---------------------------------------------------------------------------------------------------------------
# A small PDF writer for the hand-built files.

class Pdf:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body if isinstance(body, bytes) else body.encode("latin-1"))
        return len(self.objects)

    def stream(self, entries, data, compress=True):
        if compress:
            data = zlib.compress(data, 9)
            entries += " /Filter /FlateDecode"
        return self.add(b"<< " + entries.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data) + data +
                        b"\nendstream")

    def write(self, path, root):
        out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(self.objects) + 1, root, xref)
        with open(path, "wb") as f:
            f.write(out)


def one_line_pdf(path, font_dict, text_bytes, size, width_units):
    """A page just large enough for one line of text shown with font /F1, whose dictionary text font_dict
    refers to objects already in the writer returned by the caller's closure."""
    pdf, font = font_dict
    # Whole points for the page and the start of the line: pdftoppm puts the start of a shown string on a
    # whole pixel, so a fraction would leave its glyphs half a pixel away from ours at every resolution.
    margin = round(size / 3)
    # Whole points, so that every resolution the tests use gives whole pixels.
    width = math.ceil(width_units * size / 1000 + 2 * margin)
    height = math.ceil(size * 3 + 2 * margin)
    hexed = text_bytes.hex().upper()
    content = pdf.stream("", ("BT /F1 %g Tf %d %d Td <%s> Tj ET" % (size, margin, round(margin + size * 1.2), hexed)).encode())
    page = pdf.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %.2f %.2f] /Resources << /Font << /F1 %d 0 R >> >> "
                   "/Contents %d 0 R >>" % (len(pdf.objects) + 2, width, height, font, content))
    pages = pdf.add("<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    root = pdf.add("<< /Type /Catalog /Pages %d 0 R >>" % pages)
    pdf.write(path, root)


# ---------------------------------------------------------------------------------------------------------------
# Type 1 programs: split, decipher, subset, rescale.

EEXEC_KEY = 55665
CHARSTRING_KEY = 4330


def decrypt(data, key):
    out = bytearray()
    r = key
    for c in data:
        out.append(c ^ (r >> 8))
        r = ((c + r) * 52845 + 22719) & 0xFFFF
    return bytes(out)


def encrypt(plain, key):
    out = bytearray()
    r = key
    for p in plain:
        c = p ^ (r >> 8)
        out.append(c)
        r = ((c + r) * 52845 + 22719) & 0xFFFF
    return bytes(out)


def split_type1(data):
    clear_end = data.find(b"eexec") + 6
    trailer = data.find(b"0" * 64, clear_end)
    return data[:clear_end], data[clear_end:trailer], data[trailer:]


class PrivatePart:
    """The deciphered private part, cut into the text before the first charstring, the charstrings, and the
    text after the last one."""

    def __init__(self, encrypted):
        self.text = decrypt(encrypted, EEXEC_KEY)[4:]
        start = self.text.find(b"/CharStrings")
        begin = self.text.find(b"begin", start) + 5
        self.head = self.text[:begin]
        self.glyphs = []  # (name, charstring, rd, nd)
        pos = begin
        while True:
            while self.text[pos:pos + 1] in (b" ", b"\n", b"\r", b"\t"):
                pos += 1
            if self.text[pos:pos + 1] != b"/":
                break
            name_end = pos + 1
            while self.text[name_end:name_end + 1] not in (b" ",):
                name_end += 1
            name = self.text[pos + 1:name_end].decode("latin-1")
            parts = self.text[name_end:name_end + 40].split(b" ", 3)
            count, rd = int(parts[1]), parts[2]
            data_start = name_end + 1 + len(parts[1]) + 1 + len(rd) + 1
            charstring = self.text[data_start:data_start + count]
            pos = data_start + count
            nd_end = pos + 1
            while self.text[nd_end:nd_end + 1] not in (b"\n", b"\r", b" "):
                nd_end += 1
            self.glyphs.append((name, charstring, rd, self.text[pos:nd_end]))
            pos = nd_end
        self.tail = self.text[pos:]

    def subrs(self):
        """(start, end, number, charstring) of every Subrs entry."""
        result = []
        pos = self.head.find(b"/Subrs")
        while True:
            pos = self.head.find(b"dup ", pos)
            if pos < 0:
                break
            parts = self.head[pos:pos + 40].split(b" ", 4)
            try:
                number, count = int(parts[1]), int(parts[2])
            except ValueError:
                break
            data_start = pos + 4 + len(parts[1]) + 1 + len(parts[2]) + 1 + len(parts[3]) + 1
            result.append((data_start, data_start + count, number, self.head[data_start:data_start + count]))
            pos = data_start + count
        return result

    def build(self, keep=None, scale=None, hybrid_subrs=False):
        head = self.head
        if hybrid_subrs:
            # A second Subrs array that PostScript keeps only on a high-resolution device: peers use the first.
            start = head.find(b"/Subrs")
            end = head.find(b"ND\n", self.subrs()[-1][1]) + 3
            head = (head[:end] + head[start:end - 3] + b"systemdict /hires known { ND } { pop pop } ifelse\n" +
                    head[end:])
        if scale:
            pieces, last = [], 0
            for start, end, number, charstring in self.subrs():
                scaled = rescale_charstring(charstring, scale)
                prefix_start = head.rfind(b"dup ", 0, start)
                pieces.append(head[last:prefix_start])
                rd = head[head.rfind(b" ", 0, start - 1) + 1:start - 1]
                pieces.append(b"dup %d %d " % (number, len(scaled)) + rd + b" " + scaled)
                last = end
            pieces.append(head[last:])
            head = b"".join(pieces)
        glyphs = [g for g in self.glyphs if keep is None or g[0] in keep]
        count_pos = head.find(b"/CharStrings") + len(b"/CharStrings ")
        count_end = head.find(b" ", count_pos)
        head = head[:count_pos] + str(len(glyphs)).encode() + head[count_end:]
        out = bytearray(head)
        for name, charstring, rd, nd in glyphs:
            if scale:
                charstring = rescale_charstring(charstring, scale)
            out += b"\n/" + name.encode() + b" %d " % len(charstring) + rd + b" " + charstring + nd
        out += b"\n" + self.tail
        return encrypt(b"\0\0\0\0" + bytes(out), EEXEC_KEY)


def decode_charstring(data):
    tokens, i = [], 0
    while i < len(data):
        v = data[i]
        if v >= 32:
            if v <= 246:
                tokens.append(("n", v - 139)); i += 1
            elif v <= 250:
                tokens.append(("n", (v - 247) * 256 + data[i + 1] + 108)); i += 2
            elif v <= 254:
                tokens.append(("n", -(v - 251) * 256 - data[i + 1] - 108)); i += 2
            else:
                tokens.append(("n", struct.unpack(">i", data[i + 1:i + 5])[0])); i += 5
        elif v == 12:
            tokens.append(("op", (12, data[i + 1]))); i += 2
        else:
            tokens.append(("op", v)); i += 1
    return tokens


def encode_number(v):
    if -107 <= v <= 107:
        return bytes([v + 139])
    if 108 <= v <= 1131:
        v -= 108
        return bytes([(v >> 8) + 247, v & 0xFF])
    if -1131 <= v <= -108:
        v = -v - 108
        return bytes([(v >> 8) + 251, v & 0xFF])
    return b"\xff" + struct.pack(">i", v)


def rescale_charstring(enciphered, scale):
    """Scales every coordinate of a Type 1 charstring: subroutine and othersubr numbers, the operands of hint
    replacement and the character codes of seac stay as they are, and div scales its dividend only."""
    tokens = decode_charstring(decrypt(enciphered, CHARSTRING_KEY)[4:])
    out, pending = bytearray(), []

    def flush(keep_last):
        nonlocal pending
        for k, value in enumerate(pending):
            keep = k >= len(pending) - keep_last
            out.extend(encode_number(value if keep else int(round(value * scale))))
        pending = []

    for kind, value in tokens:
        if kind == "n":
            pending.append(value)
            continue
        if value == 10:  # callsubr: the subroutine number
            flush(1)
        elif value == (12, 16):  # callothersubr: number and count, and the arguments of all but flex
            flush(len(pending) if pending and pending[-1] != 0 else 2)
        elif value == (12, 12):  # div
            flush(1)
        elif value == (12, 6):  # seac: the two character codes
            flush(2)
        else:
            flush(0)
        out.extend(bytes([12, value[1]]) if isinstance(value, tuple) else bytes([value]))
    flush(0)
    return encrypt(b"\0\0\0\0" + bytes(out), CHARSTRING_KEY)


def read_afm_widths(path):
    widths = {}
    for line in open(path, encoding="latin-1"):
        if line.startswith("C "):
            fields = dict(f.strip().split(" ", 1) for f in line.split(";") if f.strip() and " " in f.strip())
            widths[fields["N"]] = float(fields["WX"])
    return widths


MAC_ROMAN_NAMES = {0x80: "Adieresis", 0x8E: "eacute", 0x9A: "odieresis", 0x9F: "udieresis", 0xA7: "germandbls",
                   0xD0: "endash", 0xDB: "Euro"}


# The Symbol font's glyphs at the codes of Latin letters.
SYMBOL_NAMES = {"a": "alpha", "b": "beta", "g": "gamma", "d": "delta", "p": "pi", "S": "Sigma", "W": "Omega"}


def glyph_name_of_char(ch):
    special = {" ": "space", "0": "zero", "1": "one", "2": "two", "3": "three", ",": "comma", ".": "period",
               "-": "hyphen"}
    return special.get(ch, ch)


def type1_case(path, font_file, afm_file, text, encoding, flags, subset, scale=None, builtin_macroman=False,
               form="binary", matrix_format="%.8f", matrix=None, hybrid_subrs=False, base_font=None,
               width_range="all"):
    """A Type 1 font from a .t1 file of fonts-urw-base35, whole or as a subset, with the given PDF encoding
    (a name, or None) and descriptor flags; with scale its glyph space has 1000 x scale units per em. The
    program is stored in the given form: "binary" (as the format for PDF wants it), "hex" (the eexec part in
    hexadecimal), "pfb" (PFB segments), "bad-lengths" (a Length1 that stops at the keyword and a Length2 of
    0, as some producers write them) or "absurd-lengths" (lengths far beyond the data). matrix_format writes
    the FontMatrix entries ("%.7e" with an exponent); matrix replaces the FontMatrix (six numbers) of a font
    that is not rescaled. hybrid_subrs adds a second Subrs array chosen by PostScript. base_font names the
    PDF font (the program's name by default). width_range: "all" (Widths for every code shown), "none" (no
    FirstChar, LastChar and Widths) or "inner" (the first and last codes shown fall outside FirstChar and
    LastChar)."""
    clear, encrypted, trailer = split_type1(open(font_file, "rb").read())
    widths = read_afm_widths(afm_file)
    mac = {v: k for k, v in MAC_ROMAN_NAMES.items()}
    codes = bytearray()
    names = []
    for ch in text:
        if ch in "äéöüß–€Ä":
            name = {"ä": "adieresis", "é": "eacute", "ö": "odieresis", "ü": "udieresis", "ß": "germandbls",
                    "–": "endash", "€": "Euro", "Ä": "Adieresis"}[ch]
            code = mac.get(name) if encoding == "MacRomanEncoding" else {"adieresis": 0xE4, "eacute": 0xE9,
                                                                         "odieresis": 0xF6, "udieresis": 0xFC,
                                                                         "germandbls": 0xDF, "endash": 0x96,
                                                                         "Euro": 0x80, "Adieresis": 0xC4}[name]
        elif base_font == "Symbol":
            name, code = SYMBOL_NAMES.get(ch) or glyph_name_of_char(ch), ord(ch)
        else:
            name, code = glyph_name_of_char(ch), ord(ch)
        codes.append(code)
        names.append(name)
    base = clear.split(b"/FontName /")[1].split(b" ")[0].decode()
    font_name = ("SWEEPA+" if subset else "") + base
    clear = clear.replace(b"/FontName /" + base.encode(), b"/FontName /" + font_name.encode())
    if scale:
        entry = matrix_format % (0.001 / scale)
        clear = clear.replace(b"/FontMatrix [0.001 0.0 0.0 0.001 0.0 0.0]",
                              ("/FontMatrix [%s 0 0 %s 0 0]" % (entry, entry)).encode())
        bbox_start = clear.find(b"/FontBBox {") + len(b"/FontBBox {")
        bbox_end = clear.find(b"}", bbox_start)
        bbox = [int(round(float(v) * scale)) for v in clear[bbox_start:bbox_end].split()]
        clear = clear[:bbox_start] + " ".join(map(str, bbox)).encode() + clear[bbox_end:]
    if matrix:
        clear = clear.replace(b"/FontMatrix [0.001 0.0 0.0 0.001 0.0 0.0]", ("/FontMatrix [%s]" % matrix).encode())
    if builtin_macroman:
        # The program's own encoding puts each glyph at its MacRoman code, as a subsetter that keeps the
        # document's codes writes it.
        entries = "".join("dup %d /%s put\n" % (c, n) for c, n in sorted(set(zip(codes, names))))
        clear = clear.replace(b"/Encoding StandardEncoding def",
                              b"/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n" + entries.encode() +
                              b"readonly def")
    private = PrivatePart(encrypted)
    keep = set(names) | {".notdef"} if subset else None
    program_encrypted = private.build(keep, scale, hybrid_subrs)
    if form == "hex":
        hexed = program_encrypted.hex().encode()
        program_encrypted = b"\n".join(hexed[i:i + 64] for i in range(0, len(hexed), 64)) + b"\n"
    lengths = (len(clear), len(program_encrypted), len(trailer))
    program = clear + program_encrypted + trailer
    if form == "pfb":
        program = b"".join(struct.pack("<BBL", 0x80, kind, len(segment)) + segment
                           for kind, segment in ((1, clear), (2, program_encrypted), (1, trailer))) + b"\x80\x03"
    elif form == "bad-lengths":
        lengths = (clear.index(b"eexec") + 5, 0, len(trailer))
    elif form == "absurd-lengths":
        lengths = (163312838540, 163312838540, 0)
    pdf = Pdf()
    font_file_obj = pdf.stream("/Length1 %d /Length2 %d /Length3 %d" % lengths, program)
    first, last = min(codes), max(codes)
    if width_range == "inner":
        first, last = first + 1, last - 1
    width_list = [0] * (last - first + 1)
    for c, n in zip(codes, names):
        if first <= c <= last:
            width_list[c - first] = widths.get(n, 0)
    width_entries = ("" if width_range == "none" else " /FirstChar %d /LastChar %d /Widths [%s]" % (
        first, last, " ".join("%g" % w for w in width_list)))
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-200 -300 1200 1000] "
                         "/ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 /FontFile %d 0 R >>"
                         % (font_name, flags, font_file_obj))
    encoding_entry = " /Encoding /%s" % encoding if encoding else ""
    font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /%s%s /FontDescriptor %d 0 R%s >>"
                   % (base_font or font_name, width_entries, descriptor, encoding_entry))
    one_line_pdf(path, (pdf, font), bytes(codes), 28, sum(widths.get(n, 0) for n in names))


# ---------------------------------------------------------------------------------------------------------------
# TrueType: a subset whose only cmap is a Unicode-platform one.

def cmap_format4(mapping, platform, encoding):
    codes = sorted(mapping)
    segments = [(c, c, (mapping[c] - c) & 0xFFFF) for c in codes] + [(0xFFFF, 0xFFFF, 1)]
    n = len(segments)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 0, 0, 0)
    sub += b"".join(struct.pack(">H", s[1]) for s in segments) + b"\0\0"
    sub += b"".join(struct.pack(">H", s[0]) for s in segments)
    sub += b"".join(struct.pack(">H", s[2]) for s in segments)
    sub += b"\0\0" * n
    return struct.pack(">HHHHL", 0, 1, platform, encoding, 12) + sub


def replace_table(font, tag, table):
    count = struct.unpack(">H", font[4:6])[0]
    tables = {}
    for i in range(count):
        t, checksum, offset, length = struct.unpack(">4sLLL", font[12 + 16 * i:28 + 16 * i])
        tables[t] = font[offset:offset + length]
    tables[tag] = table
    out = bytearray(font[:12])
    offset = 12 + 16 * len(tables)
    body = bytearray()
    for t in sorted(tables):
        data = tables[t]
        out += struct.pack(">4sLLL", t, 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return bytes(out + body)


def truetype_unicode_cmap_case(path, symbolic, platform_encoding=3):
    from reportlab.pdfbase.ttfonts import TTFontFile
    source = TTFontFile(DEJAVU + "DejaVuSans.ttf")
    text = HELLO
    chars = sorted(set(ord(c) for c in text))
    # Subset positions are the character codes, so that the subset's glyph ids follow them.
    subset = [0] * 128
    for c in chars:
        subset[c] = c
    data = source.makeSubset(subset)
    # Read the subset's glyph of each code back from the Macintosh cmap that ReportLab writes, then replace
    # that cmap by a Unicode-platform one.
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        t, _, offset, length = struct.unpack(">4sLLL", data[12 + 16 * i:28 + 16 * i])
        if t == b"cmap":
            cmap = data[offset:offset + length]
    sub_offset = struct.unpack(">L", cmap[8:12])[0]
    first_code, count = struct.unpack(">HH", cmap[sub_offset + 6:sub_offset + 10])  # format 6
    glyph_ids = struct.unpack(">%dH" % count, cmap[sub_offset + 10:sub_offset + 10 + 2 * count])
    mapping = {c: glyph_ids[c - first_code] for c in chars}
    data = replace_table(data, b"cmap", cmap_format4(mapping, 0, platform_encoding))
    widths = {c: source.charWidths.get(c, 0) * 1 for c in chars}
    pdf = Pdf()
    font_file = pdf.stream("/Length1 %d" % len(data), data)
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /SWEEPB+DejaVuSans /Flags %d /FontBBox [-1021 -463 1793 "
                         "1232] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>"
                         % (4 if symbolic else 32, font_file))
    first, last = min(chars), max(chars)
    width_list = " ".join("%d" % widths.get(c, 0) for c in range(first, last + 1))
    encoding = "" if symbolic else " /Encoding /WinAnsiEncoding"
    font = pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /SWEEPB+DejaVuSans /FirstChar %d /LastChar %d "
                   "/Widths [%s] /FontDescriptor %d 0 R%s >>" % (first, last, width_list, descriptor, encoding))
    one_line_pdf(path, (pdf, font), text.encode("latin-1"), 28, sum(widths[ord(c)] for c in text))


# ---------------------------------------------------------------------------------------------------------------
# Producers.

def run(args, **kwargs):
    subprocess.run(args, check=True, **kwargs)


def write_pfb(font_file, path):
    """The .t1 program (clear text, binary eexec part, trailer) as a PFB file, which ReportLab and pdfTeX read."""
    clear, encrypted, trailer = split_type1(open(font_file, "rb").read())
    with open(path, "wb") as f:
        for kind, segment in ((1, clear), (2, encrypted), (1, trailer)):
            f.write(struct.pack("<BBL", 0x80, kind, len(segment)) + segment)
        f.write(b"\x80\x03")


def reportlab_case(path, font_file, text, size=28, type1_afm=None, type1_encoding=None):
    """ReportLab's TrueType subsets, or with type1_afm a whole Type 1 program in the given encoding."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas
    if type1_afm:
        # ReportLab embeds a Type 1 program from a PFB file.
        pfb = os.path.join(tempfile.mkdtemp(), "font.pfb")
        write_pfb(font_file, pfb)
        face = pdfmetrics.EmbeddedType1Face(type1_afm, pfb)
        pdfmetrics.registerTypeFace(face)
        name = face.name + type1_encoding
        pdfmetrics.registerFont(pdfmetrics.Font(name, face.name, type1_encoding))
    else:
        name = os.path.basename(path)
        pdfmetrics.registerFont(TTFont(name, font_file))
    width = pdfmetrics.stringWidth(text, name, size)
    c = canvas.Canvas(path, pagesize=(math.ceil(width + size * 2 / 3), math.ceil(size * 3 + size * 2 / 3)),
                      pageCompression=1)
    c.setFont(name, size)
    c.drawString(round(size / 3), round(size / 3 + size * 1.2), text)
    c.showPage()
    c.save()


def reportlab_cid_case(path, vertical):
    """A Japanese font that is not embedded, through a predefined Unicode CMap (horizontal or vertical)."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.cidfonts import UnicodeCIDFont
    from reportlab.pdfgen import canvas
    size = 28
    # Both writing modes register under the one face name: the last registration is the one used.
    pdfmetrics.registerFont(UnicodeCIDFont("HeiseiKakuGo-W5", isVertical=vertical))
    if vertical:
        c = canvas.Canvas(path, pagesize=(size * 2, size * 8), pageCompression=1)
        c.setFont("HeiseiKakuGo-W5", size)
        c.drawString(size, size * 7.5, JAPANESE)
    else:
        c = canvas.Canvas(path, pagesize=(size * 8, size * 3), pageCompression=1)
        c.setFont("HeiseiKakuGo-W5", size)
        c.drawString(round(size / 3), round(size * 1.2), JAPANESE)
    c.showPage()
    c.save()


def cairo_case(path, tool, font_file, text, size=28):
    run([tool, path, font_file, str(size), text])


def ps2pdf_case(path, postscript):
    with tempfile.TemporaryDirectory() as work:
        ps = os.path.join(work, "in.ps")
        with open(ps, "w", encoding="latin-1") as f:
            f.write(postscript)
        run(["ps2pdf", "-dEPSCrop", "-sFONTPATH=" + DEJAVU + ":" + LIBERATION + ":" + URW, ps, path])


def ps_line(font, text, size, width, encoding_vector=None):
    reencode = ""
    if encoding_vector:
        reencode = ("/%s findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall "
                    "/Encoding %s def currentdict end /SweepFont exch definefont pop\n" % (font, encoding_vector))
        font = "SweepFont"
    height = math.ceil(size * 3 + size * 2 / 3)
    return ("%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 %d %d\n%s/%s findfont %d scalefont setfont\n"
            "%d %d moveto (%s) show\nshowpage\n" % (width, height, reencode, font, size, round(size / 3),
                                                    round(size / 3 + size * 1.2), text))


def pdfwrite_case(path, source):
    """Ghostscript's pdfwrite writing a file of another producer's again, with fonts of its own making."""
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-o", path, source])


def pdftex_case(path, body):
    with tempfile.TemporaryDirectory() as work:
        tex = os.path.join(work, "sweep.tex")
        with open(tex, "w", encoding="latin-1") as f:
            f.write("\\pdfoutput=1 \\pdfcompresslevel=9 \\nopagenumbers \\hsize=10in \\parindent=0pt\n"
                    "\\pdfpagewidth=245bp \\pdfpageheight=90bp \\hoffset=-67bp \\voffset=-60bp \\topskip=30bp\n"
                    + body + "\n\\bye\n")
        run(["pdftex", "-ini", "-interaction=nonstopmode", "-output-directory", work, "&pdftex", tex],
            stdout=subprocess.DEVNULL)
        os.replace(os.path.join(work, "sweep.pdf"), path)


# Text state that moves glyphs: several sizes, TJ adjustments, horizontal scaling, character and word
# spacing, all with the glyphs of HELLO. F stands for the font's resource name.
SPACING_CONTENT = ("BT /F 8 Tf 5 98 Td (Hamburgefonstiv 0123) Tj /F 13 Tf 0 -17 Td [(Ham)-500(burg)300(efonstiv)] TJ "
                   "50 Tz /F 20 Tf 0 -22 Td [(Hambur)-800(gefonstiv)] TJ 100 Tz 2 Tc 0 -22 Td (Hamburg fonts) Tj "
                   "0 Tc 9 Tw /F 15 Tf 0 -20 Td (Ham burg fonts 0 1 2 3) Tj ET")


def with_spacing_content(source, target):
    """The page of source with SPACING_CONTENT in place of its text, on a page of 260 x 112 points."""
    with tempfile.TemporaryDirectory() as work:
        qdf = os.path.join(work, "qdf.pdf")
        run(["qpdf", "--qdf", "--object-streams=disable", source, qdf])
        data = open(qdf, "rb").read()
        # The whole content stream is replaced: producers put their own transformations before the text.
        text = data.index(b"BT")
        begin = data.rindex(b"stream\n", 0, text) + 7
        end = data.index(b"endstream", text)
        font = re.search(rb"/(\S+) [\d.]+ Tf", data[text:end]).group(1)
        data = data[:begin] + SPACING_CONTENT.replace("/F ", "/%s " % font.decode()).encode() + b"\n" + data[end:]
        data = re.sub(rb"/MediaBox \[[^\]]*\]", b"/MediaBox [0 0 260 112]", data)
        fixed = os.path.join(work, "fixed.pdf")
        with open(fixed, "wb") as f:
            f.write(subprocess.run(["fix-qdf"], input=data, check=True, capture_output=True).stdout)
        run(["qpdf", "--object-streams=disable", "--compress-streams=y", "--recompress-flate", fixed, target])


# ---------------------------------------------------------------------------------------------------------------
# Composite fonts built by hand around programs that producers embedded.

def embedded_program(source, key):
    """The decoded data of the first font program stream that source's fonts refer to under key."""
    with tempfile.TemporaryDirectory() as work:
        # Object numbers as the rewritten file has them.
        qdf = os.path.join(work, "qdf.pdf")
        run(["qpdf", "--qdf", "--object-streams=disable", source, qdf])
        number = re.search(rb"/%s (\d+) 0 R" % key.encode(), open(qdf, "rb").read()).group(1).decode()
        return subprocess.run(["qpdf", "--show-object=" + number, "--filtered-stream-data", qdf], check=True,
                              capture_output=True).stdout


def composite_pdf(path, descendant_subtype, font_file_key, program, program_entries, encoding_entry, pdf, codes,
                  width):
    font_file = pdf.stream(program_entries, program)
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /SWEEPC+Composite /Flags 4 /FontBBox [-200 -300 1200 1000] "
                         "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 /%s %d 0 R >>"
                         % (font_file_key, font_file))
    descendant = pdf.add("<< /Type /Font /Subtype /%s /BaseFont /SWEEPC+Composite /CIDSystemInfo << /Registry (Adobe) "
                         "/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW %d >>"
                         % (descendant_subtype, descriptor, width))
    font = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /SWEEPC+Composite /Encoding %s /DescendantFonts [%d 0 R] >>"
                   % (encoding_entry, descendant))
    one_line_pdf(path, (pdf, font), codes, 28, width * 11)


SWEEP_CMAP = b"""/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def
/CMapName /Sweep-Mixed def
/CMapType 1 def
2 begincodespacerange
<00> <7F>
<8140> <FEFE>
endcodespacerange
2 begincidrange
<41> <45> 1
<8140> <8143> 6
endcidrange
endcmap
CMapName currentdict /CMap defineresource pop
end
end
"""


def custom_cmap_case(path, source):
    """The TrueType program of a composite font of cairo's (glyphs = CIDs 1 to 9) behind an embedded CMap of
    one- and two-byte codes."""
    pdf = Pdf()
    cmap = pdf.stream("/Type /CMap /CMapName /Sweep-Mixed /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                      "/Supplement 0 >>", SWEEP_CMAP)
    composite_pdf(path, "CIDFontType2", "FontFile2", embedded_program(source, "FontFile2"), "", "%d 0 R" % cmap, pdf,
                  bytes.fromhex("41 42 43 8140 44 45 8141 8142 8143"), 1000)


def cid_truetype_not_embedded_case(path):
    """A CID TrueType font without program (Liberation Sans, which the tests' machines have installed) under
    Identity-H, whose codes are glyph indices of a program the file does not hold; its ToUnicode map says
    which characters they are."""
    from reportlab.pdfbase.ttfonts import TTFontFile
    advances = TTFontFile(LIBERATION + "LiberationSans-Regular.ttf").charWidths
    chars = sorted(set(HELLO))
    cids = {c: 100 + 7 * i for i, c in enumerate(chars)}
    pdf = Pdf()
    to_unicode = pdf.stream("", (
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n%d beginbfchar\n%s\nendbfchar\nendcmap\n"
        "CMapName currentdict /CMap defineresource pop end end\n"
        % (len(chars), "\n".join("<%04X> <%04X>" % (cids[c], ord(c)) for c in chars))).encode())
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-200 -300 1200 "
                         "1000] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 700 /StemV 80 >>")
    widths = " ".join("%d [%d]" % (cids[c], advances.get(ord(c), 0)) for c in chars)
    descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /LiberationSans /CIDSystemInfo << "
                         "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /W [%s] "
                         "/CIDToGIDMap /Identity >>" % (descriptor, widths))
    font = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /LiberationSans /Encoding /Identity-H /DescendantFonts "
                   "[%d 0 R] /ToUnicode %d 0 R >>" % (descendant, to_unicode))
    codes = b"".join(struct.pack(">H", cids[c]) for c in HELLO)
    one_line_pdf(path, (pdf, font), codes, 28, sum(advances.get(ord(c), 0) for c in HELLO))


def plain_cff_as_cid_case(path, source, glyphs):
    """A CFF program that is not CID-keyed (Ghostscript's Type1C subset) as the program of a CIDFontType0
    font: CIDs are glyph indexes."""
    composite_pdf(path, "CIDFontType0", "FontFile3", embedded_program(source, "FontFile3"), "/Subtype /CIDFontType0C",
                  "/Identity-H", Pdf(), b"".join(struct.pack(">H", g) for g in range(1, glyphs + 1)), 600)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tests/engine/fonts/sweep"
    os.makedirs(out, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as build:
        tool = os.path.join(build, "cairo_text_pdf")
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "cairo", "freetype2"], check=True,
                               capture_output=True, text=True).stdout.split()
        run(["gcc", "-O2", "-o", tool, os.path.join(here, "cairo_text_pdf.c")] + flags + ["-lm"])

        def target(name):
            return os.path.join(out, name + ".pdf")

        # Hand-built: the faults a producer would not make on request.
        truetype_unicode_cmap_case(target("hand-truetype-unicode-cmap"), symbolic=False)
        truetype_unicode_cmap_case(target("hand-truetype-unicode-cmap-symbolic"), symbolic=True)
        for name, matrix_format in (("hand-type1-2048-units", "%.8f"), ("hand-type1-2048-units-exponent", "%.7e")):
            type1_case(target(name), URW + "NimbusSans-Regular.t1", URW + "NimbusSans-Regular.afm", HELLO,
                       "WinAnsiEncoding", 32, subset=True, scale=2.048, matrix_format=matrix_format)
        type1_case(target("hand-type1-subset-macroman"), URW + "NimbusRoman-Regular.t1",
                   URW + "NimbusRoman-Regular.afm", "Caf\u00e9 \u00c4rger \u00fcber", "MacRomanEncoding", 4,
                   subset=True)
        type1_case(target("hand-type1-subset-macroman-builtin"), URW + "NimbusRoman-Regular.t1",
                   URW + "NimbusRoman-Regular.afm", "Caf\u00e9 \u00c4rger \u00fcber", "MacRomanEncoding", 4,
                   subset=True, builtin_macroman=True)
        type1_case(target("hand-type1-subset-nonsymbolic-macroman"), URW + "NimbusRoman-Regular.t1",
                   URW + "NimbusRoman-Regular.afm", "Caf\u00e9 \u00c4rger \u00fcber", "MacRomanEncoding", 32,
                   subset=True)
        for form in ("hex", "pfb", "bad-lengths", "absurd-lengths"):
            type1_case(target("hand-type1-subset-" + form), URW + "NimbusRoman-Regular.t1",
                       URW + "NimbusRoman-Regular.afm", "Caf\u00e9 \u00c4rger \u00fcber", "MacRomanEncoding", 4,
                       subset=True, form=form)
        type1_case(target("hand-type1-subset-hybrid-subrs"), URW + "NimbusRoman-Regular.t1",
                   URW + "NimbusRoman-Regular.afm", "Caf\u00e9 \u00c4rger \u00fcber", "MacRomanEncoding", 4,
                   subset=True, hybrid_subrs=True)
        type1_case(target("hand-type1-slanted-matrix"), URW + "NimbusSans-Regular.t1", URW + "NimbusSans-Regular.afm",
                   HELLO, "WinAnsiEncoding", 32, subset=True, matrix="0.001 0 0.0003 0.001 0 0")
        type1_case(target("hand-type1-symbol-no-widths"), URW + "StandardSymbolsPS.t1", URW + "StandardSymbolsPS.afm",
                   "abgdp SW 123", None, 4, subset=True, base_font="Symbol", width_range="none")
        type1_case(target("hand-type1-widths-outside-range"), URW + "NimbusSans-Regular.t1",
                   URW + "NimbusSans-Regular.afm", HELLO, "WinAnsiEncoding", 32, subset=True, width_range="inner")

        # cairo: subsets chosen by cairo.
        cairo_case(target("cairo-truetype-dejavu"), tool, DEJAVU + "DejaVuSerif.ttf", HELLO)
        cairo_case(target("cairo-truetype-liberation"), tool, LIBERATION + "LiberationSans-Regular.ttf",
                   "Caf\u00e9 \u00fcber \u20ac 12")
        cairo_case(target("cairo-cff-nimbus"), tool, URW_OTF + "NimbusSans-Regular.otf", HELLO)
        cairo_case(target("cairo-type1-nimbus"), tool, URW + "NimbusRoman-Regular.t1", HELLO)
        cairo_case(target("cairo-cjk-truetype"), tool, IPA_GOTHIC, JAPANESE)
        cairo_case(target("cairo-cid-cff-nimbus"), tool, URW_OTF + "NimbusSans-Regular.otf",
                   "\u041f\u0440\u0438\u0432\u0435\u0442 \u03b1\u03b2\u03b3 Hamburg")
        cairo_case(target("cairo-cid-cff-noto-cjk"), tool, NOTO_SANS_CJK, JAPANESE)

        # ReportLab: TrueType subsets (simple fonts in 256-code slices) and whole Type 1 programs.
        reportlab_case(target("rl-truetype-dejavu"), DEJAVU + "DejaVuSans.ttf", HELLO)
        reportlab_case(target("rl-truetype-cjk"), IPA_GOTHIC, JAPANESE)
        reportlab_case(target("rl-type1-whole-symbol"), URW + "StandardSymbolsPS.t1",
                       "\u03b1\u03b2\u03b3\u03b4\u03c0 \u2211 123",
                       type1_afm=URW + "StandardSymbolsPS.afm", type1_encoding="SymbolEncoding")
        reportlab_cid_case(target("rl-cid-unijis-ucs2-h"), vertical=False)
        reportlab_cid_case(target("rl-cid-unijis-ucs2-v"), vertical=True)

        # Ghostscript: Type 1 programs become CFF (Type1C) subsets, TrueType ones TrueType subsets.
        ps2pdf_case(target("gs-type1c-standard"), ps_line("NimbusSans-Regular", HELLO, 28, 300))
        ps2pdf_case(target("gs-type1c-winansi"),
                    ps_line("NimbusRoman-Regular", "Caf\\351 \\374ber \\200 12", 28, 240, "ISOLatin1Encoding"))
        ps2pdf_case(target("gs-truetype-dejavu"), ps_line("DejaVuSans", HELLO, 28, 340))
        ps2pdf_case(target("gs-type1c-symbol"), ps_line("StandardSymbolsPS", "abgdp \\345\\362 123", 28, 220))

    # The 2048-units Type 1 font through Ghostscript: a CFF font with that FontMatrix.
    clear, encrypted, trailer = split_type1(open(URW + "NimbusSans-Regular.t1", "rb").read())
    private = PrivatePart(encrypted)
    clear = clear.replace(b"/FontMatrix [0.001 0.0 0.0 0.001 0.0 0.0]",
                          b"/FontMatrix [0.00048828125 0 0 0.00048828125 0 0]")
    clear = clear.replace(b"/FontName /NimbusSans-Regular", b"/FontName /SweepWide")
    program = clear + private.build(None, 2.048) + trailer
    with tempfile.TemporaryDirectory() as work:
        font_path = os.path.join(work, "wide.t1")
        with open(font_path, "wb") as f:
            f.write(program)
        ps = "(%s) run\n" % font_path
        ps2pdf_case(target("gs-type1c-2048-units"), ps_line("SweepWide", HELLO, 28, 300).replace(
            "/SweepWide findfont", ps + "/SweepWide findfont", 1))

    # The text state that moves glyphs, with programs of 2048 and of 1000 units per em.
    for name in ("hand-type1-2048-units", "gs-type1c-2048-units", "gs-type1c-standard", "cairo-truetype-dejavu"):
        with_spacing_content(target(name), target(name + "-spacing"))

    # Ghostscript's composite fonts, written from cairo's.
    pdfwrite_case(target("gs-pdfwrite-cid-truetype"), target("cairo-cjk-truetype"))

    # Composite fonts around those programs.
    custom_cmap_case(target("hand-cid-truetype-custom-cmap"), target("cairo-cjk-truetype"))
    plain_cff_as_cid_case(target("hand-cid-plain-cff-identity"), target("gs-type1c-standard"), 15)
    cid_truetype_not_embedded_case(target("hand-cid-truetype-not-embedded"))

    if os.path.exists("/usr/bin/pdftex"):
        pdftex_case(target("tex-type1-cm"), "\\font\\big=cmr10 at 24pt \\big Hamburgefonstiv 0123")
        # A URW program in place of cmr10, re-encoded by a Differences array (TeXBase1Encoding).
        with tempfile.TemporaryDirectory() as work:
            pfb = os.path.join(work, "NimbusSans-Regular.pfb")
            write_pfb(URW + "NimbusSans-Regular.t1", pfb)
            pdftex_case(target("tex-type1-urw-8r"),
                        "\\pdfmapline{=cmr10 NimbusSans-Regular \"TeXBase1Encoding ReEncodeFont\" <8r.enc <" + pfb +
                        "}\\font\\big=cmr10 at 24pt \\big Hamburgefonstiv 0123")
        # Ghostscript's CFF font, written from pdfTeX's Type 1 font.
        pdfwrite_case(target("gs-pdfwrite-tex-type1"), target("tex-type1-cm"))


if __name__ == "__main__":
    main()
