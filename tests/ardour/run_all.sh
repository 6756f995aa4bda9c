#!/bin/bash
# End-to-end headless test of VE Zeveru (VST3 + LV2) in Debian's Ardour 7.3 (ardour7-lua, Dummy backend).
#   usage: /work/scratch-ardour/run_all.sh [--recopy] [--stress]
#   --recopy : copy the bundles again from /work/main/build/... (default: use plugins/ as it is)
#   --stress : afterwards, repeat exports to count crashes without ARDOUR_FPU_FLAGS and
#              ardour7-export hangs (stress.sh; adds about 5 minutes)
#   REPEAT=N : reloaded exports per variant for the repeatability table (default 5)
# Every Ardour step is its own process with a private HOME/XDG tree, and every step after the first
# starts from the session file the previous step saved. Results: results/, logs/, out/.
set -u
S=/work/scratch-ardour
cd "$S"
. "$S/env.sh"                      # HOME, XDG_*, LV2_PATH, VST3_PATH, LADSPA_PATH, ARDOUR_FPU_FLAGS
export ZV_LUADIR=$S/lua
TIMEOUT=${TIMEOUT:-300}            # a step that takes longer is reported as a hang
PRESET=5e1f32aa-0000-4000-8000-0000000f32ee
B=/work/main/build/Zeveru_artefacts/Release
VST3_BUNDLE="$S/plugins/VE Zeveru.vst3"
LV2_BUNDLE="$S/plugins/VE Zeveru.lv2"

