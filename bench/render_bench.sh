#!/bin/sh
# Page rendering: `pdfprobe render` (load the file, render one page to PNG at 150 DPI) against
# `pdftoppm -png` on pages of text, vector drawing, shadings and images from the shared test files, and on
# pages written for the run; then against `mutool draw` on real pages that were far slower than it; last, pages
# that do not blend at 600 DPI against `mutool draw` in CPU time and peak memory (a page is drawn on a second
# bitmap as large as itself only where it blends); then scanned pages as the preview draws them, in BMP bands at
# 150 DPI, three pages that share one fax picture drawn in one call, and the render OCR reads a page from at
# 300 DPI against `pdfprobe render` of the page (peak memory).
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
. "$here/compared_runs.sh"

printf '%-22s %5s %10s %12s %8s\n' file page ours_ms pdftoppm_ms ratio
for item in tex-manual.pdf:5 tex-form.pdf:3 gs-manpage.pdf:1 rl-truetype.pdf:1 img-dct.pdf:1 img-alpha.pdf:1; do
  file=${item%%:*}
  page=${item##*:}
  ours=$(median_ms 5 "$probe" render "$data/$file" "$page" "$work/ours.png" --dpi 150)
  theirs=$(median_ms 5 pdftoppm -r 150 -png -f "$page" -l "$page" -singlefile "$data/$file" "$work/theirs")
  printf '%-22s %5s %10s %12s %8s\n' "$file" "$page" "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
done

# Pages written for the run: shadings under soft masks, and words each shown after a Tf of a font whose
# dictionary is written in the page's resources.
for page in masked_shadings direct_font; do
  python3 -B "$here/${page}_page.py" "$work/$page.pdf"
  ours=$(median_ms 5 "$probe" render "$work/$page.pdf" 1 "$work/ours.png" --dpi 150)
  theirs=$(median_ms 5 pdftoppm -r 150 -png -singlefile "$work/$page.pdf" "$work/theirs")
  printf '%-22s %5s %10s %12s %8s\n' "$page.pdf" 1 "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
done

# Real pages of many shadings and fills under soft masks inside a clip of thousands of figures, of tiling
# patterns whose steps are far larger than the page, and of hundreds of 600 DPI image strips.
printf '\n%-24s %5s %10s %10s %8s\n' file page ours_ms mutool_ms ratio
for file in real-faults/bug1721218_reduced.pdf real-faults/tiling-pattern-box.pdf qpdf-suite/pclm-in.pdf \
  qpdf-suite/pclm-out.pdf; do
  path=$data/../$file
  ours=$(median_ms 5 "$probe" render "$path" 1 "$work/ours.png" --dpi 150)
  theirs=$(median_ms 5 mutool draw -q -r 150 -o "$work/mutool.png" "$path" 1)
  printf '%-24s %5s %10s %10s %8s\n' "$(basename "$file")" 1 "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
done

# Pages that do not blend, at 600 DPI, where a second page bitmap would double the peak memory and the
# kernel's clearing of it would cost most of the CPU time: a page of the TeX manual, a letter page of text on a
# tinted background that fills it (every pixel painted) and a page of the Ghostscript manual.
printf '\nours against mutool at 600 DPI: median wall and CPU time of %s runs, peak resident memory\n' "$runs"
python3 -B "$here/tinted_page.py" "$work/tinted.pdf"
mkdir -p "$work/out"
for item in "$data/tex-manual.pdf:5" "$work/tinted.pdf:1" "$data/gs-manpage.pdf:1"; do
  path=${item%:*}
  page=${item##*:}
  compare "$(basename "$path") $page 600dpi" "$probe render $path $page $work/out/ours.png --dpi 600" \
    mutool "mutool draw -q -r 600 -o $work/out/mutool.png $path $page"
done

# Scanned pages (bench/scanned_pages.py) as the preview draws them, in BMP bands at 150 DPI: every band draws
# the page's picture, a 10,200 x 13,200 fax or a 6,000 x 8,000 JPEG. Then a scanned form of three pages that
# draw one fax picture, in one call as PDF to Image renders a range.
printf '\nscanned pages: ours against mutool, median wall and CPU time of %s runs, peak resident memory\n' "$runs"
python3 -B "$here/scanned_pages.py" "$data" "$work/scans"
for file in fax-1200dpi jpeg-6000; do
  compare "$file 150dpi bmp" "$probe render $work/scans/$file.pdf 1 $work/out/ours.bmp --dpi 150" \
    mutool "mutool draw -q -r 150 -o $work/out/mutool.ppm $work/scans/$file.pdf 1"
done
compare "shared-fax 1-3 150dpi png" "$probe render $work/scans/shared-fax.pdf --pages 1-3 $work/out/p%p.png --dpi 150" \
  mutool "mutool draw -q -r 150 -o $work/out/m%d.png $work/scans/shared-fax.pdf 1-3"

# The render OCR reads a page from (at 300 DPI, band by band into the picture recognition reads), whose peak
# memory must not pass that of rendering the page at 300 DPI as `pdfprobe render` does: that render in the same
# program (which loads the Qt libraries the workbench runs on), and pdfprobe itself. A text page, a scanned fax
# page, a page-sized JPEG and a Flate one-bit scan.
recognition=${RECOGNITION_RENDER:-build/bench/bench/recognition_render}
printf '\nOCR render against the render of the page at 300 DPI\n'
for item in "$data/tex-manual.pdf:5" "$work/scans/fax-1200dpi.pdf:1" "$work/scans/jpeg-6000.pdf:1" \
  "$work/scans/flate-gray.pdf:1"; do
  path=${item%:*}
  page=${item##*:}
  compare "$(basename "$path") $page OCR 300dpi" "$recognition $path $page 300" \
    render "$recognition $path $page 300 $work/out/same.png" \
    pdfprobe "$probe render $path $page $work/out/ours.png --dpi 300"
done
