#!/usr/bin/env bash
# Runs a test program on a private X display with a small window manager
# (JUCE windows need one under a bare Xvfb). Xvfb picks a free display itself.
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo"
rm -f "$fifo"
export DISPLAY=":$number"
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
wm=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
# The window manager is up once it has announced itself on the root window; a
# loaded machine may take longer than a fixed pause.
for _ in $(seq 1 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        break
    fi
    sleep 0.05
done
"$@"
