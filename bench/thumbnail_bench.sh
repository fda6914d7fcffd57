#!/bin/sh
# Thumbnails: `pdfprobe render` of page 1 at the small sizes the workbench draws its thumbnails at, against
# `mutool draw` on the same pages in the same run (time and peak memory, ratios ours/mutool): pages of
# tiling patterns whose steps are far larger than the page, of large images under soft masks, of scanned
# pages (a 5100 x 6600 fax each) and of a 300 DPI one-bit scan as a fax stencil, as Flate gray samples and as a
# Flate stencil (bench/scanned_pages.py) at 36, 51 and 72 DPI, then page 1 of every file of the pdf.js set at
# 36 DPI as one total.
# RUNS sets the runs of a page's row (3); the whole set runs once (after a round not counted).
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
. "$here/compared_runs.sh"
pdfjs=$data/../pdfjs
qpdf_suite=$data/../qpdf-suite
o=$work/out
mkdir -p "$o"

echo "ours against mutool: median wall and CPU time (user + system) of $runs runs taken in turn, peak resident" \
  "memory; ratios ours/mutool"
python3 -B "$here/scanned_pages.py" "$data" "$work/scans"
for file in $pdfjs/tiling-pattern-box.pdf $pdfjs/images.pdf $qpdf_suite/numeric-and-string-1.pdf \
  $qpdf_suite/numeric-and-string-2.pdf $work/scans/ccitt-stencil.pdf $work/scans/flate-gray.pdf \
  $work/scans/flate-stencil.pdf; do
  for dpi in 36 51 72; do
    compare "$(basename "$file") ${dpi}dpi" "$probe render $file 1 $o/p.png --dpi $dpi" \
      mutool "mutool draw -q -r $dpi -o $o/m.png $file 1"
  done
done
row_runs=1
compare "pdfjs page 1 x$(ls "$pdfjs"/*.pdf | wc -l) 36dpi" "sh $here/first_pages.sh ours $probe 36 $pdfjs $o" \
  mutool "sh $here/first_pages.sh mutool 36 $pdfjs $o"
