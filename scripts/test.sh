#!/usr/bin/env bash
# Sets everything up, builds the plug-in, the tools and the tests, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}" scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)" --timeout 600
