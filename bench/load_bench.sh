#!/bin/sh
# Whole-file loading: `pdfprobe objects` (load, parse every object, decode every stream) against
# `qpdf --check` on the largest shared test files and on a generated 1,000-page file.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"

make_1000_pages "$data" "$work/pages-1000.pdf"

printf '%-22s %10s %10s %8s\n' file ours_ms qpdf_ms ratio
for file in "$data/tex-manual.pdf" "$data/tex-objstm.pdf" "$data/tex-links.pdf" "$data/xref-stream.pdf" "$work/pages-1000.pdf"; do
  ours=$(median_ms 5 "$probe" objects "$file")
  theirs=$(median_ms 5 qpdf --check "$file")
  printf '%-22s %10s %10s %8s\n' "$(basename "$file")" "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
done
