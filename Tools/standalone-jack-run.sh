#!/usr/bin/env bash
# Runs the built standalone application on a JACK server with the dummy driver, on
# a virtual display and with a throw-away home, while a tone plays into its
# inputs. Records its outputs before and after the server's buffer size grows and
# checks that it plays the demo loop, resampled to the server's rate, through the
# plug-in: left equals right, the signal repeats with the resampled loop's
# period, and the tone never reaches the output.
set -euo pipefail
source "$(dirname "$0")/jack-clients.sh"
cd "$(dirname "$0")/.."

build=${1:-build}
app=$(realpath "$build/Plugins/Vorle/Standalone/VorleStandalone_artefacts/Release/Vorle")
loop="$build/Modules/kestrune_module/Binary/Audio/Breakbeat 93.wav"
rate=48000
seconds=6

work=$(mktemp -d /tmp/kestrune-standalone-XXXXXX)
server="kestrune-standalone-$$"
jack_pid="" xvfb_pid="" app_pid="" tone_pid=""

cleanup () {
    for pid in "$app_pid" "$tone_pid" "$xvfb_pid" "$jack_pid"; do
        end_process "$pid"
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail () {
    echo "standalone run: $*"
    jack_hang_reason
    for log in app jackd; do
        [ -f "$work/$log.log" ] && { echo "--- $log.log"; tail -n 30 "$work/$log.log"; }
    done
    exit 1
}

export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$server" -d dummy -r "$rate" -p 512 -C 2 -P 2 > "$work/jackd.log" 2>&1 &
jack_pid=$!
wait_for "jack_bounded 0 jack_lsp"

start_display "$work"

# The application keeps its settings under HOME and reads the demo loop from the
# all-users data folder: both in the scratch folder.
export HOME="$work/home" KESTRUNE_COMMON_DATA_DIR="$work/common"
mkdir -p "$HOME" "$KESTRUNE_COMMON_DATA_DIR/Kestrune/Vorle"
cp "$loop" "$KESTRUNE_COMMON_DATA_DIR/Kestrune/Vorle/"

jack_simple_client > "$work/tone.log" 2>&1 &
tone_pid=$!
wait_for "jack_bounded 0 jack_lsp | grep -q '^jack_simple_client:output2'"

"$app" > "$work/app.log" 2>&1 &
app_pid=$!
wait_for "jack_bounded 0 jack_lsp | grep -q '^Vorle:out_2'"
wait_for "jack_bounded 0 jack_lsp | grep -q '^Vorle:in_2'"

jack_bounded 0 jack_connect jack_simple_client:output1 Vorle:in_1 || fail "could not connect the tone"
jack_bounded 0 jack_connect jack_simple_client:output2 Vorle:in_2 || fail "could not connect the tone"

# The loop's length at the server's rate, as the application resamples it.
file_rate=$(soxi -r "$loop")
file_length=$(soxi -s "$loop")

# Checks one recording: left equals right, it is loud, and it repeats with the
# resampled loop's period, which neither a tone on the input nor a gap would.
is_demo_loop () {
    /usr/bin/python3 - "$work/$1.wav" "$file_rate" "$file_length" "$rate" <<'EOF'
import struct, sys, wave

path, file_rate, file_length, rate = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
period = int(file_length / (file_rate / rate))

with wave.open(path) as w:
    assert w.getnchannels() == 2 and w.getsampwidth() == 4, path
    frames = w.getnframes()
    data = struct.unpack("<%di" % (2 * frames), w.readframes(frames))

left = [v / 2147483648.0 for v in data[0::2]]
right = [v / 2147483648.0 for v in data[1::2]]
name = path.rsplit("/", 1)[-1]

# The first blocks after a connection may still be arriving: skip a little.
start = int(0.2 * rate)
compared = len(left) - start - period
assert compared > int(0.3 * rate), "%s: %d frames, too short to hold a period of %d" % (name, len(left), period)

loudest = max(abs(v) for v in left[start:])
assert loudest > 0.05, "%s: silent (peak %f)" % (name, loudest)

stereo_difference = max(abs(l - r) for l, r in zip(left, right))
assert stereo_difference == 0.0, "%s: left and right differ by %g" % (name, stereo_difference)

repeat_difference = max(abs(left[i] - left[i + period]) for i in range(start, start + compared))
assert repeat_difference < 1e-3, "%s: not periodic with %d samples (difference %g)" % (name, period, repeat_difference)

print("%s: %d frames, peak %.3f, left = right, repeats every %d samples (difference %.2g)"
      % (name, len(left), loudest, period, repeat_difference))
EOF
}

# A busy machine can miss the server's deadline (an xrun). Most leave the
# recording whole; one that drops a cycle breaks its period. So a recording that
# is not the demo loop is made again only if the server saw an xrun during it.
record () {
    for _ in 1 2 3 4 5; do
        local xruns
        xruns=$(grep -c XRun "$work/jackd.log" || true)
        jack_bounded "$seconds" jack_rec -f "$work/$1.wav" -d "$seconds" -b 32 Vorle:out_1 Vorle:out_2 > "$work/rec-$1.log" 2>&1 \
            || fail "the recording '$1' failed"
        is_demo_loop "$1" && return 0
        [ "$(grep -c XRun "$work/jackd.log" || true)" -eq "$xruns" ] && fail "the recording '$1' is not the demo loop"
        echo "an xrun broke the recording '$1': recording again"
    done
    fail "an xrun broke every recording '$1': the machine is too busy for real time"
}

record before
jack_bounded 0 jack_bufsize 2048 > /dev/null || fail "could not change the buffer size"
record after

kill -0 "$app_pid" 2>/dev/null || fail "the application ended by itself"

# An orderly quit, as Ctrl+C at the terminal.
kill -INT "$app_pid"
for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the application did not quit on SIGINT"
wait "$app_pid" || fail "the application quit with status $?"
app_pid=""

grep -q "filterState" "$HOME/.Vorle/Vorle.settings" || fail "the plug-in state was not saved on quit"
echo "standalone application played the demo loop through the plug-in on JACK, before and after a buffer-size change"
