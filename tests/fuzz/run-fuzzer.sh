#!/usr/bin/env bash
# Runs one libFuzzer harness for a bounded time on its seed corpus and on the
# corpus earlier runs grew.
#   run-fuzzer.sh HARNESS SEED_DIR WORK_DIR SECONDS
# Each run starts from a seed of its own, which it prints: CORVANTIS_FUZZ_SEED=N
# repeats that run. The grown corpus is kept between runs, in the build folder and
# in the user's cache (CORVANTIS_FUZZ_CORPUS, by default ~/.cache/corvantis/fuzz),
# which survives a fresh clone on the same machine. A crash leaves its input in
# WORK_DIR as crash-*; save it under tests/fuzz/regressions/<target>/ so the
# regression tests replay it from then on.
set -euo pipefail
harness="$1" seeds="$2" work="$3" seconds="$4"
target=$(basename "$work")
seed="${CORVANTIS_FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
echo "fuzz $target: seed $seed (CORVANTIS_FUZZ_SEED=$seed repeats this run)"

mkdir -p "$work/corpus"
cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
kept="${CORVANTIS_FUZZ_CORPUS:-${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/corvantis/fuzz}/$target"
corpora=("$work/corpus")
if mkdir -p "$kept" 2>/dev/null && [ -w "$kept" ]; then
    cp -n "$kept"/* "$work/corpus/" 2>/dev/null || true
    corpora+=("$kept")
fi

status=0
"$harness" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -seed="$seed" \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" || status=$?
# What this run found goes into the kept corpus for the next (new files only).
if [ ${#corpora[@]} -gt 1 ] && [ "$(ls "$kept" | wc -l)" -lt 20000 ]; then
    cp -n "$work/corpus"/* "$kept/" 2>/dev/null || true
fi
if [ "$status" -ne 0 ]; then
    echo "fuzz $target failed with seed $seed" >&2
fi
exit "$status"
