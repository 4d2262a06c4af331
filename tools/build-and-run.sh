#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
build/tools/brakmora-engine-demo
