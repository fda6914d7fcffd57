#!/bin/sh
# Page 1 of every PDF file of a folder rendered to PNG at a DPI, one file after another, each given at most a
# minute: a folder of thumbnails as one command for bench/measured_run, which takes the CPU time of all the
# renderings together and the peak memory of the largest.
# Usage: first_pages.sh ours PROBE|mutool DPI FOLDER OUT_FOLDER
set -u
program=$1
if [ "$program" = ours ]; then
  probe=$2
  shift
fi
dpi=$2
folder=$3
out=$4
for file in "$folder"/*.pdf; do
  if [ "$program" = ours ]; then
    timeout 60 "$probe" render "$file" 1 "$out/page.png" --dpi "$dpi"
  else
    timeout 60 mutool draw -q -r "$dpi" -o "$out/page.png" "$file" 1
  fi
done >/dev/null 2>&1
exit 0
