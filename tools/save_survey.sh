#!/bin/sh
# Surveys how a build of pdfprobe saves every PDF of some folders (load, then `pdfprobe save`), judged by
# qpdf and poppler, so that two builds can be compared file by file.
#
#   tools/save_survey.sh PDFPROBE OUT.tsv FOLDER...
#       one line per file: folder/name, our save's exit code (T timeout), qpdf --check's exit code on the
#       saved file (- when none was written), whether pdfinfo gives the saved file the source's page count
#       and whether pdftotext gives it the source's text (y/n, - when poppler reads no pages of the source)
#   tools/save_survey.sh --compare BEFORE.tsv AFTER.tsv
#       the counts of both runs and every file whose line changed
#
# Needs qpdf and poppler-utils (pdfinfo, pdftotext); every tool runs under a timeout, two files at a time.
set -eu

if [ "${1:-}" = "--compare" ]; then
  before=$2 after=$3
  for run in "$before" "$after"; do
    awk -F'\t' -v run="$run" '
      { all++ }
      $2 == "0" { saved++ }
      $3 == "0" || $3 == "3" { clean++ }
      $4 == "y" { pages++ }
      $5 == "y" { text++ }
      END { printf "%s: %d files, %d saved, %d pass qpdf --check, %d keep the page count, %d keep the text\n",
                   run, all, saved, clean, pages, text }' "$run"
  done
  echo "changed (file, before, after: save, check, pages, text):"
  join -t "$(printf '\t')" "$before" "$after" |
    awk -F'\t' '$2 != $6 || $3 != $7 || $4 != $8 || $5 != $9 {
      printf "  %s  %s %s %s %s -> %s %s %s %s\n", $1, $2, $3, $4, $5, $6, $7, $8, $9 }'
  exit 0
fi

probe=$1 out=$2
shift 2
exec "$(dirname "$0")/survey_files.sh" 2 '
  file="$1" probe="$2" saved="$3/saved.pdf"
  timeout 30 "$probe" save "$file" "$saved" >/dev/null 2>&1 && s=0 || s=$?
  [ "$s" = 124 ] && s=T
  check=- pages=- text=-
  if [ -f "$saved" ]; then
    check=0; timeout 30 qpdf --check "$saved" >/dev/null 2>&1 || check=$?
    p0=$(timeout 10 pdfinfo "$file" 2>/dev/null | sed -n "s/^Pages: *//p")
    if [ -n "$p0" ]; then
      p1=$(timeout 10 pdfinfo "$saved" 2>/dev/null | sed -n "s/^Pages: *//p")
      [ "$p0" = "$p1" ] && pages=y || pages=n
      t0=$(timeout 30 pdftotext "$file" - 2>/dev/null | md5sum)
      t1=$(timeout 30 pdftotext "$saved" - 2>/dev/null | md5sum)
      [ "$t0" = "$t1" ] && text=y || text=n
    fi
  fi
  printf "%s\t%s\t%s\t%s\n" "$s" "$check" "$pages" "$text"
' "$probe" "$out" "$@"
