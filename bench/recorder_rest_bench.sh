#!/bin/sh
# The recorder at rest: the share of a core its window takes while left open, in silence and while a tone
# plays on the sound card (steady, then rising and falling), against paplay playing that tone over the same
# seconds. A private Xvfb display
# and a private PulseAudio daemon (one null sink) keep it apart from the desktop.
# Usage: sh bench/recorder_rest_bench.sh [seconds per phase, 30] [rounds, 3]; RECORDER names another build
# of the program.
set -eu
build=${BENCH_BUILD:-build/bench}
program=${RECORDER:-$build/recorder/app/Corvanta}
seconds=${1:-30}
rounds=${2:-3}
[ -x "$program" ] || { echo "no $program: build the Release recorder first (make bench)" >&2; exit 1; }
work=$(mktemp -d)
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Waits up to 20 s for a command to succeed.
wait_for() {
  i=0
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    [ "$i" -lt 200 ] || { echo "timed out waiting for: $*" >&2; exit 1; }
    sleep 0.1
  done
}

# The CPU time of a process, all its threads, in nanoseconds: the scheduler's own count, finer than the
# clock ticks of /proc/PID/stat, which at these shares would give a figure in a few ticks.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { printf "%.0f", t }'
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'
}
share() {
  awk -v t="$1" -v s="$seconds" 'BEGIN { printf "%.3f", 100 * t / 1e9 / s }'
}

mkdir -p "$work/home/config" "$work/runtime"
chmod 700 "$work/runtime"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
pids="$pids $!"
wait_for test -s "$work/display"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
PULSE_SERVER=unix:$work/native
export PULSE_SERVER
HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --disable-shm=yes --use-pid-file=no \
  --system=false --log-target=stderr -L "module-native-protocol-unix auth-anonymous=1 socket=$work/native" \
  -L "module-null-sink sink_name=benchcard rate=44100 format=s16le channels=2" 2>"$work/pulse.log" &
pids="$pids $!"
wait_for pactl info
# A steady tone, and one that swells and fades twice a second as speech or music does, so that the meters
# move.
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth $((seconds + 10)) sine 1000 vol 0.5
sox -n -r 44100 -c 2 -b 16 "$work/changing.wav" synth $((seconds + 10)) sine 1000 vol 0.5 tremolo 2 90

HOME=$work/home XDG_CONFIG_HOME=$work/home/config "$program" >"$work/recorder.log" 2>&1 &
recorder=$!
pids="$pids $recorder"
# At rest once its level meter listens to the sound card.
wait_for sh -c 'pactl list short source-outputs | grep -q .'
sleep 5

echo "recorder window at rest, $seconds s a phase, % of one core; paplay plays each tone in the same seconds"
fields='%-6s %8s %6s %6s %9s %6s %15s %12s %16s\n'
printf "$fields" round silence tone paplay changing paplay silence/paplay tone/paplay changing/paplay
# A phase: the recorder's and, when a tone is named, paplay's CPU time over the seconds, as "recorder paplay".
phase() {
  player=""
  if [ -n "$1" ]; then
    paplay -d benchcard "$1" 2>>"$work/paplay.log" &
    player=$!
    sleep 2
    kill -0 "$player" 2>/dev/null || { echo "paplay ended early: $(cat "$work/paplay.log")" >&2; exit 1; }
    playerBefore=$(cpu_ns "$player")
  fi
  before=$(cpu_ns "$recorder")
  sleep "$seconds"
  spent=$(awk -v a="$(cpu_ns "$recorder")" -v b="$before" 'BEGIN { printf "%.0f", a - b }')
  played=0
  if [ -n "$player" ]; then
    played=$(awk -v a="$(cpu_ns "$player")" -v b="$playerBefore" 'BEGIN { printf "%.0f", a - b }')
    kill "$player"
    wait "$player" 2>/dev/null || true
  fi
  echo "$spent $played"
}
round=1
while [ "$round" -le "$rounds" ]; do
  set -- $(phase "") $(phase "$work/tone.wav") $(phase "$work/changing.wav")
  [ $# -eq 6 ] || { echo "a phase of round $round failed" >&2; exit 1; }
  printf "$fields" "$round" "$(share "$1")" "$(share "$3")" "$(share "$4")" \
    "$(share "$5")" "$(share "$6")" "$(ratio "$1" "$4")" "$(ratio "$3" "$4")" "$(ratio "$5" "$6")"
  round=$((round + 1))
done
