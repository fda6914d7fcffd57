#!/bin/sh
# Load and save of a whole document: `pdfprobe save` against `qpdf IN OUT` and `mutool clean IN OUT` on the
# largest shared test files and a generated file of 1,000 distinct pages.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"

make_1000_pages "$data" "$work/pages-1000.pdf" distinct

printf '%-16s %8s %8s %8s %9s %9s\n' file ours_ms qpdf_ms mutool_ms vs_qpdf vs_mutool
for file in "$data/tex-manual.pdf" "$data/tex-objstm.pdf" "$data/tex-links.pdf" "$work/pages-1000.pdf"; do
  ours=$(median_ms 5 "$probe" save "$file" "$work/ours.pdf")
  qpdf=$(median_ms 5 qpdf "$file" "$work/qpdf.pdf")
  mutool=$(median_ms 5 mutool clean "$file" "$work/mutool.pdf")
  printf '%-16s %8s %8s %8s %9s %9s\n' "$(basename "$file")" "$ours" "$qpdf" "$mutool" "$(ratio "$ours" "$qpdf")" \
    "$(ratio "$ours" "$mutool")"
done
