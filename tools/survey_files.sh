#!/bin/sh
# Runs one survey job per PDF of some folders, a few files at a time, and gathers the jobs' lines, sorted,
# into one table; loading_survey.sh and save_survey.sh are its two jobs.
#
#   tools/survey_files.sh PARALLEL JOB PDFPROBE OUT.tsv FOLDER...
#       JOB is shell text run as `sh -c JOB _ FILE PDFPROBE SCRATCH`, FILE an absolute path and SCRATCH a
#       folder of its own for what the job writes; it prints its file's columns, tab-separated, and the
#       table gets one line per file: folder/name, then those columns.
set -eu

parallel=$1 job=$2 probe=$(realpath "$3") out=$4
shift 4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for folder in "$@"; do
  find "$(realpath "$folder")" -maxdepth 1 -name '*.pdf' -type f
done | sort | xargs -P "$parallel" -I{} sh -c '
  file="$1" probe="$2" tmp="$3" job="$4"
  name=$(basename "$(dirname "$file")")/$(basename "$file")
  key=$(echo "$name" | tr / _)
  mkdir "$tmp/$key.d"
  columns=$(sh -c "$job" _ "$file" "$probe" "$tmp/$key.d")
  rm -rf "$tmp/$key.d"
  printf "%s\t%s\n" "$name" "$columns" > "$tmp/$key.tsv"
' _ {} "$probe" "$tmp" "$job"
cat "$tmp"/*.tsv | sort > "$out"
