#!/usr/bin/env bash
# One-step set-up on a fresh Debian machine: installs what is missing, builds the
# VST3 and LV2 plug-ins, installs them for the current user (~/.vst3, ~/.lv2),
# installs the factory presets and the user manual for all users (/opt/Kestrune/Vorle) and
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

# The product's all-users data folder; KESTRUNE_COMMON_DATA_DIR stands in for /opt,
# as it does for the plug-in. Writing there takes sudo only when this user cannot.
data_dir="${KESTRUNE_COMMON_DATA_DIR:-/opt}/Kestrune/Vorle"
in_data_dir() {
    if mkdir -p "$data_dir" 2> /dev/null && [ -w "$data_dir" ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# The factory presets go where the plug-in looks for them, replacing an earlier set.
presets="$data_dir/Presets"
in_data_dir rm -rf "$presets"
(cd Plugins/Vorle/Presets && in_data_dir find . -name '*.vpre' -exec install -D -m 644 {} "$presets/{}" \;)
echo "Installed the factory presets in $presets"

# The user manual, set from its source, goes beside them, where the editor opens it.
manual="$data_dir/Vorle Manual 1.5.1.pdf"
groff -ms -Tpdf Plugins/Vorle/Manual/VorleManual.ms > "build/Vorle Manual 1.5.1.pdf"
in_data_dir install -D -m 644 "build/Vorle Manual 1.5.1.pdf" "$manual"
echo "Installed the user manual $manual"
LV2_PATH="$HOME/.lv2" lv2info https://kestrune.com/plugins/vorle | head -n 12

# The standalone application's demo loop goes where the application reads it, in
# the product's all-users data folder, as an installer puts it.
in_data_dir install -D -m 644 "build/Modules/kestrune_module/Binary/Audio/Breakbeat 93.wav" "$data_dir/Breakbeat 93.wav"
echo "Installed the demo loop $data_dir/Breakbeat 93.wav"

# A person at a desktop hears Vorle right away; a scripted run (no display or no
# terminal) only says how to start it, and never waits for it.
app="$PWD/build/Plugins/Vorle/Standalone/VorleStandalone_artefacts/Release/Vorle"
if [ -n "${DISPLAY:-}" ] && [ -t 0 ] && [ -t 1 ]; then
    echo "Starting the standalone application: $app"
    nohup setsid "$app" > /dev/null 2>&1 < /dev/null &
else
    echo "Start the standalone application with: $app"
fi
