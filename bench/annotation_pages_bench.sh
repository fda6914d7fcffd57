#!/bin/sh
# Pages crowded with annotations against mutool, in one run: wall and CPU time (user + system, the median of
# the runs) and peak resident memory (the largest), each as a ratio ours/mutool.
#   text shared    running text (mode 0, what PDF to TXT writes) of a page of 20,000 FreeText notes that
#                  share one appearance                                       mutool draw -F txt
#   text links     the same of a page of text under 30,000 links without appearances
#   render links   that page at 600 DPI                                        mutool draw -r 600
# Each of our text rows must read every note (20,000 times "note"): the script says so and exits 1 when not.
# RUNS sets the runs of a row (3).
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
. "$here/compared_runs.sh"

python3 -B "$here/many_annotations_page.py" shared "$work/shared.pdf"
python3 -B "$here/many_annotations_page.py" links "$work/links.pdf"
mkdir -p "$work/out"

echo "ours against mutool: median wall and CPU time of $runs runs taken in turn, peak resident memory;" \
  "ratios ours/mutool"
o=$work/out
compare "text shared(20000 notes)" "$probe text $work/shared.pdf" \
  mutool "mutool draw -q -F txt -o $o/m.txt $work/shared.pdf"
compare "text links(30000)" "$probe text $work/links.pdf" mutool "mutool draw -q -F txt -o $o/m.txt $work/links.pdf"
compare "render links 600dpi" "$probe render $work/links.pdf 1 $o/p.png --dpi 600" \
  mutool "mutool draw -q -r 600 -o $o/m.png $work/links.pdf 1"

notes=$("$probe" text "$work/shared.pdf" | grep -o note | wc -l)
echo "notes read: $notes of 20000"
[ "$notes" -eq 20000 ]
