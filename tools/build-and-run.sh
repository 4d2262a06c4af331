#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything, installs the plug-in
# into ~/.vst3 and renders the demo phrase through the installed plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build   # the build copies Brakmora.vst3 into ~/.vst3
build/tools/brakmora-render --output build/brakmora-demo.wav "$@"
