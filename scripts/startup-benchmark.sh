#!/bin/bash
# Measures start-up under Xvfb: the time from starting a program to its
# window's first complete paint, for STRELK and for an empty Qt Widgets
# window, alternately, each in a fresh HOME and XDG tree with default
# settings. Prints every run, the medians and their ratio.
# Usage: startup-benchmark.sh [runs per program] (default 15)
# The build folder is build/ or $STRELK_BUILD_DIR; it needs the targets
# STRELK and minimal_window.
set -eu
export LC_ALL=C
runs=${1:-15}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${STRELK_BUILD_DIR:-$root/build}
program=$build/STRELK
minimal=$build/benchmarks/startup/minimal_window
for file in "$program" "$minimal"; do
  [ -x "$file" ] || { echo "missing $file: build it first" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/strelk-startup.XXXXXX")
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$scratch/display")
unset QT_QPA_PLATFORM

# Milliseconds from start to the first complete paint of one run, in its
# own user folders.
measure() {
  local home=$scratch/run
  rm -rf "$home"
  for dir in home config data cache runtime; do mkdir -p "$home/$dir"; done
  chmod 700 "$home/runtime"
  local start=${EPOCHREALTIME/./}
  local output
  output=$(HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
           XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime TMPDIR=$home \
           STRELK_FIRST_PAINT_PROBE=1 timeout 60 "$1" 2>/dev/null) || true
  local painted=${output##*first paint }
  case $painted in
    ''|*[!0-9]*) echo "no first paint from $1" >&2; exit 1 ;;
  esac
  echo $(( (painted - start + 500) / 1000 ))
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
# One warm-up run each, so that both start from a filled file cache.
measure "$program" >/dev/null
measure "$minimal" >/dev/null
: >"$scratch/program.ms"
: >"$scratch/minimal.ms"
for run in $(seq "$runs"); do
  # Alternate which goes first, so that neither always follows the other.
  if [ $((run % 2)) -eq 1 ]; then order="program minimal"; else order="minimal program"; fi
  for name in $order; do
    if [ "$name" = program ]; then file=$program; else file=$minimal; fi
    ms=$(measure "$file")
    echo "$ms" >>"$scratch/$name.ms"
    echo "run $run $name ${ms} ms"
  done
done
program_median=$(median <"$scratch/program.ms")
minimal_median=$(median <"$scratch/minimal.ms")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "STRELK median: $program_median ms"
echo "minimal window median: $minimal_median ms"
awk -v a="$program_median" -v b="$minimal_median" 'BEGIN { printf "ratio: %.2f\n", a / b }'
