#!/bin/bash
# Repeat one export N times and count ok / hang / crash.
#   usage: stress.sh lua|ae SESSION N [nomask]
# lua = lua/export.lua (Session:simple_export), ae = ardour7-export -b float
S=/work/scratch-ardour; cd "$S"; . ./env.sh; export ZV_LUADIR=$S/lua
[ "${4:-}" = nomask ] && unset ARDOUR_FPU_FLAGS
mode=$1 v=$2 n=$3 ok=0 hang=0 crash=0 other=0
mkdir -p out/stress logs/stress
ref=out/$v/e1.wav
for i in $(seq 1 "$n"); do
  f=out/stress/$v-$mode-$i
  if [ "$mode" = lua ]; then
    timeout 20 ardour7-lua lua/export.lua "$S/sessions/$v" "$v" "$S/out/stress" "$v-$mode-$i" 5e1f32aa-0000-4000-8000-0000000f32ee > logs/stress/$v-$mode-$i.log 2>&1
  else
    timeout 20 ardour7-export -b float -o "$S/$f.wav" "$S/sessions/$v" "$v" > logs/stress/$v-$mode-$i.log 2>&1
  fi
  rc=$?
  if [ $rc -eq 0 ]; then
    if python3 tools/wavcmp.py "$ref" "$f.wav" > /dev/null; then ok=$((ok+1)); rm -f "$f.wav"
    else other=$((other+1)); echo "try $i: output differs from $ref (kept $f.wav):$(python3 tools/wavcmp.py "$ref" "$f.wav")"; fi
  elif [ $rc -eq 124 ]; then hang=$((hang+1)); echo "try $i: hang"
  else crash=$((crash+1)); echo "try $i: rc=$rc $(grep -m1 -i -E 'error|abort|corrupt|free' logs/stress/$v-$mode-$i.log)"; fi
done
echo "STRESS mode=$mode session=$v fpu_flags=${ARDOUR_FPU_FLAGS:-unset} n=$n identical_to_e1=$ok hang=$hang crash=$crash differs=$other"
