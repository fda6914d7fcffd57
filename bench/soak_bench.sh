#!/bin/sh
# Long runs stay flat: every shared test file through the engine interface (load, render page 1, close) five
# times in one process, and the workbench paging through 300 pages of a 1,151-page book and closing it ten
# times; each prints the resident memory after every round and fails when its last round holds more than
# 5 % (engine) or 10 % (workbench) above its second. Then the conversions that run over a whole book in one
# call (pages to images, pages to text): their peak memory for the first 100 pages and for all of them.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
build=${BENCH_BUILD:-build/bench}
status=0

echo "engine interface: every file of pdf/ and qpdf-suite/, 5 rounds"
"$build/bench/soak_engine" 5 "$data" "$data/../qpdf-suite" || status=1

# The book: gs-manpage.pdf joined as separate copies, so that every copy brings fonts of its own, cut at 1,151
# pages.
make_gs_book "$data" "$work/book.pdf"
[ "$(qpdf --show-npages "$work/book.pdf")" = 1151 ] || { echo "the book is not 1,151 pages" >&2; exit 1; }
echo "workbench: the 1,151-page book, 300 pages, 10 rounds"
"$build/bench/soak_workbench" "$build/workbench/app" "$work/book.pdf" 10 300 || status=1

echo "one call over the book: peak memory"
printf '%-22s %6s %8s %8s\n' conversion pages peak_MB wall_s
for pages in 100 1151; do
  mkdir -p "$work/images"
  /usr/bin/time -f '%M %e' -o "$work/time" "$probe" render "$work/book.pdf" --pages "1-$pages" "$work/images/p%p.png" --dpi 72
  set -- $(tail -n 1 "$work/time")
  printf '%-22s %6s %8d %8s\n' "pages to PNG, 72 dpi" "$pages" $(($1 / 1024)) "$2"
  rm -rf "$work/images"
  /usr/bin/time -f '%M %e' -o "$work/time" "$probe" text "$work/book.pdf" --pages "1-$pages" >/dev/null
  set -- $(tail -n 1 "$work/time")
  printf '%-22s %6s %8d %8s\n' "pages to text" "$pages" $(($1 / 1024)) "$2"
done
exit $status
