#!/usr/bin/env bash
# Runs cases-idle.txt in a copy of the peer-bench harness, with the empty plug-in (the wrapper's own
# floor) beside the reverb, and prints each idle case as a ratio to the same case on noise.
#   PEER_BENCH      the harness copy to run in (built; see its README)
#   ZEVERU_BUILD    this project's build folder, configured with -DZEVERU_BENCH_EMPTY_PLUGIN=ON
#   ROUNDS SECONDS_PER_CASE ONLY TAG   as for the harness's run.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${ZEVERU_BUILD:?set ZEVERU_BUILD to the project build folder}" && pwd)"
cd "${PEER_BENCH:?set PEER_BENCH to a built copy of the peer-bench harness}"
empty="$build/bench/ZeveruEmpty_artefacts/Release/VST3/VE Zeveru Empty.vst3"
[ -d "$empty" ] || { echo "no empty plug-in at $empty: configure with -DZEVERU_BENCH_EMPTY_PLUGIN=ON and build ZeveruEmpty_VST3"; exit 1; }
mkdir -p plugins
rm -rf "plugins/VE Zeveru Empty.vst3" && cp -R "$empty" plugins/

tag="${TAG:-idle-$(date +%Y%m%d-%H%M%S)}"
ZEVERU_BUILD="$build" CASES="$here/cases-idle.txt" TAG="$tag" ./run.sh
/usr/bin/python3 "$here/idle_ratios.py" "results/$tag.csv" | tee "results/$tag-idle.md"
