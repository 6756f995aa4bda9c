#!/usr/bin/env bash
# Sets everything up, builds the plug-in in Release, installs it into ~/.vst3 and ~/.lv2 (and the
# command-line host into ~/.local/bin) and renders a demo through it with the command-line host into out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}" scripts/build.sh
build_dir="${BUILD_DIR:-build}"

bundle="$build_dir/Zeveru_artefacts/Release/VST3/VE Zeveru.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VE Zeveru.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/VE Zeveru.vst3"

# The factory presets where VST3 hosts look for a maker's and product's presets.
vst3_presets="$HOME/.vst3/presets/Tessaly/VE Zeveru"
[ "$(uname)" = Darwin ] && vst3_presets="$HOME/Library/Audio/Presets/Tessaly/VE Zeveru"
mkdir -p "$vst3_presets"
cp -R "$build_dir/presets/VST3/." "$vst3_presets/"
echo "installed the factory presets into $vst3_presets"

lv2_bundle="$build_dir/Zeveru_artefacts/Release/LV2/VE Zeveru.lv2"
if [ -d "$lv2_bundle" ]; then
    mkdir -p "$HOME/.lv2"
    rm -rf "$HOME/.lv2/VE Zeveru.lv2"
    cp -R "$lv2_bundle" "$HOME/.lv2/"
    echo "installed $HOME/.lv2/VE Zeveru.lv2"
fi

# The command-line host goes on the user's PATH, as the README's examples use it.
mkdir -p "$HOME/.local/bin"
install -m 755 "$build_dir/tools/zeveru-host" "$HOME/.local/bin/zeveru-host"
echo "installed $HOME/.local/bin/zeveru-host"

host="$HOME/.local/bin/zeveru-host"
installed=(--plugin "$HOME/.vst3/VE Zeveru.vst3")
mkdir -p out
"$host" info "${installed[@]}"
"$host" demo out/dry.wav out/demo-room.wav
"$host" render out/dry.wav out/room.wav "${installed[@]}"
"$host" render out/dry.wav out/hall.wav "${installed[@]}" --set Space=Hall --set Decay=3.2 --set Mix=35
"$host" render out/dry.wav out/room-file.wav "${installed[@]}" --room out/demo-room.wav --set Mix=40
"$host" render out/dry.wav out/vocal-plate.wav "${installed[@]}" --preset "Vocal Plate"
