#!/usr/bin/env bash
# One-step set-up on a fresh Debian machine: installs what is missing, builds the
# VST3 and LV2 plug-ins, installs them for the current user (~/.vst3, ~/.lv2),
# installs the factory presets for all users (/opt/Kestrune/Vorle/Presets) and
# checks that an LV2 host finds the installed plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

artefacts=build/Plugins/Vorle/Vorle_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vorle.vst3" "$HOME/.lv2/Vorle.lv2"
cp -r "$artefacts/VST3/Vorle.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Vorle.lv2" "$HOME/.lv2/"

echo "Installed $HOME/.vst3/Vorle.vst3 and $HOME/.lv2/Vorle.lv2"

# The factory presets go where the plug-in looks for them, replacing an earlier set.
# KESTRUNE_COMMON_DATA_DIR stands in for /opt, as it does for the plug-in.
presets="${KESTRUNE_COMMON_DATA_DIR:-/opt}/Kestrune/Vorle/Presets"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO rm -rf "$presets"
(cd Plugins/Vorle/Presets && find . -name '*.vpre' -exec $SUDO install -D -m 644 {} "$presets/{}" \;)
echo "Installed the factory presets in $presets"
LV2_PATH="$HOME/.lv2" lv2info https://kestrune.com/plugins/vorle | head -n 12
