#!/bin/sh
# Surveys how a build of pdfprobe loads every PDF of some folders, beside what qpdf and pdfinfo make of them,
# so that two builds can be compared file by file.
#
#   tools/loading_survey.sh PDFPROBE OUT.tsv FOLDER...
#       one line per file: folder/name, qpdf --check exit code, pdfinfo's page count (- when none),
#       our load result (0 loaded, 1 password, 2 not a PDF, T timeout, C crash) and our page count
#   tools/loading_survey.sh --compare BEFORE.tsv AFTER.tsv
#       the counts of both runs and every file whose load or page count changed
#
# Needs qpdf and poppler-utils (pdfinfo); every tool runs under a timeout, four files at a time.
set -eu

if [ "${1:-}" = "--compare" ]; then
  before=$2 after=$3
  for run in "$before" "$after"; do
    awk -F'\t' -v run="$run" '
      { split($1, path, "/"); folder = path[1]; folders[folder] = 1; all[folder]++ }
      { opened = ($2 == 0 || $2 == 3) }
      opened { q[folder]++ }
      opened && $4 == "0" { l[folder]++ }
      opened && $4 == "0" && $3 != "-" && $5 == $3 { p[folder]++ }
      END {
        for (f in folders)
          printf "%s %s: %d files, qpdf opens %d, we load %d of them, %d with pdfinfo'"'"'s page count\n",
                 run, f, all[f], q[f], l[f], p[f]
      }' "$run"
  done
  echo "changed (file, before load/pages, after load/pages, pdfinfo pages):"
  join -t "$(printf '\t')" "$before" "$after" |
    awk -F'\t' '$4 != $8 || $5 != $9 { printf "  %s  %s/%s -> %s/%s  pdfinfo %s\n", $1, $4, $5, $8, $9, $3 }'
  exit 0
fi

probe=$1 out=$2
shift 2
exec "$(dirname "$0")/survey_files.sh" 4 '
  file="$1" probe="$2"
  q=0; timeout 30 qpdf --check "$file" >/dev/null 2>&1 || q=$?
  p=$(timeout 10 pdfinfo "$file" 2>/dev/null | sed -n "s/^Pages: *//p")
  info=$(timeout 20 "$probe" info "$file" 2>/dev/null) && rc=0 || rc=$?
  load=$(printf "%s\n" "$info" | sed -n "s/^load: //p")
  pages=$(printf "%s\n" "$info" | sed -n "s/^pages: //p")
  if [ "$rc" = 124 ]; then load=T; elif [ -z "$load" ]; then load=C; fi
  printf "%s\t%s\t%s\t%s\n" "$q" "${p:--}" "$load" "${pages:--}"
' "$probe" "$out" "$@"
