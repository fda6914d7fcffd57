#!/bin/sh
# Whole-document work against other PDF tools on the same files, in one run: wall time and CPU time (user +
# system; both the median of the runs) and peak resident memory (the largest of the runs) of `pdfprobe`
# against mutool, pdftoppm, pdftotext and qpdf, each as a ratio ours/theirs. The commands of a row take turns
# run by run, so that a machine whose speed drifts weighs on all of them alike. Every row runs twice: on all
# the machine's cores, then on two (taskset -c 0,1), the smallest machine this project runs on, where
# threads that only help while a core is idle help no more.
#   info       start-up and the document's summary    mutool info
#   render150  every page at 150 DPI to PNG           mutool draw -r 150, pdftoppm -r 150 -png (also of a book of
#                                                     eight scanned pages, made with pdftoppm and img2pdf)
#   render600  one page at 600 DPI to BMP, the range  mutool draw -r 600 -c rgb to PNM, pdftoppm -r 600 (PPM): the
#              form (render FILE --pages N OUT)       same 24-bit pixels (mutool's own default would be gray)
#   single600  the same page through the one-page     the same
#              form (render FILE PAGE OUT)
#   text0      running text of a book (mode 0)        mutool draw -F txt, pdftotext -raw
#   text7      laid-out text of a book (mode 7)       mutool draw -F txt, pdftotext -layout
#   save       load and save of a book made by        mutool clean, qpdf
#              pdfTeX and of one made by Ghostscript
#   split10    the C++ Annotations (1,151 pages, an   qpdf --split-pages=10
#              outline of 627 items, 1,992 named
#              destinations) split every 10 pages as
#              the workbench's split does: each part
#              keeps its outline items and destinations
# RUNS sets the runs of a row (3); rows of a small file, done in milliseconds, take five times as many.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
. "$here/compared_runs.sh"

# A book of 1,140 pages: tex-manual.pdf joined 30 times, each copy a file of its own.
join_copies "$data/tex-manual.pdf" 30 "$work/book.pdf"
make_gs_book "$data" "$work/gsbook.pdf"
# The book the workbench's split is measured on (c++-annotations-pdf).
annotations=/usr/share/doc/c++-annotations/cplusplus.pdf

# A scanned book: eight pages of tex-manual.pdf as 300 DPI gray JPEG pictures, one picture a letter page.
pdftoppm -r 300 -f 1 -l 8 -jpeg -jpegopt quality=85 "$data/tex-manual.pdf" "$work/scan"
for picture in "$work"/scan-*.jpg; do convert "$picture" -colorspace Gray "$picture"; done
img2pdf --imgsize 300dpi "$work"/scan-*.jpg -o "$work/scans.pdf"
rm -f "$work"/scan-*.jpg
mkdir -p "$work/out"

# Every row once, under $pin.
rows() {
  o=$work/out
  compare_small "info img-dct.pdf" "$probe info $data/img-dct.pdf" mutool "mutool info $data/img-dct.pdf"
  for file in tex-manual.pdf gs-manpage.pdf rl-truetype.pdf img-dct.pdf img-alpha.pdf; do
    case $file in img-*) row=compare_small ;; *) row=compare ;; esac
    $row "render150 $file" "$probe render $data/$file --pages 1- $o/p%p.png --dpi 150" \
      mutool "mutool draw -q -r 150 -o $o/m%d.png $data/$file" \
      pdftoppm "pdftoppm -r 150 -png $data/$file $o/t"
  done
  compare "render150 scans(8 pages)" "$probe render $work/scans.pdf --pages 1- $o/p%p.png --dpi 150" \
    mutool "mutool draw -q -r 150 -o $o/m%d.png $work/scans.pdf" \
    pdftoppm "pdftoppm -r 150 -png $work/scans.pdf $o/t"
  for item in tex-manual.pdf:5 rl-truetype.pdf:1 img-dct.pdf:1; do
    file=${item%%:*}
    page=${item##*:}
    for form in render600 single600; do
      case $form in
        render600) pages="--pages $page" ;;
        *) pages=$page ;;
      esac
      case $file in img-*) row=compare_small ;; *) row=compare ;; esac
      $row "$form $file:$page" "$probe render $data/$file $pages $o/p.bmp --dpi 600" \
        mutool "mutool draw -q -c rgb -r 600 -o $o/m.pnm $data/$file $page" \
        pdftoppm "pdftoppm -r 600 -f $page -l $page -singlefile $data/$file $o/t"
    done
  done
  compare "text0 book(1140 pages)" "$probe text $work/book.pdf --mode 0" \
    mutool "mutool draw -q -F txt -o $o/m.txt $work/book.pdf" \
    pdftotext "pdftotext -raw $work/book.pdf $o/t.txt"
  compare "text7 book(1140 pages)" "$probe text $work/book.pdf --mode 7" \
    mutool "mutool draw -q -F txt -o $o/m.txt $work/book.pdf" \
    pdftotext "pdftotext -layout $work/book.pdf $o/t.txt"
  compare "save book(1140 pages)" "$probe save $work/book.pdf $o/p.pdf" \
    mutool "mutool clean $work/book.pdf $o/m.pdf" \
    qpdf "qpdf $work/book.pdf $o/q.pdf"
  compare "save gsbook(1151 pages)" "$probe save $work/gsbook.pdf $o/p.pdf" \
    mutool "mutool clean $work/gsbook.pdf $o/m.pdf" \
    qpdf "qpdf $work/gsbook.pdf $o/q.pdf"
  compare "split10 cplusplus(1151 pages)" "$probe split $annotations $o/p --every 10" \
    qpdf "qpdf --split-pages=10 $annotations $o/q.pdf"
}

echo "ours against other tools: median wall and CPU time (user + system) of $runs runs taken in turn" \
  "($((runs * 5)) for small files), peak resident memory; ratios ours/theirs"
echo "all cores:"
pin=
rows
echo "two cores (taskset -c 0,1):"
pin="taskset -c 0,1"
rows
