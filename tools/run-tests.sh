#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test
# through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
ctest --test-dir build --no-tests=error --output-on-failure -j "$(nproc)"
