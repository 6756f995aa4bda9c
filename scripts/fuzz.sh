#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each from the seeds in fuzz/corpus: FUZZ_STATE_RUNS project states through the plug-in
# (default 1,000,000), FUZZ_PRESET_RUNS texts through the state and preset readers alone (default
# 1,000,000) and FUZZ_ROOM_RUNS room files (default 100,000). The XML targets take the dictionary
# fuzz/xml.dict. Crashes land in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
state_runs="${FUZZ_STATE_RUNS:-1000000}"
preset_runs="${FUZZ_PRESET_RUNS:-1000000}"
room_runs="${FUZZ_ROOM_RUNS:-100000}"
build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fsanitize-recover=undefined -g -O1"

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DZEVERU_BUILD_TESTS=OFF -DZEVERU_BUILD_BENCHMARKS=OFF -DZEVERU_BUILD_TOOLS=OFF -DZEVERU_FUZZ=ON
cmake --build "$build" --parallel "$(nproc)" --target fuzz_state fuzz_preset fuzz_room_file
# Configuring lays out the plug-in's bundle folders, which this build never fills: an empty bundle
# would pass for a plug-in to anything that scans the tree.
rm -rf "$build/Zeveru_artefacts/RelWithDebInfo/VST3" "$build/Zeveru_artefacts/RelWithDebInfo/LV2"

mkdir -p "$build/crashes"

export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"
# The seeds in fuzz/corpus stay as they are; what the fuzzer learns goes into build-fuzz/corpus.
for target in fuzz_state fuzz_preset fuzz_room_file; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    dictionary=(-dict=fuzz/xml.dict)
    case "$target" in
        fuzz_state) seeds=fuzz/corpus/state runs="$state_runs" ;;
        fuzz_preset) seeds=fuzz/corpus/preset runs="$preset_runs" ;;
        *) seeds=fuzz/corpus/room runs="$room_runs" dictionary=() ;;
    esac
    echo "fuzzing $target for $runs inputs"
    "$build/fuzz/$target" "$corpus" "$seeds" "${dictionary[@]}" -runs="$runs" -max_len=65536 -rss_limit_mb=4096 \
        -timeout=10 -artifact_prefix="$build/crashes/$target-" -print_final_stats=1 2>&1 | tail -n 12
done
echo "fuzzing: no crashes"
