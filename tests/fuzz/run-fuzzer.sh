#!/usr/bin/env bash
# Runs one libFuzzer harness for a bounded time on its seed corpus.
#   run-fuzzer.sh HARNESS SEED_DIR WORK_DIR SECONDS
# The corpus the fuzzer grows stays in WORK_DIR between runs. A crash leaves its
# input in WORK_DIR as crash-*; save it under tests/fuzz/regressions/<target>/
# so the regression tests replay it from then on.
set -euo pipefail
harness="$1" seeds="$2" work="$3" seconds="$4"
mkdir -p "$work/corpus"
cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
exec "$harness" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -seed=20261221 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus"
