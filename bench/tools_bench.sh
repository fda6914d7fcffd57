#!/bin/sh
# Whole-document work against other PDF tools on the same files, in one run: time (median of the runs) and
# peak resident memory of `pdfprobe` against mutool, pdftoppm, pdftotext and qpdf, each as a ratio ours/theirs.
#   render150  every page at 150 DPI to PNG        mutool draw -r 150, pdftoppm -r 150 -png
#   render600  one page at 600 DPI to BMP (PNM)    mutool draw -r 600 to PNM, pdftoppm -r 600 (PPM)
#   text0      running text of a book (mode 0)     mutool draw -F txt, pdftotext -raw
#   text7      laid-out text of a book (mode 7)    mutool draw -F txt, pdftotext -layout
#   save       load and save                       mutool clean, qpdf
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
runs=${RUNS:-3}

# A book of 1,140 pages: tex-manual.pdf joined 30 times, each part a file of its own.
set --
for i in $(seq 30); do
  cp "$data/tex-manual.pdf" "$work/part$i.pdf"
  set -- "$@" "$work/part$i.pdf"
done
qpdf --empty --pages "$@" -- "$work/book.pdf"
rm -f "$work"/part*.pdf
mkdir -p "$work/out"

# One row: the case, our command's figures, then each other tool's name and figures.
row() {
  name=$1
  ours=$2
  shift 2
  line=$(printf '%-26s %8s ms %7s MiB' "$name" "${ours% *}" "$((${ours#* } / 1024))")
  while [ "$#" -ge 2 ]; do
    theirs=$2
    line="$line | $(printf '%-9s %8s ms %6s MiB  time %5s  mem %5s' "$1" "${theirs% *}" "$((${theirs#* } / 1024))" \
      "$(ratio "${ours% *}" "${theirs% *}")" "$(ratio "${ours#* }" "${theirs#* }")")"
    shift 2
  done
  echo "$line"
  rm -rf "$work/out"
  mkdir -p "$work/out"
}

echo "ours against other tools: median of $runs runs, peak resident memory; ratios ours/theirs"
for file in tex-manual.pdf gs-manpage.pdf rl-truetype.pdf img-dct.pdf img-alpha.pdf; do
  row "render150 $file" "$(measure "$runs" "$probe" render "$data/$file" --pages 1- "$work/out/p%p.png" --dpi 150)" \
    mutool "$(measure "$runs" mutool draw -q -r 150 -o "$work/out/m%d.png" "$data/$file")" \
    pdftoppm "$(measure "$runs" pdftoppm -r 150 -png "$data/$file" "$work/out/t")"
done
for item in tex-manual.pdf:5 rl-truetype.pdf:1 img-dct.pdf:1; do
  file=${item%%:*}
  page=${item##*:}
  row "render600 $file:$page" "$(measure "$runs" "$probe" render "$data/$file" --pages "$page" "$work/out/p.bmp" --dpi 600)" \
    mutool "$(measure "$runs" mutool draw -q -r 600 -o "$work/out/m.pnm" "$data/$file" "$page")" \
    pdftoppm "$(measure "$runs" pdftoppm -r 600 -f "$page" -l "$page" -singlefile "$data/$file" "$work/out/t")"
done
row "text0 book(1140)" "$(measure "$runs" "$probe" text "$work/book.pdf" --mode 0)" \
  mutool "$(measure "$runs" mutool draw -q -F txt -o "$work/out/m.txt" "$work/book.pdf")" \
  pdftotext "$(measure "$runs" pdftotext -raw "$work/book.pdf" "$work/out/t.txt")"
row "text7 book(1140)" "$(measure "$runs" "$probe" text "$work/book.pdf" --mode 7)" \
  mutool "$(measure "$runs" mutool draw -q -F txt -o "$work/out/m.txt" "$work/book.pdf")" \
  pdftotext "$(measure "$runs" pdftotext -layout "$work/book.pdf" "$work/out/t.txt")"
row "save book(1140)" "$(measure "$runs" "$probe" save "$work/book.pdf" "$work/out/p.pdf")" \
  mutool "$(measure "$runs" mutool clean "$work/book.pdf" "$work/out/m.pdf")" \
  qpdf "$(measure "$runs" qpdf "$work/book.pdf" "$work/out/q.pdf")"
