#!/bin/sh
# How long the workbench's window stops answering while its long commands run on a book of 1,151 pages made
# by Ghostscript (gs-manpage.pdf joined as separate copies): open, paging, split, PDF to TXT, Export to Word,
# PDF to Image, import of a page pictured at 600 DPI, and OCR; then how soon OCR's Cancel and a close of the
# window end recognition of the picture and of a page slow to render (150,000 curves). The longest gap between
# two turns of the window's event loop is what a user waits for the window to draw or take a click; one frame
# is 16.7 ms.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
driver=${WINDOW_BENCH:-build/bench/bench/window_answer_bench}

make_gs_book "$data" "$work/book.pdf"
pdftoppm -r 600 -f 1 -l 1 -singlefile -png "$data/gs-manpage.pdf" "$work/picture"
python3 "$here/many_curves_page.py" "$work/curves.pdf"

echo "window answers (longest wait of the window during each command):"
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "$driver" "$work/book.pdf" "$work/picture.png" --page-document "$work/curves.pdf" 2>/dev/null | sed 's/^/  /'
else
  QT_QPA_PLATFORM=offscreen "$driver" "$work/book.pdf" "$work/picture.png" --page-document "$work/curves.pdf" 2>/dev/null | sed 's/^/  /'
fi
