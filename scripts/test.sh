#!/usr/bin/env bash
# Builds Corvantis and runs the whole test suite: the plain build first, then
# the same suite in an address+undefined sanitizer build (clang), with the fuzzers.
#   scripts/test.sh                     plain + address/undefined sanitizer suites
#   scripts/test.sh --plain-only        the plain suite only
#   scripts/test.sh --thread-sanitizer  also the thread sanitizer suite (JUCE itself is
#                                       instrumented there, so it takes much longer to build)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/dependencies.sh
corvantis_install_packages "${CORVANTIS_PACKAGES[@]}" "${CORVANTIS_TEST_PACKAGES[@]}"

JOBS=$(corvantis_jobs)
export CTEST_OUTPUT_ON_FAILURE=1

run_suite() {
    local dir="$1"; shift
    echo "== configure ${dir} $*"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    echo "== build ${dir}"
    cmake --build "$dir" -j "$JOBS"
    echo "== test ${dir}"
    ctest --test-dir "$dir" -j "$JOBS" --timeout 1200
}

run_suite build
# The sanitizer builds share what the plain build made and they do not check:
# the plain factory resources and the generator that seals them (gcc and clang,
# or other sanitizer flags, cannot share compiled objects).
FROM_PLAIN=(-DCORVANTIS_PLAIN_ASSETS_FROM="$(pwd)/build/assets/plain"
            -DCORVANTIS_ASSET_TOOL_FROM="$(pwd)/build/tools/corvantis-assets")
if [ "${1:-}" != "--plain-only" ]; then
    # clang, so that the same build also carries the libFuzzer harnesses (each runs
    # for a bounded time as one of its tests).
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:suppressions=$(pwd)/tests/asan.supp" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$(pwd)/tests/ubsan.supp" \
        run_suite build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DCORVANTIS_SANITIZE=address,undefined -DCORVANTIS_FUZZ=ON -DCORVANTIS_BUILD_BENCHMARKS=OFF \
            "${FROM_PLAIN[@]}"
fi
if [ "${1:-}" = "--thread-sanitizer" ]; then
    TSAN_OPTIONS="halt_on_error=1 suppressions=$(pwd)/tests/tsan.supp" \
        run_suite build-tsan -DCORVANTIS_SANITIZE=thread -DCORVANTIS_BUILD_BENCHMARKS=OFF "${FROM_PLAIN[@]}"
fi
