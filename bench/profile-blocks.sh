#!/usr/bin/env bash
# Instructions per block (callgrind: exact, unlike timings on a busy machine)
# of one block-times case: the median steady block, and the p99 and slowest
# block of the case (steady ones, and the switch's from its hand-over on).
# Usage: bench/profile-blocks.sh CASE [bench binary], CASE as the table names
# it with underscores (steady, steady_stereo, guitar_switch, microphone_switch,
# space_switch, program_switch).
set -euo pipefail
case="$1"
bench="${2:-build/bench/corvantis_bench}"
dir=$(mktemp -d)
DISPLAY=:none valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$dir/out" \
    "$bench" --profile-blocks="$case" >/dev/null 2>&1
# Each dump names its trigger ("steady" or "switch") and ends with its summary.
for f in "$dir"/out.*; do
    awk '/^desc: Trigger:/ { kind = $NF } /^summary:/ { print kind, $2 }' "$f"
done | sort -k2 -n | awk -v name="$case" '
    { kind[NR] = $1; ir[NR] = $2; if ($1 ~ /steady/) steady[++s] = $2 }
    END {
        median = steady[int((s + 1) / 2)]
        p99 = ir[int(0.99 * NR + 0.999)]
        printf "%s: %d blocks, median steady block %d instructions, p99 %.2f x, slowest %.2f x (%s)\n",
               name, NR, median, p99 / median, ir[NR] / median, kind[NR]
    }'
rm -rf "$dir"
