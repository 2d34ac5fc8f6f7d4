#!/usr/bin/env bash
# Builds and runs the benchmarks: each setting's CPU share against its bare
# convolutions and zita-convolver, the block-size and impulse-length series,
# the lifecycle times and the memory. Prints the table and writes it as JSON.
# Usage: scripts/bench.sh [output.json] [Google Benchmark options, e.g. --benchmark_filter=heavy]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/dependencies.sh
corvantis_install_packages "${CORVANTIS_PACKAGES[@]}"

JOBS=$(corvantis_jobs)
echo "Building the benchmarks in build/ (a first build takes a few minutes)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCORVANTIS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j "$JOBS" --target corvantis_bench

json="$(pwd)/out/bench.json"
if [ $# -gt 0 ] && [[ "$1" != --* ]]; then
    json="$1"
    shift
fi
mkdir -p "$(dirname "$json")"
echo "Running the benchmarks (a few minutes; keep the machine otherwise idle for steady figures)"
DISPLAY=:none build/bench/corvantis_bench --json="$json" "$@"
