#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test
# through CTest; then builds the processor, preset, editor and host tests with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and with
# ThreadSanitizer (build-tsan/) and runs them too.
#
# Arguments pick trees: plain, address, thread (default: all three, in order).
set -euo pipefail
cd "$(dirname "$0")/.."

trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(plain address thread)

tools/setup-debian.sh

for tree in "${trees[@]}"; do
    case "$tree" in
        plain)   dir=build      options=(-DCMAKE_BUILD_TYPE=Release) ;;
        address) dir=build-asan options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKMORA_SANITIZER=address) ;;
        thread)  dir=build-tsan options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKMORA_SANITIZER=thread) ;;
        *) echo "unknown tree '$tree' (plain, address or thread)" >&2; exit 2 ;;
    esac

    echo "== $tree: $dir/"
    cmake -S . -B "$dir" -G Ninja "${options[@]}"
    cmake --build "$dir"
    ctest --test-dir "$dir" --no-tests=error --output-on-failure -j "$(nproc)"
done
