#!/bin/sh
# Rows of figures against other tools, for the timing scripts that source it after timed.sh: each command of a
# row runs in turn, several times, under bench/measured_run, and the row shows the median wall and CPU time
# (user + system), the largest peak resident memory and each as a ratio ours/theirs.
# Usage: . bench/compared_runs.sh; compare NAME OURS [TOOL COMMAND]...
# $runs sets the runs of a row (3), $pin a command line prefix every run goes through (none).
runs=${RUNS:-3}
row_runs=$runs
pin=${pin:-}
measure=${MEASURED_RUN:-build/bench/bench/measured_run}

# One run of a command line (words split as the shell splits them, no file name patterns), pinned as $pin
# says: appends "WALL_US CPU_US PEAK_KIB STATUS" to file $1.
run_once() {
  runs_file=$1
  shift
  set -f
  $pin "$measure" $* >>"$runs_file"
  set +f
}

# The median of column $1 of file $2 in thousandths, to one decimal.
median_of() {
  sort -n -k "$1,$1" "$2" | awk -v column="$1" '{ value[NR] = $column }
    END { printf "%.1f", value[int((NR + 1) / 2)] / 1000 }'
}

# The runs of file $1 as "WALL_MS CPU_MS PEAK_KIB FAILED": the median times, the largest peak and the
# exit status of a failed run (0 when every run succeeded).
summary() {
  echo "$(median_of 1 "$1") $(median_of 2 "$1") $(awk '$3 > kib { kib = $3 } $4 != 0 { failed = $4 }
    END { printf "%d %d", kib, failed }' "$1")"
}

# run_round PREFIX OURS [TOOL COMMAND]...: one run of each command in turn, ours appended to PREFIX.0 and the
# command that is argument K after OURS to PREFIX.K; then a fresh output folder.
run_round() {
  prefix=$1
  run_once "$prefix.0" "$2"
  shift 2
  k=1
  for arg in "$@"; do
    case $k in *[13579]) ;; *) run_once "$prefix.$k" "$arg" ;; esac
    k=$((k + 1))
  done
  rm -rf "$work/out"
  mkdir -p "$work/out"
}

# compare NAME OURS [TOOL COMMAND]...: the commands in turn, runs times; then one row of figures and ratios.
compare() {
  name=$1
  ours=$2
  shift 2
  rm -f "$work"/runs.* "$work"/warm.*
  # One round, not counted, first: the first run after other work meets a cold page cache and memory that the
  # kernel has yet to gather into huge pages, which swung single rows by a factor of two.
  run_round "$work/warm" "$ours" "$@"
  i=0
  while [ "$i" -lt "$row_runs" ]; do
    run_round "$work/runs" "$ours" "$@"
    i=$((i + 1))
  done
  read -r wall cpu kib failed <<EOT
$(summary "$work/runs.0")
EOT
  line=$(printf '%-26s %8s ms cpu %8s ms %5s MiB' "$name" "$wall" "$cpu" "$((kib / 1024))")
  [ "$failed" = 0 ] || line="$line (FAILED: exit $failed)"
  k=1
  for arg in "$@"; do
    case $k in
      *[13579]) tool=$arg ;;
      *)
        read -r theirWall theirCpu theirKib theirFailed <<EOT
$(summary "$work/runs.$k")
EOT
        line="$line | $(printf '%-9s %8s ms cpu %8s ms %5s MiB  wall %5s cpu %5s mem %5s' "$tool" "$theirWall" \
          "$theirCpu" "$((theirKib / 1024))" "$(ratio "$wall" "$theirWall")" "$(ratio "$cpu" "$theirCpu")" \
          "$(ratio "$kib" "$theirKib")")"
        [ "$theirFailed" = 0 ] || line="$line (FAILED: exit $theirFailed)"
        ;;
    esac
    k=$((k + 1))
  done
  echo "$line"
}

# compare for a row of a small file, whose times are close to the machine's noise: more runs.
compare_small() {
  row_runs=$((runs * 5))
  compare "$@"
  row_runs=$runs
}
