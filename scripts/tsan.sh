#!/usr/bin/env bash
# Builds the unit tests (the product's and the kit's) with ThreadSanitizer and runs them; any data race
# fails the run. Extra arguments go to both test binaries (e.g. --gtest_filter=Threads.*). Reports land in build-tsan/tsan.*.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build=build-tsan
flags="-fsanitize=thread -g -O1"

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread -DZEVERU_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" --target zeveru_tests family_kit_tests

rm -f "$build"/tsan.*
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$PWD/$build/tsan"
for tests in zeveru_tests family_kit_tests; do
    "$build/tests/$tests" "$@"
done
if compgen -G "$build/tsan.*" >/dev/null; then
    echo "ThreadSanitizer reported:"; cat "$build"/tsan.*
    exit 1
fi
echo "ThreadSanitizer: no reports"
