#!/bin/sh
# Page extraction by direct access must not load its input: extracting 3 pages of a generated file of over
# 200 MiB (100 pages, each with a 2 MiB image of incompressible samples) keeps the peak resident memory of
# `pdfprobe extract` under 64 MiB. Prints the input size, the peak (from /usr/bin/time -v) and the verdict.
set -eu
probe=${PROBE:-build/bench/tools/pdfprobe/pdfprobe}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/big.pdf" <<'EOF'
import os, sys

pages, side = 100, 840  # 840 x 840 RGB samples: about 2 MiB per image
offsets, out = {}, open(sys.argv[1], "wb")
out.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")

def obj(number, body, data=None):
    offsets[number] = out.tell()
    out.write(b"%d 0 obj\n" % number + body)
    if data is not None:
        out.write(b"\nstream\n" + data + b"\nendstream")
    out.write(b"\nendobj\n")

kids = b" ".join(b"%d 0 R" % (3 + 3 * i) for i in range(pages))
obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
obj(2, b"<< /Type /Pages /Count %d /Kids [ %s ] /MediaBox [ 0 0 612 792 ] >>" % (pages, kids))
for i in range(pages):
    page, content, image = 3 + 3 * i, 4 + 3 * i, 5 + 3 * i
    obj(page, b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R /Resources << /XObject << /Im0 %d 0 R >> >> >>"
        % (content, image))
    drawing = b"q 500 0 0 500 56 146 cm /Im0 Do Q"
    obj(content, b"<< /Length %d >>" % len(drawing), drawing)
    samples = os.urandom(side * side * 3)
    obj(image, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
        b"/BitsPerComponent 8 /Length %d >>" % (side, side, len(samples)), samples)
count = 3 + 3 * pages
xref = out.tell()
out.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
for number in range(1, count):
    out.write(b"%010d 00000 n \n" % offsets[number])
out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref))
EOF

size=$(stat -c %s "$work/big.pdf")
/usr/bin/time -v "$probe" extract "$work/big.pdf" "$work/three.pdf" --pages "2,50,99" >/dev/null 2>"$work/time.txt"
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
pages=$(pdfinfo "$work/three.pdf" | awk '/^Pages:/ { print $2 }')
printf '%-34s %s MiB\n' "input" "$((size / 1048576))"
printf '%-34s %s pages\n' "output" "$pages"
printf '%-34s %s MiB (limit 64 MiB)\n' "peak memory of extract 3 pages" "$((peak / 1024))"
[ "$pages" -eq 3 ] && [ "$peak" -lt 65536 ]
