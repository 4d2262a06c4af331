#!/usr/bin/env bash
# The render tool end to end on the built bundle: the demo phrase, then that
# file as input at another rate with parameters, the three sample formats and
# timed parameter values. Runs with a HOME of its own, since the plug-in makes
# its preset folder there.
set -euo pipefail
render=$1
bundle=$2

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config DISPLAY=:brakmora-no-display

run() { "$render" --plugin "$bundle" "$@"; }

# A field of a WAV file's format chunk: byte offset into the chunk, size 2 or 4.
fmt_field() {
    local at
    at=$(LC_ALL=C grep -obUa "fmt " "$1" | head -1 | cut -d: -f1)
    od -An -tu"$3" -j $((at + 8 + $2)) -N"$3" "$1" | tr -d ' '
}
# "3/32" for 32-bit float, "1/24" and "1/16" for integer samples.
format_of() {
    local tag
    tag=$(fmt_field "$1" 0 2)
    [ "$tag" = 65534 ] && tag=$(fmt_field "$1" 24 4) # the extensible header's sub-format
    echo "$tag/$(fmt_field "$1" 14 2)"
}
data_start() { echo $(($(LC_ALL=C grep -obUa "data" "$1" | head -1 | cut -d: -f1) + 8)); }
size_of() { stat -c %s "$1"; }

run --rate 44100 --output "$home/demo.wav" > "$home/demo.txt"
cat "$home/demo.txt"
grep -q "^latency   4 samples" "$home/demo.txt"          # 2x oversampling at 44.1 kHz
grep -q "demo phrase" "$home/demo.txt"
grep -q "(32-bit float WAV)" "$home/demo.txt"
[ "$(format_of "$home/demo.wav")" = 3/32 ]             # float unless asked otherwise

run --input "$home/demo.wav" --rate 96000 --block 256 \
    --output "$home/second.wav" boostKnob=4 ultraXButton=0 > "$home/second.txt"
cat "$home/second.txt"
grep -q "^latency   0 samples" "$home/second.txt"
grep -q "^parameter boostKnob = 4" "$home/second.txt"

# 8.5 s of stereo (4 bytes a sample): 44.1 kHz, then resampled to 96 kHz.
[ "$(size_of "$home/demo.wav")" -gt $((44100 * 8 * 8)) ]
[ "$(size_of "$home/second.wav")" -gt $((96000 * 8 * 8)) ]

# Float output is not clipped: 12 dB louder goes past full scale, and that
# file through "Power" comes back bit for bit, so "Power" is exactly as late
# as the latency the tool compensates.
run --input "$home/demo.wav" --output "$home/loud.wav" outtrimKnob=12 > "$home/loud.txt"
cat "$home/loud.txt"
peak=$(sed -n 's/^level out peak \([-0-9.]*\) dBFS.*/\1/p' "$home/loud.txt")
awk -v p="$peak" 'BEGIN { exit !(p > 0) }'
run --input "$home/loud.wav" --output "$home/copy.wav" poweRButton=1 > /dev/null
cmp "$home/loud.wav" "$home/copy.wav"

# 24 and 16 bits: integer samples of that size, as many as in float.
frames=$((($(size_of "$home/demo.wav") - $(data_start "$home/demo.wav")) / 8))
for bits in 24 16; do
    run --input "$home/demo.wav" --output "$home/int$bits.wav" --bits $bits > "$home/int$bits.txt"
    grep -q "($bits-bit WAV)" "$home/int$bits.txt"
    [ "$(format_of "$home/int$bits.wav")" = 1/$bits ]
    [ $(($(size_of "$home/int$bits.wav") - $(data_start "$home/int$bits.wav"))) -eq $((frames * 2 * bits / 8)) ]
done

# Timed values: "Power" on at 2.5 s and off at 4 s, a "Boost" change at 1 s.
# Each applies from the start of the block (512 samples) that holds its
# time. With the latency compensated, the output is the input itself from
# `latency` samples before the block where "Power" goes on until as many
# before the block where it goes off, and processed audio either side.
run --input "$home/demo.wav" --output "$home/timed.wav" \
    boostKnob=2@1 poweRButton=1@2.5 poweRButton=0@4 > "$home/timed.txt"
cat "$home/timed.txt"
grep -q "^automation boostKnob = 2 at 1.000 s: block 86, from sample 44032$" "$home/timed.txt"
grep -q "^automation poweRButton = 1 at 2.500 s: block 215, from sample 110080$" "$home/timed.txt"
grep -q "^automation poweRButton = 0 at 4.000 s: block 344, from sample 176128$" "$home/timed.txt"
latency=4 frame=8
on=$((110250 / 512 * 512 - latency)) off=$((176400 / 512 * 512 - latency))
same_frames() { # first frame, frame count
    cmp -s -i $(($(data_start "$home/demo.wav") + $1 * frame)):$(($(data_start "$home/timed.wav") + $1 * frame)) \
        -n $(($2 * frame)) "$home/demo.wav" "$home/timed.wav"
}
same_frames $on $((off - on))
if same_frames $((on - 64)) 64 || same_frames $((on - 1)) 1 || same_frames $off 1; then exit 1; fi

# Refusals: an unknown parameter, bad options, bad or late times.
refused() { if run "$@" --output "$home/x.wav" > /dev/null 2>&1; then echo "accepted: $*"; exit 1; fi; }
refused noSuchKnob=1
refused noSuchKnob=1@1
refused --rate 0
refused --bits 20
refused --bits 32
refused boostKnob=2@soon
refused boostKnob=2@-1
refused boostKnob=2@
refused --input "$home/demo.wav" boostKnob=2@9
echo "render tool works"
