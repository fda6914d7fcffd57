#!/bin/sh
# Surveys how a build of pdfprobe saves every PDF of some folders (load, then `pdfprobe save`), judged by our
# own reload of the saved file: its page count and every page's picture against the source's. qpdf --check
# says whether peers read the saved file cleanly.
#
#   tools/save_survey.sh PDFPROBE OUT.tsv FOLDER...
#       one line per file: folder/name, then
#         load     our load of the source: 0 loaded, 1 no password of the few tried opens it, 2 not a PDF, T
#                  timeout, C crash (an encrypted source is opened with "user1", "owner1", "user" or "owner")
#         save     our save's exit code (T timeout; - when the source did not load)
#         check    qpdf --check's exit code on the saved file (- when none was written)
#         pages    the source's page count and the saved file's, as we reload them ("3 3"; - when none)
#         pictures how many pages of the source were drawn and how many pages differ, a page drawn from one
#                  file only counting as differing ("3 0"; - when none)
#   tools/save_survey.sh --summary OUT.tsv
#       the counts per folder, then every file whose save failed, lost a page or changed a page's picture
#   tools/save_survey.sh --compare BEFORE.tsv AFTER.tsv
#       the summary counts of both runs and every file whose line changed
#
# Pages are drawn at SURVEY_DPI (36 unless set) into PNG files and compared byte for byte. JOBS files are
# surveyed at a time (2 unless set). Needs qpdf; every tool runs under a timeout.
set -eu

summary() {
  awk -F'\t' -v run="$1" '
    { split($1, path, "/"); f = path[1]; folders[f] = 1; all[f]++ }
    $2 == "0" { loaded[f]++ }
    $2 == "0" && $3 == "0" { saved[f]++ }
    $4 == "0" { clean[f]++ }
    $4 == "3" { warned[f]++ }
    $5 != "-" { split($5, p, " "); pages[f] += p[1]; if (p[2] == p[1]) kept[f]++ }
    $6 != "-" { split($6, c, " "); compared[f] += c[1]; if (c[2] == 0) same[f]++ }
    END {
      for (f in folders)
        printf "%s %s: %d files, %d loaded, %d saved, %d pass qpdf --check (%d more with warnings), %d keep every page (%d pages), %d draw every page as before (%d pages compared)\n",
               run, f, all[f], loaded[f], saved[f], clean[f], warned[f], kept[f], pages[f], same[f], compared[f]
    }' "$1" | sort
}

if [ "${1:-}" = "--summary" ]; then
  summary "$2"
  echo "not saved, pages lost or pictures changed (file, load, save, check, pages, pictures):"
  awk -F'\t' '
    { split($5, p, " "); split($6, c, " ") }
    $2 == "0" && ($3 != "0" || $5 == "-" || p[2] != p[1] || $6 == "-" || c[2] != 0) {
      printf "  %s  %s %s %s [%s] [%s]\n", $1, $2, $3, $4, $5, $6 }' "$2"
  exit 0
fi

if [ "${1:-}" = "--compare" ]; then
  summary "$2"
  summary "$3"
  echo "changed (file, before, after: load, save, check, pages, pictures):"
  join -t "$(printf '\t')" "$2" "$3" |
    awk -F'\t' '$2 != $7 || $3 != $8 || $4 != $9 || $5 != $10 || $6 != $11 {
      printf "  %s  %s %s %s [%s] [%s] -> %s %s %s [%s] [%s]\n", $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11 }'
  exit 0
fi

probe=$1 out=$2
shift 2
SURVEY_DPI=${SURVEY_DPI:-36} exec "$(dirname "$0")/survey_files.sh" "${JOBS:-2}" '
  file="$1" probe="$2" scratch="$3" saved="$3/saved.pdf"
  # The page count of a file as we load it (with the password given), "-" when it does not load.
  pages() {
    timeout 60 "$probe" info "$1" --password "$2" 2>/dev/null | sed -n "s/^pages: //p" | grep . || echo -
  }
  # One line per page of the first count pages: its picture'"'"'s digest, "-" where no picture was drawn.
  pictures() {
    rm -f "$scratch"/p*.png
    timeout 300 "$probe" render "$1" --pages "1-$3" "$scratch/p%p.png" --dpi "$SURVEY_DPI" --password "$2" \
      >/dev/null 2>&1 || true
    page=1
    while [ "$page" -le "$3" ]; do
      # A range stops at a page it cannot draw: the pages after it are drawn one by one.
      [ -f "$scratch/p$page.png" ] || timeout 60 "$probe" render "$1" "$page" "$scratch/p$page.png" \
        --dpi "$SURVEY_DPI" --password "$2" >/dev/null 2>&1 || true
      if [ -f "$scratch/p$page.png" ]; then md5sum < "$scratch/p$page.png"; else echo -; fi
      page=$((page + 1))
    done
    rm -f "$scratch"/p*.png
  }
  load=2 password=
  for candidate in "" user1 owner1 user owner; do
    status=0; output=$(timeout 60 "$probe" info "$file" --password "$candidate" 2>&1) || status=$?
    load=$(printf "%s\n" "$output" | sed -n "s/^load: //p" | head -n 1)
    [ "$status" = 124 ] && load=T
    [ -n "$load" ] || load=C
    password=$candidate
    # Only a password that is not accepted is worth another try.
    [ "$load" = 1 ] || break
  done
  save=- check=- counts=- compared=-
  if [ "$load" = 0 ]; then
    save=0; timeout 120 "$probe" save "$file" "$saved" --password "$password" >/dev/null 2>&1 || save=$?
    [ "$save" = 124 ] && save=T
  fi
  if [ -f "$saved" ]; then
    check=0; timeout 60 qpdf --check --password="$password" "$saved" >/dev/null 2>&1 || check=$?
    # The count of the source is in what loading it said already.
    before=$(printf "%s\n" "$output" | sed -n "s/^pages: //p" | grep . || echo -) after=$(pages "$saved" "$password")
    counts="$before $after"
    if [ "$before" != - ]; then
      pictures "$file" "$password" "$before" > "$scratch/before.txt"
      pictures "$saved" "$password" "$before" > "$scratch/after.txt"
      drawn=$(grep -cv "^-" "$scratch/before.txt" || true)
      differ=$(paste "$scratch/before.txt" "$scratch/after.txt" | awk -F"\t" "\$1 != \$2" | wc -l)
      compared="$drawn $differ"
    fi
  fi
  printf "%s\t%s\t%s\t%s\t%s\n" "$load" "$save" "$check" "$counts" "$compared"
' "$probe" "$out" "$@"
