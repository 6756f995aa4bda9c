#!/usr/bin/env bash
# Runs cases-channels.txt in a copy of the peer-bench harness: makes the one- and four-channel
# rooms beside its stereo room10s.wav, the plug-in's states for all three, then the cases.
#   PEER_BENCH      the harness copy to run in (built; see its README)
#   ZEVERU_BUILD    this project's build folder (the VST3 bundle and zeveru-host)
#   ROUNDS SECONDS_PER_CASE ONLY TAG   as for the harness's run.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "${PEER_BENCH:?set PEER_BENCH to a built copy of the peer-bench harness}"
build="${ZEVERU_BUILD:?set ZEVERU_BUILD to the project build folder}"
host="$build/tools/zeveru-host"
mkdir -p plugins results
rm -rf "plugins/VE Zeveru.vst3" && cp -R "$build/Zeveru_artefacts/Release/VST3/VE Zeveru.vst3" plugins/
export LV2_PATH="$PWD/plugins/lv2:/usr/lib/lv2:/usr/local/lib/lv2"

[ -f rooms/room10s.wav ] || /usr/bin/python3 make_rooms.py rooms
PYTHONPATH="$PWD" /usr/bin/python3 "$here/make_channel_rooms.py"
for layout in mono stereo true; do
    room="rooms/room10s-$layout.wav"
    [ "$layout" = stereo ] && room=rooms/room10s.wav
    "$host" render rooms/noise-1s.wav "rooms/render-$layout.wav" --plugin "plugins/VE Zeveru.vst3" \
        --room "$room" --no-tail --state-out "rooms/room10s-$layout.state"
done

tag="${TAG:-channels-$(date +%Y%m%d-%H%M%S)}"
build/reverb_bench_artefacts/Release/reverb_bench --rounds "${ROUNDS:-5}" --seconds "${SECONDS_PER_CASE:-30}" \
    --warmup 2 ${ONLY:+--only "$ONLY"} --csv "results/$tag.csv" "$here/cases-channels.txt" | tee "results/$tag.log"
/usr/bin/python3 "$here/channel_ratios.py" "results/$tag.csv" | tee "results/$tag.md"
