#!/usr/bin/env bash
# Runs the built programs on a virtual display as a user would, and reads what
# the X server shows with xwininfo:
#  - the standalone application, started and quit ten times under a decorating
#    window manager (openbox) and ten times without one, opens where it was left;
#  - jalv.gtk3 with the LV2 on a JACK dummy server, under openbox, resizes its
#    window to the editor at every size the user picks in the settings file the
#    running editor watches, up through the sizes and back down.
set -euo pipefail
source "$(dirname "$0")/jack-clients.sh"
cd "$(dirname "$0")/.."

build=${1:-build}
app=$(realpath "$build/Plugins/Vorle/Standalone/VorleStandalone_artefacts/Release/Vorle")
bundle_dir=$(realpath "$build/Plugins/Vorle/Vorle_artefacts/Release/LV2")
uri="https://kestrune.com/plugins/vorle"
restarts=10

work=$(mktemp -d /tmp/kestrune-desktop-XXXXXX)
server="kestrune-desktop-$$"
xvfb_pid="" wm_pid="" jack_pid="" app_pid="" jalv_pid=""

cleanup () {
    for pid in "$jalv_pid" "$app_pid" "$wm_pid" "$jack_pid" "$xvfb_pid"; do
        end_process "$pid"
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail () {
    echo "desktop check: $*"
    jack_hang_reason
    for log in app jalv openbox jackd; do
        [ -f "$work/$log.log" ] && { echo "--- $log.log"; tail -n 20 "$work/$log.log"; }
    done
    exit 1
}

start_display "$work"

# Every program keeps its settings under HOME: a scratch one.
export HOME="$work/home" KESTRUNE_COMMON_DATA_DIR="$work/common"
mkdir -p "$HOME" "$KESTRUNE_COMMON_DATA_DIR"

start_wm () {
    openbox --sm-disable > "$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
}

# The client window of the given title, as "x y width height" in root coordinates.
client_geometry () {
    local id
    id=$(xwininfo -root -tree | awk -v t="\"$1\"" 'index($0, t) { print $1; exit }')
    [ -n "$id" ] || return 1
    xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                              /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# Starts the application, reads where its window opened, quits it as the system
# does (SIGINT: the application shuts down and saves), and prints the position.
standalone_position () {
    "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    wait_for "client_geometry Vorle"
    # The window manager may still move the new frame into place.
    sleep 0.3
    local geometry
    geometry=$(client_geometry Vorle) || fail "the application's window vanished"
    kill -INT "$app_pid"
    wait "$app_pid" || fail "the application did not quit cleanly"
    app_pid=""
    echo "${geometry% * *}"
}

check_standalone () {
    local label=$1 first position
    rm -rf "$HOME/.Vorle"
    first=$(standalone_position)
    for round in $(seq 1 "$restarts"); do
        position=$(standalone_position)
        read -r x0 y0 <<< "$first"
        read -r x y <<< "$position"
        if [ $(( (x - x0) * (x - x0) > 1 || (y - y0) * (y - y0) > 1 )) -eq 1 ]; then
            fail "$label: start $round opened at $position, the first at $first"
        fi
    done
    echo "standalone $label: $((restarts + 1)) starts, every window at $first"
}

check_standalone "without a window manager"
start_wm
check_standalone "under openbox"

# jalv on a JACK server with the dummy driver.
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1 LV2_PATH="$bundle_dir"
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jack_pid=$!
wait_for "jack_bounded 0 jack_lsp"

settings="$HOME/.config/Kestrune/Vorle/settings.settings"
write_scale () {
    mkdir -p "$(dirname "$settings")"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="scale" val="%s"/>\n</PROPERTIES>\n' "$1" > "$settings.tmp"
    mv "$settings.tmp" "$settings"
}

# jalv's top-level window carries the plug-in's name and holds its menu bar
# above the editor: "width height minimum-width minimum-height". The UI takes no
# resizing by the user, so jalv's window is exactly as large as the editor asks,
# whether that is larger or smaller than before.
jalv_window () {
    local id
    id=$(xwininfo -root -tree | awk '/"Vorle": \("jalv.gtk3"/ { print $1; exit }')
    [ -n "$id" ] || return 1
    xwininfo -stats -size -id "$id" | awk '/^  Width:/ { w = $NF } /^  Height:/ { h = $NF }
                                    /minimum size:/ { mw = $(NF - 2); mh = $NF } END { print w, h, mw, mh }'
}

# A scaled size may round either way.
within_a_pixel () {
    awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, x, " "); if (n != split(b, y, " ")) exit 1
                                     for (i = 1; i <= n; i++) if ((x[i] - y[i]) ^ 2 > 1) exit 1 }'
}

write_scale 1
jalv.gtk3 -n vorle-desktop "$uri" > "$work/jalv.log" 2>&1 < /dev/null &
jalv_pid=$!
wait_for "jalv_window"
wait_for "[ \"\$(jalv_window | cut -d' ' -f1)\" = 670 ]"
read -r _ base_h _ <<< "$(jalv_window)"
menu_h=$((base_h - 357))

for scale in 0.5 0.75 1.25 1.5 2 1.5 1.25 1 0.75 0.5; do
    write_scale "$scale"
    want_w=$(awk -v s="$scale" 'BEGIN { printf "%d", 670 * s + 0.5 }')
    want_h=$(awk -v s="$scale" -v m="$menu_h" 'BEGIN { printf "%d", 357 * s + 0.5 + m }')
    want="$want_w $want_h $want_w $want_h"
    got=""
    # The editor looks at the file once a second.
    for _ in $(seq 1 40); do
        got=$(jalv_window)
        within_a_pixel "$got" "$want" && break
        sleep 0.1
    done
    within_a_pixel "$got" "$want" || fail "jalv at scale $scale: window and request $got, expected $want"
    echo "jalv.gtk3 at scale $scale: window ${got% * *}, its minimum ${got#* * }"
done

end_process "$jalv_pid"
jalv_pid=""
echo "desktop check passed"
