#!/bin/sh
# Whole-document work against other PDF tools on the same files, in one run: time (median of the runs) and
# peak resident memory (largest of the runs) of `pdfprobe` against mutool, pdftoppm, pdftotext and qpdf, each
# as a ratio ours/theirs. The commands of a row take turns run by run, so that a machine whose speed drifts
# weighs on all of them alike.
#   render150  every page at 150 DPI to PNG        mutool draw -r 150, pdftoppm -r 150 -png (also of a book of
#                                                  eight scanned pages, made with pdftoppm and img2pdf)
#   render600  one page at 600 DPI to BMP          mutool draw -r 600 -c rgb to PNM, pdftoppm -r 600 (PPM): the
#                                                  same 24-bit pixels (mutool's own default would be gray)
#   text0      running text of a book (mode 0)     mutool draw -F txt, pdftotext -raw
#   text7      laid-out text of a book (mode 7)    mutool draw -F txt, pdftotext -layout
#   save       load and save                       mutool clean, qpdf
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
runs=${RUNS:-3}

# A book of 1,140 pages: tex-manual.pdf joined 30 times, each copy a file of its own.
join_copies "$data/tex-manual.pdf" 30 "$work/book.pdf"

# A scanned book: eight pages of tex-manual.pdf as 300 DPI gray JPEG pictures, one picture a letter page.
pdftoppm -r 300 -f 1 -l 8 -jpeg -jpegopt quality=85 "$data/tex-manual.pdf" "$work/scan"
for picture in "$work"/scan-*.jpg; do convert "$picture" -colorspace Gray "$picture"; done
img2pdf --imgsize 300dpi "$work"/scan-*.jpg -o "$work/scans.pdf"
rm -f "$work"/scan-*.jpg
mkdir -p "$work/out"

# One run of a command line (words split as the shell splits them): appends "MS KIB" to file $1. The time is
# the wall clock around the run in tenths of a millisecond (/usr/bin/time counts in 10 ms steps, too coarse
# for a one-page job); the peak memory comes from /usr/bin/time.
run_once() {
  file=$1
  shift
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/kib" sh -c "exec $*" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 100000 )) $(tail -n 1 "$work/kib")" >>"$file"
}

# The median milliseconds and the largest KiB of the runs in file $1, as "MS KIB".
summary() {
  sort -n "$1" | awk '{ ms[NR] = $1 / 10; if ($2 > kib) kib = $2 }
    END { printf "%.1f %d\n", ms[int((NR + 1) / 2)], kib }'
}

# compare NAME OURS [TOOL COMMAND]...: the commands in turn, runs times; then one row of figures and ratios.
compare() {
  name=$1
  ours=$2
  shift 2
  rm -f "$work"/runs.*
  i=0
  while [ "$i" -lt "$runs" ]; do
    run_once "$work/runs.0" "$ours"
    k=1
    for arg in "$@"; do
      case $k in *[13579]) ;; *) run_once "$work/runs.$k" "$arg" ;; esac
      k=$((k + 1))
    done
    rm -rf "$work/out"
    mkdir -p "$work/out"
    i=$((i + 1))
  done
  mine=$(summary "$work/runs.0")
  line=$(printf '%-26s %8s ms %5s MiB' "$name" "${mine% *}" "$((${mine#* } / 1024))")
  k=1
  for arg in "$@"; do
    case $k in
      *[13579]) tool=$arg ;;
      *)
        theirs=$(summary "$work/runs.$k")
        line="$line | $(printf '%-9s %8s ms %5s MiB  time %5s  mem %5s' "$tool" "${theirs% *}" \
          "$((${theirs#* } / 1024))" "$(ratio "${mine% *}" "${theirs% *}")" "$(ratio "${mine#* }" "${theirs#* }")")"
        ;;
    esac
    k=$((k + 1))
  done
  echo "$line"
}

o=$work/out
echo "ours against other tools: median time of $runs runs taken in turn, peak resident memory; ratios ours/theirs"
for file in tex-manual.pdf gs-manpage.pdf rl-truetype.pdf img-dct.pdf img-alpha.pdf; do
  compare "render150 $file" "$probe render $data/$file --pages 1- $o/p%p.png --dpi 150" \
    mutool "mutool draw -q -r 150 -o $o/m%d.png $data/$file" \
    pdftoppm "pdftoppm -r 150 -png $data/$file $o/t"
done
compare "render150 scans(8 pages)" "$probe render $work/scans.pdf --pages 1- $o/p%p.png --dpi 150" \
  mutool "mutool draw -q -r 150 -o $o/m%d.png $work/scans.pdf" \
  pdftoppm "pdftoppm -r 150 -png $work/scans.pdf $o/t"
for item in tex-manual.pdf:5 rl-truetype.pdf:1 img-dct.pdf:1; do
  file=${item%%:*}
  page=${item##*:}
  compare "render600 $file:$page" "$probe render $data/$file --pages $page $o/p.bmp --dpi 600" \
    mutool "mutool draw -q -c rgb -r 600 -o $o/m.pnm $data/$file $page" \
    pdftoppm "pdftoppm -r 600 -f $page -l $page -singlefile $data/$file $o/t"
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