case "$HOME" in "$S"/*) ;; *) echo "HOME is not private: $HOME"; exit 2;; esac
rm -rf sessions out logs results "$HOME"
mkdir -p sessions out logs results "$XDG_CONFIG_HOME/ardour7/export" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" empty plugins
TIMES=results/timings.txt; CMP=results/compare.txt; : > "$TIMES"; : > "$CMP"
FAIL=0

# ---------------------------------------------------------------- helpers
# step NAME CMD... : run with timeout, log to logs/NAME.log, append wall time to results/timings.txt
step() {
  local name=$1; shift
  local t0 t1 rc
  t0=$(date +%s.%N)
  timeout "$TIMEOUT" "$@" > "logs/$name.log" 2>&1; rc=$?
  t1=$(date +%s.%N)
  local note=""
  [ $rc -eq 124 ] && note="HANG (killed after ${TIMEOUT}s)"
  [ $rc -ge 128 ] && [ $rc -ne 124 ] && note="CRASH (signal $((rc-128)))"
  printf '%-34s rc=%-3d %7.2f s %s\n' "$name" "$rc" "$(awk "BEGIN{print $t1 - $t0}")" "$note" | tee -a "$TIMES"
  [ $rc -ne 0 ] && { FAIL=1; echo "   --> see logs/$name.log"; tail -5 "logs/$name.log" | sed 's/^/   | /'; }
  return $rc
}
cmpw() { python3 tools/wavcmp.py "$@" | tee -a "$CMP"; [ "${PIPESTATUS[0]}" -eq 0 ] || FAIL=1; }
infow(){ python3 tools/wavcmp.py "$@" | sed 's/^/(info) /' | tee -a "$CMP"; }
diffw(){ # expect DIFFERENT sample data
  if python3 tools/wavcmp.py "$@" > /tmp/zv_cmp.$$; then echo "UNEXPECTED-SAME $(cat /tmp/zv_cmp.$$)" | tee -a "$CMP"; FAIL=1
  else echo "differs-as-expected $(cat /tmp/zv_cmp.$$)" | tee -a "$CMP"; fi; rm -f /tmp/zv_cmp.$$; }

# ---------------------------------------------------------------- 0. plug-ins, private config
RECOPY=0; STRESS=0
for a in "$@"; do case "$a" in --recopy) RECOPY=1;; --stress) STRESS=1;; *) echo "unknown option $a"; exit 2;; esac; done
REPEAT=${REPEAT:-5}
if [ $RECOPY = 1 ] || [ ! -d "$VST3_BUNDLE" ] || [ ! -d "$LV2_BUNDLE" ]; then
  rm -rf "$VST3_BUNDLE" "$LV2_BUNDLE"
  cp -a "$B/VST3/VE Zeveru.vst3" "$B/LV2/VE Zeveru.lv2" plugins/
fi
# the VST3 cache entry must be strictly newer (whole seconds) than the module: date the bundle back
find "$VST3_BUNDLE" -exec touch -h -d '1 minute ago' {} +
sha256sum "$VST3_BUNDLE/Contents/x86_64-linux/VE Zeveru.so" "$LV2_BUNDLE/libVE Zeveru.so" > results/plugin-sha256.txt

# export format + preset: 32-bit float WAV at session rate, no dither/normalise/trim/silence/tags/BWF
cat > "$XDG_CONFIG_HOME/ardour7/export/F32-raw.format" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="F32 raw (test)" id="5e1f32aa-0000-4000-8000-00000000f320" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="false" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
EOF
cat > "$XDG_CONFIG_HOME/ardour7/export/F32-raw.preset" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="5e1f32aa-0000-4000-8000-0000000f32ee" name="F32 raw (test)">
  <ExportFormat id="5e1f32aa-0000-4000-8000-00000000f320"/>
  <ExportFilename>
    <Folder relative="true" path="export"/>
    <Field name="label" enabled="false"/>
    <Field name="session" enabled="false"/>
    <Field name="snapshot" enabled="false"/>
    <Field name="timespan" enabled="true"/>
    <Field name="revision" enabled="false"/>
    <Field name="time" enabled="false" value="T_None"/>
    <Field name="date" enabled="false" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF

echo "== VST3 scan into the private cache"
step vst3-scan env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$VST3_BUNDLE"

echo "== input"
step make-input python3 tools/make_input.py input/input.wav
python3 tools/wavstat.py input/input.wav > results/input-stat.txt

# ---------------------------------------------------------------- per-variant pipeline
# variant NAME KIND(none|vst3|lv2) SETTINGS...
variant() {
  local v=$1 kind=$2; shift 2
  # with Mod > 0 the VST3 export is one of two outputs (see REPORT.md): compare, but do not fail
  local cmpf=cmpw; case "$v" in vst3def) cmpf=infow;; esac
  local D=$S/sessions/$v O=$S/out/$v
  mkdir -p "$O"
  echo "== $v ($kind $*)"
  step "$v-1-create"      ardour7-lua -- "$S/lua/create.lua" "$D" "$v" || return
  step "$v-2-fill-region" python3 tools/fill_region.py "$D" "$v" input/input.wav || return
  if [ "$kind" != none ]; then
    step "$v-3-add-plugin" ardour7-lua -- "$S/lua/add_plugin.lua" "$D" "$v" "$kind" "$@" "export=$O:e0-inprocess" || return
    python3 tools/plugin_state.py "$D" "$v" > "results/$v-state-saved1.txt"
  fi
  step "$v-4-export-1"    ardour7-lua -- "$S/lua/export.lua" "$D" "$v" "$O" e1 "$PRESET"
  step "$v-5-export-2"    ardour7-lua -- "$S/lua/export.lua" "$D" "$v" "$O" e2 "$PRESET"
  if [ "$kind" != none ]; then
    step "$v-6-reopen-save" ardour7-lua -- "$S/lua/reopen.lua" "$D" "$v" save
    python3 tools/plugin_state.py "$D" "$v" > "results/$v-state-saved2.txt"
    step "$v-7-export-3-after-reopen" ardour7-lua -- "$S/lua/export.lua" "$D" "$v" "$O" e3 "$PRESET"
  fi
  # ardour7-export sometimes hangs before the first block (see REPORT.md): 60 s limit, one retry
  # (its hangs and its outputs are reported, but do not fail the run: they are Ardour's, not ours)
  local keep=$FAIL
  TIMEOUT=60 step "$v-8-ardour7-export" ardour7-export -b float -o "$O/ae.wav" "$D" "$v" ||
    TIMEOUT=60 step "$v-8-ardour7-export-retry" ardour7-export -b float -o "$O/ae.wav" "$D" "$v"
  FAIL=$keep
  for f in "$O"/*.wav; do echo "$v/$(basename "$f") $(python3 tools/wavstat.py "$f")"; done >> results/wavstat.txt
  # identical silence would pass every comparison: require signal in export 1 (and the input for dry)
  if grep -q "^$v/e1.wav .* ch0 peak=0.000000" results/wavstat.txt; then
    echo "$v: export1 is SILENT" | tee -a "$CMP"; FAIL=1; fi
  $cmpf "$O/e1.wav" "$O/e2.wav" "$v: export1 vs export2"
  [ -f "$O/e0-inprocess.wav" ] && $cmpf "$O/e0-inprocess.wav" "$O/e1.wav" "$v: in-process export vs export1"
  [ -f "$O/e3.wav" ] && $cmpf "$O/e1.wav" "$O/e3.wav" "$v: export1 vs export3 (after reopen+save)"
  infow "$O/e1.wav" "$O/ae.wav" "$v: export1 vs ardour7-export"
  if [ -f "results/$v-state-saved2.txt" ]; then
    if diff <(sed 's/^[a-z0-9]* //' "results/$v-state-saved1.txt" | grep -v 'state file') \
            <(sed 's/^[a-z0-9]* //' "results/$v-state-saved2.txt" | grep -v 'state file') > /dev/null
    then echo "$v: plug-in state after reopen+save identical to first save" | tee -a "$CMP"
    else echo "$v: plug-in state CHANGED after reopen+save" | tee -a "$CMP"; FAIL=1; fi
  fi
}

# VST3: normalised values. Space 0.5 = Hall, Decay 0.619327421 = 3.00 s, Mix 0.4 = 40 %,
# Send EQ 0.75 = "C" (Both), Mod 0 (so that VST3 and LV2 can be compared sample for sample).
VST3_SET=(Space=0.5 Decay=0.619327421 Mix=0.4 "Send EQ=0.75" Mod=0)
# LV2: the same values as patch properties, in plain units
LV2_SET=(prop:space=2 prop:decay=3 prop:mix=40 prop:sendEq=3 prop:mod=0)

variant dry        none
variant vst3       vst3 "${VST3_SET[@]}"
variant lv2        lv2  "${LV2_SET[@]}"
variant lv2preset  lv2  "preset=Vocal Plate"
variant lv2newpre  lv2  "newpreset=Vocal Plate"   # preset name passed to LuaAPI.new_plugin
variant vst3def    vst3
variant lv2def     lv2

echo "== cross checks"
cmpw input/input.wav out/dry/e1.wav "dry export vs input file"
cmpw out/vst3/e1.wav out/lv2/e1.wav "vst3 vs lv2, same settings, Mod 0"
diffw out/lv2def/e1.wav out/lv2/e1.wav "lv2 defaults vs lv2 with properties set"
diffw out/lv2def/e1.wav out/lv2preset/e1.wav "lv2 defaults vs lv2 'Vocal Plate'"
diffw out/vst3def/e1.wav out/vst3/e1.wav "vst3 defaults vs vst3 with parameters set"
cmpw out/lv2preset/e1.wav out/lv2newpre/e1.wav "lv2 load_preset vs new_plugin(..., preset)"
python3 tools/wavcmp.py out/vst3def/e1.wav out/lv2def/e1.wav "vst3 defaults vs lv2 defaults (Mod 30)" | tee -a "$CMP"
for v in vst3 lv2 lv2preset lv2newpre; do
  grep -h 'STATE\|SLOT' "results/$v-state-saved2.txt" | sed "s/^/$v after reopen: /"
done > results/state-after-reopen.txt

echo "== repeatability: $REPEAT more reloaded exports per variant, distinct data hashes"
for v in dry vst3 lv2 vst3def lv2def; do
  mkdir -p "out/$v/rep"
  for i in $(seq 1 "$REPEAT"); do
    TIMEOUT=60 step "$v-rep-$i" ardour7-lua -- "$S/lua/export.lua" "$S/sessions/$v" "$v" "$S/out/$v/rep" "r$i" "$PRESET" > /dev/null
  done
  echo "$v: $(python3 tools/datahash.py out/$v/e*.wav out/$v/rep/*.wav | awk '{print $1}' | sort | uniq -c | tr -s ' ' | tr '\n' ';')" \
    | tee -a results/repeatability.txt
done

echo "== choice mapping (snapshots of a copy of the vst3/lv2 sessions)"
rm -rf sessions/map-vst3 sessions/map-lv2
cp -a sessions/vst3 sessions/map-vst3; cp -a sessions/lv2 sessions/map-lv2
VALS=(0 0.1 0.124 0.126 0.25 0.374 0.376 0.5 0.624 0.626 0.75 0.874 0.876 1)
step map-vst3-space  ardour7-lua -- "$S/lua/sweep.lua" "$S/sessions/map-vst3" vst3 "Space" "${VALS[@]}"
for i in "${!VALS[@]}"; do
  echo "vst3 Space normalised ${VALS[$i]} -> $(python3 tools/plugin_state.py sessions/map-vst3 sweep-$((i+1)) | grep 'STATE space')"
done > results/mapping.txt
step map-vst3-sendeq ardour7-lua -- "$S/lua/sweep.lua" "$S/sessions/map-vst3" vst3 "Send EQ" "${VALS[@]}"
for i in "${!VALS[@]}"; do
  echo "vst3 Send EQ normalised ${VALS[$i]} -> $(python3 tools/plugin_state.py sessions/map-vst3 sweep-$((i+1)) | grep 'STATE sendEq ')"
done >> results/mapping.txt
PV=(0 0.25 0.5 0.75 1 1.4 1.6 2 3 4 5 -1)
step map-lv2-space   ardour7-lua -- "$S/lua/sweep.lua" "$S/sessions/map-lv2" lv2 "prop:space" "${PV[@]}"
for i in "${!PV[@]}"; do
  echo "lv2 space property ${PV[$i]} -> $(python3 tools/plugin_state.py sessions/map-lv2 sweep-$((i+1)) | grep 'STATE space')"
done >> results/mapping.txt
step map-lv2-decay   ardour7-lua -- "$S/lua/sweep.lua" "$S/sessions/map-lv2" lv2 "prop:decay" 0.1 0.2 1 2.999 3.004 10 11
i=0; for x in 0.1 0.2 1 2.999 3.004 10 11; do i=$((i+1))
  echo "lv2 decay property $x -> $(python3 tools/plugin_state.py sessions/map-lv2 sweep-$i | grep 'STATE decay')"
done >> results/mapping.txt
cat results/mapping.txt

if [ $STRESS = 1 ]; then
  echo "== stress (stress.sh)"
  { ./stress.sh lua dry 15; ./stress.sh lua vst3 15; ./stress.sh lua vst3 15 nomask; ./stress.sh lua lv2 10 nomask
    ./stress.sh ae dry 25; } 2>&1 | grep STRESS | tee results/stress.txt
fi

echo "== noise in the logs (lines that are neither our prints nor known chatter)"
grep -h -v -E '^(BEFORE|SET|REOPEN|SWEEP|track outputs|filled |set_processor_param|set property|load_preset|in-process export|run_export|session range|nominal_sample_rate|region |session range after|create.lua|add_plugin.lua|reopen.lua|export.lua)' logs/*.log \
  | sort | uniq -c | sort -rn > results/log-noise.txt
head -20 results/log-noise.txt

echo
echo "== summary"
cat "$CMP"
if [ $FAIL -eq 0 ]; then echo "ALL CHECKS PASSED"; else echo "SOME CHECKS FAILED"; fi
exit $FAIL
