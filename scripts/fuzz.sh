#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for a bounded time, FUZZ_SECONDS (default 60). Crashes land in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
seconds="${FUZZ_SECONDS:-60}"
build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fsanitize-recover=undefined -g -O1"

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DZEVERU_BUILD_TESTS=OFF -DZEVERU_BUILD_BENCHMARKS=OFF -DZEVERU_BUILD_TOOLS=OFF -DZEVERU_FUZZ=ON
cmake --build "$build" --parallel "$(nproc)" --target fuzz_state fuzz_room_file

# Seeds: a small state with a room, and tiny WAV and AIFF rooms.
seeds="$build/seeds"
mkdir -p "$seeds/state" "$seeds/room" "$build/crashes"
python3 - "$seeds" <<'PY'
import struct, sys
d = sys.argv[1]
xml = ('<?xml version="1.0" encoding="UTF-8"?> <STATE layout="2" roomData="8.++W..B.P..." roomSr="44100.0" '
       'roomName="r" darkMode="1"><PARAM id="space" value="4.0"/><PARAM id="decay" value="2.5"/>'
       '<PARAM id="tension" value="1"/></STATE>').encode()
open(f"{d}/state/seed", "wb").write(b"VC2!" + struct.pack("<I", len(xml)) + xml + b"\0")
pcm = b"".join(struct.pack("<h", (i * 997) % 20000 - 10000) for i in range(80))
fmt = struct.pack("<HHIIHH", 1, 1, 48000, 96000, 2, 16)
open(f"{d}/room/seed.wav", "wb").write(b"\0RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVEfmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(pcm)) + pcm)
PY

export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"
for target in fuzz_state fuzz_room_file; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    seed_dir="$seeds/state"; [ "$target" = fuzz_room_file ] && seed_dir="$seeds/room"
    echo "fuzzing $target for ${seconds}s"
    "$build/fuzz/$target" "$corpus" "$seed_dir" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 -timeout=10 \
        -artifact_prefix="$build/crashes/$target-" -print_final_stats=1 2>&1 | tail -n 12
done
echo "fuzzing: no crashes"
