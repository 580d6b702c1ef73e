#!/usr/bin/env bash
# Runs the built programs on a virtual display as a user would, and reads what
# the X server shows with xwininfo:
#  - the standalone application, started and quit ten times under a decorating
#    window manager (openbox) and ten times without one, opens where it was left;
#  - the standalone application and jalv.gtk3 with the LV2 on a JACK dummy
#    server, under openbox, take the user's clicks and keys from xdotool: the
#    arrow keys move the knob last clicked or tabbed to, and nothing after a click
#    on a place that takes no keys; a clicked value box takes what is typed. jalv
#    reports each parameter the plug-in changes, the standalone saves them all;
#  - a click on the manual button in either hands the manual to the desktop's
#    opener (a stand-in xdg-open), through the watcher that lies beside the
#    application and in the LV2 bundle;
#  - jalv.gtk3 resizes its window to the editor at every size the user picks in
#    the settings file the running editor watches, up through the sizes and back
#    down.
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

# Every program keeps its settings under HOME: a scratch one. The factory presets
# are installed, so no message about them covers the controls.
export HOME="$work/home" KESTRUNE_COMMON_DATA_DIR="$work/common"
mkdir -p "$HOME" "$KESTRUNE_COMMON_DATA_DIR"
(cd Plugins/Vorle/Presets && find . -name '*.vpre' -exec install -D -m 644 {} "$KESTRUNE_COMMON_DATA_DIR/Kestrune/Vorle/Presets/{}" \;)

# The manual where the editor looks for it, and an xdg-open first on PATH that
# writes down what it was given.
manual="$KESTRUNE_COMMON_DATA_DIR/Kestrune/Vorle/Vorle Manual 1.5.1.pdf"
printf '%%PDF-1.4\n' > "$manual"
mkdir -p "$work/bin"
cat > "$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" > "$work/opened.tmp" && mv "$work/opened.tmp" "$work/opened"
EOF
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# Clicks the manual button (click, as the caller defines it) and checks that the
# opener was handed the manual.
check_manual_button () {
    rm -f "$work/opened"
    click 451 19
    wait_for "[ -s '$work/opened' ]"
    [ "$(cat "$work/opened")" = "$manual" ] || fail "$1: the opener was handed $(cat "$work/opened"), not the manual"
    echo "$1: the manual button handed the manual to the opener"
}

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

# The id of the window with the title given, the first in the tree.
window_id () {
    xwininfo -root -tree | awk -v t="\"$1\"" 'index($0, t) && ! found { print $1; found = 1 }'
}

# Knobs ("name x y parameter"), value boxes and a place that takes no keys, in
# the editor.
tilt="Tilt 242 137 tiltgain" slope="Slope 155 137 slope" output="Output 596 137 mastergain"
mid_side_tilt="M/S-Tilt 596 251 midsidetilt" frequency_box="68 191" output_box="596 191" empty_panel="30 200"

# The user's clicks and keys, each followed by the host's "step": what it moved,
# with the value where one was typed. Every Up moves a knob by a hundredth of its
# range; played_values is what the whole leaves.
play_clicks_and_keys () {
    local knob name x y id
    for knob in "$tilt" "$slope" "$output" "$tilt"; do
        read -r name x y id <<< "$knob"
        click "$x" "$y"
        xdotool key Up
        step "a click on $name, then Up" "$id"
    done

    # The Up pressed after a click on the panel moves nothing: the next knob
    # clicked is the first to move.
    click $empty_panel
    xdotool key Up
    read -r _ x y _ <<< "$mid_side_tilt"
    click "$x" "$y"
    xdotool key Up
    step "a click on the panel, then Up; on M/S Tilt, then Up" midsidetilt

    # Tab goes on from Slope to the next knob along.
    read -r _ x y _ <<< "$slope"
    click "$x" "$y"
    xdotool key Tab Up
    step "a click on Slope, then Tab and Up" tiltgain

    # A clicked value box opens with its text selected; a decimal comma reads as a point.
    click $frequency_box
    xdotool type 2500
    xdotool key Return
    step "2500 typed into Freq's box" frequency 2500
    click $output_box
    xdotool type 1,5
    xdotool key Return
    step "1,5 typed into Output's box" mastergain 1.5
}
played_values="tiltgain=0.72 slope=1 midsidetilt=0.06 frequency=2500 mastergain=1.5"

