#!/usr/bin/env bash
# Runs an independent plug-in validator on the built VST3 bundle, when the
# prebuilt validators are there (../shared/tools/validators beside the project).
#   validate-bundle.sh vst3-validator|pluginval VALIDATORS_DIR BUNDLE
# A clone on its own has no validators: the test is then skipped (exit 77), saying so.
set -euo pipefail
which="$1" tools="$2" bundle="$3"
validator="$tools/validator"
pluginval="$tools/pluginval"
case "$which" in
    vst3-validator)
        if [ ! -x "$validator" ]; then
            echo "skipped: no Steinberg validator at $validator"
            exit 77
        fi
        log=$(mktemp)
        trap 'rm -f "$log"' EXIT
        status=0
        # No display: JUCE inside the bundle would otherwise open :0 when DISPLAY is
        # unset, which may be another test's Xvfb, and end with it.
        DISPLAY=:none "$validator" -e "$bundle" >"$log" 2>&1 || status=$?
        if ! grep -q "Result: [0-9]* tests passed, 0 tests failed" "$log"; then
            echo "validator exit status $status:"
            grep -E "ERROR|Failed|Result:" "$log" || tail -n 40 "$log"
            exit 1
        fi
        grep "Result:" "$log"
        ;;
    pluginval)
        if [ ! -x "$pluginval" ] || [ ! -x "$validator" ]; then
            echo "skipped: no pluginval at $pluginval"
            exit 77
        fi
        home=$(mktemp -d)
        trap 'rm -rf "$home"' EXIT
        # A fresh HOME, so the favourites and settings of the machine's user stay out of it.
        HOME="$home" "$pluginval" --strictness-level 10 --vst3validator "$validator" \
            --validate "$bundle" >"$home/pluginval.log" 2>&1 || { tail -n 60 "$home/pluginval.log"; exit 1; }
        grep -E "^(SUCCESS|FAILURE)" "$home/pluginval.log"
        grep -q "^SUCCESS" "$home/pluginval.log"
        ;;
    *)
        echo "usage: validate-bundle.sh vst3-validator|pluginval VALIDATORS_DIR BUNDLE" >&2
        exit 2
        ;;
esac
