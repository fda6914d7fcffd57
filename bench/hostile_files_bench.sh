#!/bin/sh
# Bounded cost where users run it: every hostile file of the API test, written out by hostile_files_writer,
# has its page 1 rendered at 72 DPI by the Release build's probe, then by pdftoppm and mutool for
# comparison, each under /usr/bin/time: CPU seconds (user + system, which a loaded machine does not
# inflate), wall seconds and peak resident memory. Each of ours must stay under 5 CPU seconds and 256 MB;
# the script lists the cases over that and exits 1 when there are any.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
writer=${HOSTILE_WRITER:-build/bench/bench/hostile_files_writer}
max_seconds=5
max_kib=$((256 * 1024))

# Prints "cpu_s wall_s peak_MB exit" of a command; a file that fails cleanly is a fair outcome, so the exit
# status is shown, not judged (a crash shows as "signalled").
measure() {
  /usr/bin/time -f '%U %S %e %M %x' -o "$work/time" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time" | awk '{ printf "%.2f %.2f %d %s", $1 + $2, $3, $4 / 1024, (NF >= 5 ? $5 : "signalled") }'
}

"$writer" "$work" >"$work/list"
printf '%-28s %8s %8s %8s %4s | %10s %8s | %8s %8s\n' case cpu_s wall_s peak_MB exit pdftoppm_s MB mutool_s MB
over=""
while IFS="$(printf '\t')" read -r file name; do
  set -- $(measure "$probe" render "$file" 1 "$work/ours.png" --dpi 72)
  ours_cpu=$1 ours_wall=$2 ours_mb=$3 ours_exit=$4
  set -- $(measure pdftoppm -r 72 -png -f 1 -l 1 -singlefile "$file" "$work/theirs")
  poppler_cpu=$1 poppler_mb=$3
  if command -v mutool >/dev/null 2>&1; then
    set -- $(measure mutool draw -q -r 72 -o "$work/mutool.png" "$file" 1)
    mupdf_cpu=$1 mupdf_mb=$3
  else
    mupdf_cpu=- mupdf_mb=-
  fi
  printf '%-28s %8s %8s %8s %4s | %10s %8s | %8s %8s\n' "$name" "$ours_cpu" "$ours_wall" "$ours_mb" "$ours_exit" \
    "$poppler_cpu" "$poppler_mb" "$mupdf_cpu" "$mupdf_mb"
  if awk -v s="$ours_cpu" -v m="$ours_mb" -v ms="$max_seconds" -v mk="$max_kib" \
    'BEGIN { exit !(s >= ms || m * 1024 >= mk) }'; then
    over="$over
  $name"
  fi
  rm -f "$file"
done <"$work/list"
if [ -n "$over" ]; then
  echo "over ${max_seconds} s or $((max_kib / 1024)) MB:$over"
  exit 1
fi
