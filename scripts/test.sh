#!/usr/bin/env bash
# Builds Corvantis and runs the whole test suite:
#   1. the plain build's suite, with the two independent validators on the VST3
#      bundle (when ../shared/tools/validators is there) and the bundles' exports;
#   2. the same suite in a clang build with the address, undefined-behaviour and leak
#      sanitizers, JUCE's assertions and leak detector on, and the fuzzers (each from
#      a seed of its own, printed, on the corpus earlier runs grew);
#   3. the concurrency tests (soak, switching, the worker) under the thread sanitizer,
#      with JUCE instrumented too.
#   scripts/test.sh                     all three
#   scripts/test.sh --plain-only        the plain suite only
#   scripts/test.sh --thread-sanitizer  also the whole suite (not only the concurrency
#                                       tests) under the thread sanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/dependencies.sh
corvantis_install_packages "${CORVANTIS_PACKAGES[@]}" "${CORVANTIS_TEST_PACKAGES[@]}"

JOBS=$(corvantis_jobs)
export CTEST_OUTPUT_ON_FAILURE=1
SUPPRESSIONS="$(pwd)/tests"

elapsed() { printf '%dm%02ds' $((SECONDS / 60)) $((SECONDS % 60)); }

configure_and_build() {
    local dir="$1" target="$2"; shift 2
    echo "== configure ${dir} $* ($(elapsed))"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    echo "== build ${dir}${target:+ (${target})} ($(elapsed))"
    cmake --build "$dir" -j "$JOBS" ${target:+--target "$target"}
}

run_suite() {
    local dir="$1"; shift
    echo "== test ${dir} ($(elapsed))"
    ctest --test-dir "$dir" -j "$JOBS" --timeout 1200 "$@"
}

configure_and_build build ""
run_suite build
[ "${1:-}" = "--plain-only" ] && exit 0

# The sanitizer builds share what the plain build made and they do not check:
# the plain factory resources and the generator that seals them (gcc and clang,
# or other sanitizer flags, cannot share compiled objects).
FROM_PLAIN=(-DCORVANTIS_PLAIN_ASSETS_FROM="$(pwd)/build/assets/plain"
            -DCORVANTIS_ASSET_TOOL_FROM="$(pwd)/build/tools/corvantis-assets")

# clang, so that the same build also carries the libFuzzer harnesses (each runs for a
# bounded time as one of its tests).
configure_and_build build-asan "" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVANTIS_SANITIZE=address,undefined -DCORVANTIS_FUZZ=ON -DCORVANTIS_JUCE_ASSERTIONS=ON \
    -DCORVANTIS_BUILD_BENCHMARKS=OFF "${FROM_PLAIN[@]}"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$SUPPRESSIONS/asan.supp" \
LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$SUPPRESSIONS/ubsan.supp" \
    run_suite build-asan

# The thread sanitizer sees JUCE's locks and atomics only with JUCE instrumented too,
# which makes its build the slowest: by default it builds the tests' program and runs
# the tests where threads meet.
TSAN_TESTS='ConcurrencySoak\.|Switching\.|ProcessorCore\.|Alignment\.|Favourites\.Concurrent|HostTorture\.'
tsan_target=corvantis_tests
tsan_filter=(-R "$TSAN_TESTS")
if [ "${1:-}" = "--thread-sanitizer" ]; then
    tsan_target=""
    tsan_filter=()
fi
configure_and_build build-tsan "$tsan_target" -DCORVANTIS_SANITIZE=thread -DCORVANTIS_BUILD_BENCHMARKS=OFF \
    "${FROM_PLAIN[@]}"
# The thread sanitizer maps its shadow memory at fixed addresses, which a randomised
# address space can leave taken (it then fails to start): its tests run without.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
fi
echo "== test build-tsan ($(elapsed))"
TSAN_OPTIONS="halt_on_error=1 suppressions=$SUPPRESSIONS/tsan.supp" \
    "${norandom[@]}" ctest --test-dir build-tsan -j "$JOBS" --timeout 1200 "${tsan_filter[@]}"
echo "== all suites passed ($(elapsed))"
