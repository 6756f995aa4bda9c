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
def block(name):
    m = re.search(r"block:(\d+)", name)
    return int(m.group(1)) if m else None
peers = {block(b["run_name"]): b["real_time"] for b in runs if b["run_name"].startswith("freeverb")}
print(f"{'case':42} {'median us':>10} {'x peer':>8} {'core %':>8}")
for b in runs:
    t = b["real_time"] / 1000.0 if b["time_unit"] == "ns" else b["real_time"]
    n = block(b["run_name"])
    peer = peers.get(n)
    ratio = b["real_time"] / peer if peer else float("nan")
    print(f"{b['run_name']:42} {t:10.2f} {ratio:8.2f} {100 * t * 1e-6 / (n / 48000.0):8.2f}")
PY
rm -f "$json"
