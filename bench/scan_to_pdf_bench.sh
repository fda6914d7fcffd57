#!/bin/sh
# Scan to PDF against ImageMagick on three grey pictures of an A4 page at 600 DPI (4959 x 7017 pixels):
# the window's import against convert decoding them and making their thumbnails, and its Save PDF against
# convert writing them as JPEG pictures (its PDF writer is switched off by Debian's policy), which is the
# work a PDF of JPEG pages needs.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
driver=${SCAN_BENCH:-build/bench/bench/scan_to_pdf_bench}

for i in 1 2 3; do
  pdftoppm -f "$i" -l "$i" -singlefile -png -scale-to-x 4959 -scale-to-y 7017 "$data/gs-manpage.pdf" "$work/colour$i"
  convert "$work/colour$i.png" -colorspace Gray -type Grayscale "$work/page$i.png"
done
pictures="$work/page1.png $work/page2.png $work/page3.png"
mkdir "$work/out"

# One picture a run: Debian's resource policy gives ImageMagick too little room for three of this size at once.
each_picture() {
  for n in 1 2 3; do
    convert "$work/page$n.png" "$@" "$work/out-$n.${format:-png}" || return 1
  done
}
im_import=$(median_ms 3 each_picture -thumbnail 170x170)
format=jpg
im_save=$(median_ms 3 each_picture -quality 80)
# shellcheck disable=SC2086
ours=$(QT_QPA_PLATFORM=offscreen "$driver" "$work/out" $pictures 2>/dev/null)
import=$(echo "$ours" | awk '/^import:/ {print $2}')
save=$(echo "$ours" | awk '/^Save PDF:/ {print $3}')
echo "Scan to PDF of three 4959 x 7017 grey pictures:"
echo "  import $import ms, convert $im_import ms: ratio $(ratio "$import" "$im_import")"
echo "  Save PDF $save ms, convert $im_save ms: ratio $(ratio "$save" "$im_save")"
echo "  images of the PDF: $(pdfimages -list "$work/out/Scaned_PDF.pdf" | tail -n +3 | awk '{print $6}' | sort | uniq -c | xargs)"
