#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the tools
# need. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
    # JUCE 7.0.5 with its VST3 SDK, and the build tools
    juce-modules-source cmake g++ make pkgconf ninja-build
    # model files are JSON
    nlohmann-json3-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # GCC's sanitizer runtimes, for the build-asan/ and build-tsan/ trees
    libasan8 libubsan1 libtsan2
    # headless editor tests: a virtual X server, its auth helper, xprop
    xvfb xauth x11-utils
    # a default font, so JUCE draws text the same on every machine
    fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
