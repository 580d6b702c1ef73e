#!/usr/bin/env bash
# Runs the built LV2 plug-in in real time in an independent LV2 host (jalv) on a
# JACK server with the dummy driver, for a few seconds, and fails on any error.
set -euo pipefail
source "$(dirname "$0")/jack-clients.sh"
cd "$(dirname "$0")/.."

build=${1:-build}
bundle_dir=$(realpath "$build/Plugins/Vorle/Vorle_artefacts/Release/LV2")
uri="https://kestrune.com/plugins/vorle"
seconds=${KESTRUNE_JALV_SECONDS:-5}

work=$(mktemp -d /tmp/kestrune-jalv-XXXXXX)
server="kestrune-jalv-$$"
jack_pid=""

cleanup () {
    end_process "$jack_pid"
    rm -rf "$work"
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER="$server"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jack_pid=$!

deadline=$((SECONDS + 20))
until jack_bounded 0 jack_lsp > /dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
        echo "the JACK server did not answer"
        jack_hang_reason
        cat "$work/jackd.log"
        exit 1
    fi
    sleep 0.2
done

# The plug-in writes its log and settings under HOME: keep them in the scratch folder.
export HOME="$work/home" KESTRUNE_COMMON_DATA_DIR="$work/common" LV2_PATH="$bundle_dir"
mkdir -p "$HOME"

lv2info "$uri" > "$work/lv2info.log" || { cat "$work/lv2info.log"; exit 1; }

# jalv runs until its standard input closes.
status=0
sleep "$seconds" | jack_bounded "$seconds" jalv -n vorle-smoke "$uri" > "$work/jalv.log" 2>&1 || status=$?
cat "$work/jalv.log"

if [ "$status" -ne 0 ]; then
    echo "jalv exited with status $status"
    jack_hang_reason
    exit 1
fi

if grep -qiE "error|failed|unable|xrun" "$work/jalv.log"; then
    echo "jalv reported a problem"
    exit 1
fi

grep -q "Plugin:.*$uri" "$work/jalv.log" || { echo "jalv did not load the plug-in"; exit 1; }
if ! grep -q "Exiting" "$work/jalv.log"; then echo "jalv did not run to the end"; exit 1; fi
echo "jalv ran the plug-in for ${seconds} s in real time without an error"
