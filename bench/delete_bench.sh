#!/bin/sh
# Deleting pages of two books of about 1,000 pages (tex-form.pdf joined 34 times, tex-manual.pdf 27 times,
# each part a file of its own): `pdfprobe delete` against qpdf and mutool writing the pages that stay
# (`qpdf IN --pages IN KEPT -- OUT`, `mutool clean IN OUT KEPT`), for a long run, nearly all pages, the last
# half and a scattered list.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"

make_1000_pages "$data" "$work/forms.pdf" distinct
join_copies "$data/tex-manual.pdf" 27 "$work/manuals.pdf"

printf '%-12s %-22s %8s %8s %8s %9s %9s\n' book deleted ours_ms qpdf_ms mutool_ms vs_qpdf vs_mutool
for book in "$work/forms.pdf" "$work/manuals.pdf"; do
  last=$(qpdf --show-npages "$book")
  # Each item: the pages deleted, then the pages kept.
  for pair in "2-390 1,391-$last" "2-$((last - 1)) 1,$last" "500-$last 1-499" "2,4,6,8,10-900 1,3,5,7,9,901-$last"; do
    deleted=${pair% *}
    kept=${pair#* }
    ours=$(median_ms 5 "$probe" delete "$book" "$work/ours.pdf" --pages "$deleted")
    qpdf=$(median_ms 5 qpdf "$book" --pages "$book" "$kept" -- "$work/qpdf.pdf")
    mutool=$(median_ms 5 mutool clean "$book" "$work/mutool.pdf" "$kept")
    printf '%-12s %-22s %8s %8s %8s %9s %9s\n' "$(basename "$book")" "$deleted" "$ours" "$qpdf" "$mutool" \
      "$(ratio "$ours" "$qpdf")" "$(ratio "$ours" "$mutool")"
  done
done
