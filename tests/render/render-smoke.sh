#!/usr/bin/env bash
# The render tool end to end on the built bundle: the demo phrase, then that
# file as input at another rate with parameters. Runs with a HOME of its own,
# since the plug-in makes its preset folder there.
set -euo pipefail
render=$1
bundle=$2

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config DISPLAY=:brakmora-no-display

"$render" --plugin "$bundle" --rate 44100 --output "$home/demo.wav" > "$home/demo.txt"
cat "$home/demo.txt"
grep -q "^latency   4 samples" "$home/demo.txt"          # 2x oversampling at 44.1 kHz
grep -q "demo phrase" "$home/demo.txt"

"$render" --plugin "$bundle" --input "$home/demo.wav" --rate 96000 --block 256 \
    --output "$home/second.wav" boostKnob=4 ultraXButton=0 > "$home/second.txt"
cat "$home/second.txt"
grep -q "^latency   0 samples" "$home/second.txt"
grep -q "^parameter boostKnob = 4" "$home/second.txt"

# 8.5 s of 24-bit stereo: 44.1 kHz, then resampled to 96 kHz.
size_of() { stat -c %s "$1"; }
[ "$(size_of "$home/demo.wav")" -gt $((44100 * 8 * 6)) ]
[ "$(size_of "$home/second.wav")" -gt $((96000 * 8 * 6)) ]

# Refusals: an unknown parameter and a bad option.
if "$render" --plugin "$bundle" --output "$home/x.wav" noSuchKnob=1 > /dev/null 2>&1; then exit 1; fi
if "$render" --rate 0 > /dev/null 2>&1; then exit 1; fi
echo "render tool works"
