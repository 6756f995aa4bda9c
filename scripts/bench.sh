#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints each case's time as a ratio to its peer in the same
# run and as a share of one core at 48 kHz. Extra arguments go to the benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}" scripts/build.sh >/dev/null
json="$(mktemp)"
"${BUILD_DIR:-build}/bench/zeveru_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "$@" >/dev/null

python3 - "$json" <<'PY'
import json, re, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"]
times = {b["run_name"]: b["real_time"] for b in runs}
def block(name):
    m = re.search(r"block:(\d+)", name)
    return int(m.group(1)) if m else None
def peer(name):
    # The reverb's peer is JUCE's Freeverb on the same block size; the room convolver's peer is
    # JUCE's default construction on the same room and block size; the input guard's, the Room
    # space it guards; an automated offline room render's, the same render with the knobs held;
    # listing a preset folder with rooms, the same folder without; a mix control on, the same Hall
    # with none; a case in silence, the same case on noise.
    if name.startswith("convolution"):
        return times.get(re.sub(r"ours:\d+", "ours:0", name))
    if name.startswith("inputGuard"):
        return times.get(f"algorithmic/space:0/block:{block(name)}")
    if name.startswith("offlineRoom"):
        return times.get(re.sub(r"automated:\d+", "automated:0", name))
    if name.startswith("presetListing"):
        return times.get("presetListing/rooms:0")
    if name.startswith("idle"):
        return times.get(re.sub(r"idle:\d+", "idle:0", name))
    if name.startswith("mixControl"):
        return times.get(f"mixControl/control:0/block:{block(name)}")
    return times.get(f"freeverb/peer:0/block:{block(name)}")
print(f"{'case':64} {'median us':>10} {'x peer':>8} {'core %':>8}")
for b in runs:
    name = b["run_name"]
    t = b["real_time"] / 1000.0 if b["time_unit"] == "ns" else b["real_time"]
    p = peer(name)
    ratio = b["real_time"] / p if p else float("nan")
    extra = "  ".join(f"{k} {b[k]:.1f}" for k in ("avg%", "p99%", "worst%", "realtime") if k in b)
    load = 100 * t * 1e-6 / (block(name) / 48000.0) if block(name) else float("nan")
    print(f"{name:64} {t:10.2f} {ratio:8.2f} {load:8.2f}  {extra}")
PY
rm -f "$json"
