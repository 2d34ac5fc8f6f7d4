#!/usr/bin/env bash
# Runs a test program on a private X display with a small window manager
# (JUCE windows need one under a bare Xvfb). Xvfb picks a free display itself.
set -euo pipefail
for tool in Xvfb matchbox-window-manager xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "run-under-xvfb: $tool is missing (Debian packages: xvfb matchbox-window-manager x11-utils)" >&2
        exit 1
    fi
done
fifo=$(mktemp -u)
mkfifo "$fifo"
# -noreset: the server keeps its atoms when its last client leaves (say the
# window manager went away before the program connected). JUCE looks up the
# window manager's atoms (WM_PROTOCOLS among them) without creating them when it
# connects; after a reset they would be gone and its first window would die of BadAtom.
Xvfb -displayfd 3 -noreset -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo"
rm -f "$fifo"
export DISPLAY=":$number"

# The window manager is started again should it ever exit, and says so.
(
    while kill -0 "$xvfb" 2>/dev/null; do
        status=0
        matchbox-window-manager -use_titlebar no >/dev/null 2>&1 || status=$?
        kill -0 "$xvfb" 2>/dev/null || break
        echo "run-under-xvfb: the window manager exited (status $status); starting it again" >&2
        sleep 0.2
    done
) &
wm=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT

# The window manager is up once it has announced itself on the root window; a
# loaded machine may take a while.
up=no
for _ in $(seq 1 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        up=yes
        break
    fi
    sleep 0.1
done
if [ "$up" != yes ]; then
    echo "run-under-xvfb: the window manager did not come up on display :$number within a minute" >&2
    exit 1
fi
"$@"
