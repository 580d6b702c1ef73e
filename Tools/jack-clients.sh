# Sourced, before anything else, by the scripts that run the product on a JACK
# server (Tools/jalv-smoke.sh, Tools/standalone-jack-run.sh, Tools/desktop-check.sh).
#
# The script starts again with a /dev/shm of its own (Tools/private-shm.sh), so no
# JACK client elsewhere on the machine can leave it a stuck lock; where none can be
# made, it runs once, on the machine's /dev/shm. The JACK clients it starts run
# through jack_bounded, so one that hangs anyway ends the run with a reason instead
# of holding it for ever.

if [ -z "${KESTRUNE_PRIVATE_SHM:-}" ]; then
    exec bash "$(dirname "${BASH_SOURCE[0]}")/private-shm.sh" bash "$(realpath "$0")" "$@"
fi

# Far more than any JACK client here needs to connect, on a loaded machine too.
jack_client_seconds=20

# Runs a JACK client program for at most jack_client_seconds more than the
# seconds given first; gives status 124 when it had to be ended.
jack_bounded () {
    local seconds=$1; shift
    timeout $((seconds + jack_client_seconds)) "$@"
}

# Prints why JACK clients get no answer, when that is so; nothing otherwise.
jack_hang_reason () {
    local status=0
    timeout 5 jack_lsp > /dev/null 2>&1 || status=$?

    if [ "$status" -eq 124 ]; then
        echo "JACK clients hang here: one killed while it held libjack's metadata lock" \
             "(/dev/shm/jack_db-$(id -u)) blocks every later one"
    fi
}

# Ends a process this script started: politely, and for sure after five seconds
# (a JACK server stuck on that lock does not end on SIGTERM).
end_process () {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2> /dev/null || return 0
    ( sleep 5; kill -9 "$pid" 2> /dev/null ) &
    local killer=$!
    wait "$pid" 2> /dev/null || true
    kill "$killer" 2> /dev/null || true
}

# Waits until the command line given succeeds, for at most 30 seconds; the script's
# own fail says what it waited for.
wait_for () {
    local deadline=$((SECONDS + 30))
    until eval "$1" > /dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for: $1"
        sleep 0.1
    done
}

# Starts a virtual X display of its own for the script's programs (xvfb_pid) and
# points DISPLAY at it; its log goes into the folder given.
start_display () {
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> "$1/display" > "$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for "[ -s '$1/display' ]"
    export DISPLAY=":$(cat "$1/display")"
}
