#!/bin/sh
# How long the workbench's window stops answering while its long commands run on a book of 1,151 pages made
# by Ghostscript (gs-manpage.pdf joined as separate copies): open, paging, split, PDF to TXT, Export to Word,
# PDF to Image, import of a page pictured at 600 DPI, and OCR; then how soon OCR's Cancel and a close of the
# window end recognition of the picture and of pages slow to render: 150,000 curves, and pages whose cost lies
# in one operator (a mesh of 200,000 triangles, a fine tiling pattern, the 600 DPI picture as a page-sized
# Flate picture). The longest gap between two turns of the window's event loop is what a user waits for the
# window to draw or take a click; one frame is 16.7 ms.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
driver=${WINDOW_BENCH:-build/bench/bench/window_answer_bench}

make_gs_book "$data" "$work/book.pdf"
pdftoppm -r 600 -f 1 -l 1 -singlefile -png "$data/gs-manpage.pdf" "$work/picture"
python3 "$here/many_curves_page.py" "$work/curves.pdf"
pdftoppm -r 600 -f 1 -l 1 -singlefile "$data/gs-manpage.pdf" "$work/scan"
for page in mesh pattern; do python3 "$here/heavy_operator_pages.py" $page "$work/$page.pdf"; done
python3 "$here/heavy_operator_pages.py" picture "$work/scan.ppm" "$work/picture.pdf"
rm "$work/scan.ppm"
pages="--page-document $work/curves.pdf --page-document $work/mesh.pdf --page-document $work/pattern.pdf"
pages="$pages --page-document $work/picture.pdf"

echo "window answers (longest wait of the window during each command):"
if command -v xvfb-run >/dev/null 2>&1; then
  # shellcheck disable=SC2086 # the page options are words of their own
  xvfb-run -a -s "-screen 0 1600x1000x24" "$driver" "$work/book.pdf" "$work/picture.png" $pages 2>/dev/null | sed 's/^/  /'
else
  # shellcheck disable=SC2086
  QT_QPA_PLATFORM=offscreen "$driver" "$work/book.pdf" "$work/picture.png" $pages 2>/dev/null | sed 's/^/  /'
fi
