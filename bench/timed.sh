#!/bin/sh
# Shared helpers of the benchmark scripts: median wall time of a command over several runs, and the books
# the scripts share.
# Usage: . bench/timed.sh; median_ms RUNS command args...
# Sourcing also sets what every timing script works with: the probe program ($probe), the shared test files
# ($data) and a scratch folder ($work) that goes when the script ends.
probe=${PROBE:-build/bench/tools/pdfprobe/pdfprobe}
data=${TESTDATA:-../shared/testdata/pdf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median_ms() {
  runs=$1
  shift
  i=0
  times=""
  while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times="$times $(( (end - start) / 1000000 ))"
    i=$((i + 1))
  done
  echo $times | tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'
}

# Writes to $3 the file $1 joined $2 times, each copy a file of its own, so that qpdf shares no objects
# between them.
join_copies() {
  join_source=$1
  join_times=$2
  join_out=$3
  set --
  for i in $(seq "$join_times"); do
    cp "$join_source" "${join_out%.pdf}-part$i.pdf"
    set -- "$@" "${join_out%.pdf}-part$i.pdf"
  done
  qpdf --empty --pages "$@" -- "$join_out"
  rm -f "${join_out%.pdf}"-part*.pdf
}

# Writes a file of about 1,000 pages to $2: tex-form.pdf (30 pages) joined 34 times from folder $1; with a
# third argument "distinct" each part is a separate file (join_copies), so that qpdf shares no objects
# between them.
make_1000_pages() {
  if [ "${3:-}" = distinct ]; then
    join_copies "$1/tex-form.pdf" 34 "$2"
    return
  fi
  form=$1/tex-form.pdf
  out=$2
  set --
  for i in $(seq 34); do
    set -- "$@" "$form"
  done
  qpdf --empty --pages "$@" -- "$out"
}

# Writes to $2 a book of 1,151 pages made by Ghostscript: gs-manpage.pdf from folder $1 joined as separate
# copies (join_copies) until there are enough pages, then cut to 1,151.
make_gs_book() {
  gs_book_pages=$(qpdf --show-npages "$1/gs-manpage.pdf")
  join_copies "$1/gs-manpage.pdf" $(((1151 + gs_book_pages - 1) / gs_book_pages)) "${2%.pdf}-whole.pdf"
  qpdf --empty --pages "${2%.pdf}-whole.pdf" 1-1151 -- "$2"
  rm -f "${2%.pdf}-whole.pdf"
}