# The standalone application keeps the keys in its own window, which has the
# focus throughout, and handles the window manager's close request after every
# key before it; it saves its parameters as it closes.
check_standalone_keys () {
    rm -rf "$HOME/.Vorle"
    "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    wait_for "window_id Vorle | grep -q ."
    local window
    window=$(window_id Vorle)
    wait_for "[ \"\$(xdotool getwindowfocus -f)\" = $((window)) ]"
    # The editor lies at the bottom of the window, below the application's strip.
    local strip
    strip=$(xwininfo -id "$window" | awk '/Height:/ { print $NF - 357 }')
    click () { xdotool mousemove --window "$window" "$1" $(($2 + strip)) click 1; }
    step () { :; }
    play_clicks_and_keys
    check_manual_button standalone
    /usr/bin/python3 Tests/Standalone/window_manager.py close "$app_pid" Vorle 30 || fail "the application kept its window"
    wait "$app_pid" || fail "the application did not quit cleanly"
    app_pid=""

    local saved pair
    saved=$(/usr/bin/python3 Tools/saved-parameters.py "$HOME/.Vorle/Vorle.settings")
    for pair in $played_values; do
        awk -F= -v id="${pair%=*}" -v want="${pair#*=}" '$1 == id { found = ($2 - want) ^ 2 < 1e-6 } END { exit ! found }' <<< "$saved" \
            || fail "standalone: after the clicks and keys the application saved $(echo $saved), expected $played_values"
    done
    echo "standalone: the clicks and keys left $played_values"
}

check_standalone "without a window manager"
start_wm
check_standalone "under openbox"
check_standalone_keys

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
# jalv prints what the plug-in reports, each changed parameter as a patch:Set
# naming its property; line by line, or it would sit in a buffer.
stdbuf -oL jalv.gtk3 -d -n vorle-desktop "$uri" > "$work/jalv.log" 2>&1 < /dev/null &
jalv_pid=$!
wait_for "jalv_window"
wait_for "[ \"\$(jalv_window | cut -d' ' -f1)\" = 670 ]"
read -r _ base_h _ <<< "$(jalv_window)"

# The parameters the plug-in reported after the dump's line given, "id=value" in
# order; a parameter moved twice within a block is reported once.
reported_since () {
    tail -n +$(($1 + 1)) "$work/jalv.log" | awk '
        /patch:property/ { id = $2; sub(/.*:/, "", id); sub(/>.*/, "", id) }
        /patch:value/ { value = $2; gsub(/"|\^\^xsd:float/, "", value); print id "=" value }'
}

# The editor's own window is the child of the one jalv embeds it in.
jalv_id=$(window_id Vorle)
editor_window=$(xwininfo -root -tree | awk '
    /"jalv.gtk3": \("jalv.gtk3" "Jalv.gtk3"\)  670x357/ { plug = 1; next }
    plug && /^ *0x/ && ! found { print $1; found = 1 }')
[ -n "$editor_window" ] || fail "no editor window inside jalv's"

# openbox gives jalv's window the focus on every click, and the editor's window
# takes it back once the editor has handled the click: jalv's window takes it
# first, and keys follow once the editor's window has it again.
click () {
    xdotool windowfocus --sync "$jalv_id"
    xdotool mousemove --window "$editor_window" "$1" "$2" click 1
    wait_for "[ \"\$(xdotool getwindowfocus -f)\" = $((editor_window)) ]"
}

# Waits until the plug-in reports the parameter given, then checks that no other
# moved since the last step and, when a value is given, that it is the last
# reported.
since=$(wc -l < "$work/jalv.log")
step () {
    local what=$1 id=$2 value=${3:-} reported
    wait_for "reported_since $since | grep -q '^$id='"
    reported=$(reported_since "$since")
    if grep -v -q "^$id=" <<< "$reported"; then
        fail "$what: other parameters moved: $(echo $reported)"
    fi
    if [ -n "$value" ] && ! awk -F= -v want="$value" 'END { exit (($2 - want) ^ 2 > 1e-6) }' <<< "$reported"; then
        fail "$what: $id became $(tail -n 1 <<< "$reported"), expected $value"
    fi
    echo "jalv.gtk3: $what: $(echo $reported)"
    since=$(wc -l < "$work/jalv.log")
}
play_clicks_and_keys
check_manual_button jalv.gtk3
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
