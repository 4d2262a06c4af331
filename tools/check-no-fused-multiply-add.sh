#!/usr/bin/env bash
# Fails when any given binary holds a fused multiply-add instruction: the
# engine's arithmetic rounds every product and every sum on its own, and a
# compiler that fuses them (FMA contraction) changes the results.
set -euo pipefail
status=0
for binary in "$@"; do
    listing=$(objdump -d --no-show-raw-insn "$binary") || { echo "$binary: cannot disassemble"; exit 1; }
    count=$(grep -cE '\bvf(n)?m(add|sub)(sub|add)?[0-9]{3}' <<< "$listing" || true)
    if [ "$count" -ne 0 ]; then
        echo "$binary: $count fused multiply-add instructions"
        status=1
    else
        echo "$binary: no fused multiply-add"
    fi
done
exit $status
