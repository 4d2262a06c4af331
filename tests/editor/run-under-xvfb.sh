#!/usr/bin/env bash
# Runs a command on a private, headless X server on a free display number,
# with DISPLAY set. The atoms that JUCE only looks up (it expects a window manager to
# have made them) are interned first, since without them its first top-level
# window fails with BadAtom. The server stops when the command ends.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 command [arguments...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/brakmora-xvfb-XXXXXX")
xvfb_pid=

cleanup()
{
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Larger than the editor at full size, so the pointer that Xvfb parks in the
# middle of the screen never lies over a test window placed at the origin.
start_xvfb()
{
    Xvfb ":$1" -displayfd 3 -noreset -nolisten tcp -screen 0 5200x3200x24 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!

    # Xvfb writes the display number once it accepts connections; it exits at
    # once when another server holds the number.
    for _ in $(seq 1 200); do
        [ -s "$work/display" ] && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || { wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=; return 1; }
        sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    return 1
}

# Never :0 and the numbers near it: JUCE falls back to :0 when DISPLAY is
# unset, so other programs must not find (and then lose) this server there.
first=$((100 + RANDOM % 800))
for offset in $(seq 0 99); do
    number=$((first + offset))
    [ -e "/tmp/.X$number-lock" ] && continue
    : >"$work/display"
    start_xvfb "$number" && break
done

[ -n "$xvfb_pid" ] && [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

export DISPLAY=":$(head -n 1 "$work/display")"

# Setting a scratch property to each atom interns it; -noreset keeps them
# after xprop disconnects.
for atom in WM_PROTOCOLS WM_DELETE_WINDOW WM_TAKE_FOCUS _NET_WM_PING WM_STATE WM_CHANGE_STATE; do
    xprop -root -f BRAKMORA_ATOM 32a -set BRAKMORA_ATOM "$atom"
done
xprop -root -remove BRAKMORA_ATOM

status=0
"$@" || status=$?
exit "$status"
