#!/bin/sh
# The workbench's wait for a book: the main window's Load PDF command opening a book of 1,151 pages made by
# Ghostscript (gs-manpage.pdf joined as separate copies and cut to 1,151 pages) until its first page is
# drawn, against `mutool draw` of page 1 of the same book at the preview's 72 DPI (the whole program: it
# too loads the book and renders one page). Then the window pages forward and back through 50 pages; for
# each page the time from the command to the page drawn, less the page's render time alone, is the wait
# that the window adds (one frame is 16.7 ms). The window runs on a private X display when Xvfb is
# installed, else on Qt's offscreen platform.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
driver=${WORKBENCH_BENCH:-build/bench/bench/workbench_load_bench}
runs=${RUNS:-7}

make_gs_book "$data" "$work/book.pdf"

if command -v xvfb-run >/dev/null 2>&1; then
  window=$(xvfb-run -a -s "-screen 0 1600x1000x24" "$driver" "$work/book.pdf" "$runs" 2>/dev/null)
else
  window=$(QT_QPA_PLATFORM=offscreen "$driver" "$work/book.pdf" "$runs" 2>/dev/null)
fi
ours=$(echo "$window" | sed -n 's/^first page drawn \([0-9.]*\) ms.*/\1/p')
theirs=$(median_ms "$runs" mutool draw -q -r 72 -o "$work/page1.png" "$work/book.pdf" 1)
printf '%-34s %8s ms | mutool draw page 1 %6s ms  time %s\n' "workbench first page (1151 pages)" "$ours" "$theirs" \
  "$(ratio "$ours" "$theirs")"
echo "  $window"
