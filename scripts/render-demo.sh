#!/usr/bin/env bash
# Builds the plug-in and its render tool, then renders a guitar recording
# through Corvantis to a WAV. With no input it renders the built-in demo
# performance. Usage: scripts/render-demo.sh [input.wav|aif] [output.wav] [render options...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/dependencies.sh
corvantis_install_packages "${CORVANTIS_PACKAGES[@]}"

JOBS=$(corvantis_jobs)
echo "Building Corvantis and its render tool in build/ (a first build takes a few minutes)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$JOBS" --target corvantis-render Corvantis_VST3

input="${1:-}"
output="${2:-$(pwd)/out/corvantis-demo.wav}"
shift $(( $# > 2 ? 2 : $# )) || true
mkdir -p "$(dirname "$output")"

if [ -n "$input" ]; then
    build/tools/corvantis-render "$input" -o "$output" "$@"
else
    build/tools/corvantis-render --demo -o "$output" "$@"
fi
