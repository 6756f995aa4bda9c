#!/usr/bin/env bash
# Installs every system package the build, the tests and the demo need. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libfftw3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-inter
    xvfb xauth
    lilv-utils lv2-dev sordi
    ardour
    clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}"
# Another install may hold the package manager's lock: wait for it rather than fail.
wait_for_lock=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${wait_for_lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_for_lock[@]}" install -y --no-install-recommends "${missing[@]}"
