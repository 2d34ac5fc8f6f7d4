#!/usr/bin/env bash
# Builds the plug-in and its render tool, then renders a guitar recording
# through Corvantis to a WAV. With no input it renders the built-in demo
# performance.
#
#   scripts/render-demo.sh [input.wav|aif] [output.wav] [render options...]
#
# The render options may come before, between or after the files, or alone
# (scripts/render-demo.sh --program 12). The first plain argument is the input,
# the second the output (-o FILE gives it too); files are taken relative to the
# folder the script is called from. The output defaults to
# out/corvantis-demo.wav, or out/<input>-corvantis.wav, in the project folder.
# CORVANTIS_NO_BUILD=1 skips installing and building and uses the render tool
# already in build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

input=""
output=""
options=()
while [ $# -gt 0 ]; do
    case "$1" in
        -o|--output)
            if [ $# -lt 2 ]; then
                echo "render-demo.sh: option $1 needs a value" >&2
                exit 1
            fi
            output="$2"
            shift 2
            ;;
        -p|--program|--preset|-s|--set|--block|--vst3|--guitar-a|--guitar-b|--output-dir)
            # The value goes with its option, whatever it looks like.
            options+=("$1")
            if [ $# -ge 2 ]; then
                options+=("$2")
                shift
            fi
            shift
            ;;
        -*)
            options+=("$1")
            shift
            ;;
        *)
            if [ -z "$input" ]; then
                input="$1"
            elif [ -z "$output" ]; then
                output="$1"
            else
                echo "render-demo.sh: give one input and one output, not also \"$1\"" >&2
                exit 1
            fi
            shift
            ;;
    esac
done

if [ -z "$output" ]; then
    if [ -n "$input" ]; then
        name="$(basename "$input")"
        output="$root/out/${name%.*}-corvantis.wav"
    else
        output="$root/out/corvantis-demo.wav"
    fi
fi

if [ "${CORVANTIS_NO_BUILD:-0}" != 1 ]; then
    source "$root/scripts/dependencies.sh"
    corvantis_install_packages "${CORVANTIS_PACKAGES[@]}"

    JOBS=$(corvantis_jobs)
    echo "Building Corvantis and its render tool in build/ (a first build takes a few minutes)"
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build" -j "$JOBS" --target corvantis-render Corvantis_VST3
fi

mkdir -p "$(dirname "$output")"
if [ -n "$input" ]; then
    exec "$root/build/tools/corvantis-render" "$input" -o "$output" ${options[@]+"${options[@]}"}
else
    exec "$root/build/tools/corvantis-render" --demo -o "$output" ${options[@]+"${options[@]}"}
fi
