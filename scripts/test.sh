#!/usr/bin/env bash
# Sets everything up, builds the plug-in, the tools and the tests, and runs every test through CTest.
# It needs nothing beside the repository. Where a user has Steinberg's VST3 validator or pluginval,
# naming them (VST3_VALIDATOR=/path/to/validator, PLUGINVAL=/path/to/pluginval) adds their checks
# of the built bundles to the run; they are not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build_dir="${BUILD_DIR:-build}"

BUILD_DIR="$build_dir" scripts/build.sh -DZEVERU_WARNINGS_AS_ERRORS=ON \
    -DZEVERU_VST3_VALIDATOR="${VST3_VALIDATOR:-}" -DZEVERU_PLUGINVAL="${PLUGINVAL:-}"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 900
