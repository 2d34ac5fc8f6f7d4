#!/usr/bin/env bash
# Starts the standalone program on the current display, waits for its window,
# and checks that it is still running a few seconds later: it must come up
# without an audio device (none here, and no JACK server) and not quit or crash.
set -euo pipefail
program="$1"
home=$(mktemp -d)
log="$home/standalone.log"
# A fresh HOME, so no saved audio settings of a user apply.
HOME="$home" "$program" >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$home"' EXIT

window=""
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the standalone program ended before its window showed:" >&2
        cat "$log" >&2
        exit 1
    fi
    window=$(xwininfo -root -tree 2>/dev/null | grep -a '"Corvantis"' || true)
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "no Corvantis window within 20 seconds" >&2
    cat "$log" >&2
    exit 1
fi
echo "window: $window"

sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the standalone program ended after its window showed:" >&2
    cat "$log" >&2
    exit 1
fi
echo "the standalone program is up"
