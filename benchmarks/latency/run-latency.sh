#!/bin/sh
# Runs the event-loop latency benchmark under Xvfb in throw-away HOME and
# XDG folders. Arguments go to the benchmark, e.g. --benchmark_filter=/300
# Usage: run-latency.sh BUILD_DIR [benchmark arguments...]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
shift
exec "$root/scripts/run-isolated.sh" xvfb "$build/benchmarks/latency/bench_latency" "$@"
