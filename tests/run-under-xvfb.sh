#!/usr/bin/env bash
# Runs a test program on a private X display with a small window manager
# (JUCE windows need one under a bare Xvfb).
set -euo pipefail
display=":$(( 90 + RANDOM % 400 ))"
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
sleep 0.5
DISPLAY="$display" matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
wm=$!
sleep 0.5
DISPLAY="$display" "$@"
