#!/usr/bin/env bash
# Sets everything up, builds the plug-in, the tools and the tests, and runs every test through CTest.
# Where the machine has them beside the repo (../shared), the same run also checks the bundle with
# Steinberg's validator and pluginval, and builds and runs the whole suite against JUCE 8 as well,
# comparing its pictures with this build's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
shared="$(cd .. && pwd)/shared"
build_dir="${BUILD_DIR:-build}"

run_suite() {
    ctest --test-dir "$1" --output-on-failure --parallel "$(nproc)" --timeout 900
}

[ -d "$shared/tools" ] || echo "no validators in $shared/tools: the host makers' checks are skipped"
BUILD_DIR="$build_dir" scripts/build.sh -DZEVERU_WARNINGS_AS_ERRORS=ON -DZEVERU_CHECK_TOOLS_DIR="$shared/tools"
run_suite "$build_dir"

if [ -f "$shared/juce8/CMakeLists.txt" ]; then
    echo "== the same suite against JUCE 8 ($shared/juce8)"
    BUILD_DIR="$build_dir-juce8" scripts/build.sh -DZEVERU_WARNINGS_AS_ERRORS=ON -DZEVERU_JUCE_DIR="$shared/juce8" \
        -DZEVERU_CHECK_TOOLS_DIR="$shared/tools" -DZEVERU_COMPARE_GALLERY="$(cd "$build_dir" && pwd)/gallery"
    run_suite "$build_dir-juce8"
else
    echo "no JUCE 8 tree in $shared/juce8: the suite ran against the installed JUCE only"
fi
