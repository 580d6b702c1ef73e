#!/usr/bin/env bash
# Checks that Tools/private-shm.sh runs its command exactly once, and so does a
# script that sources Tools/jack-clients.sh (which starts itself again through it):
# with a /dev/shm of its own where a mount namespace can be made, and on the
# machine's /dev/shm where none can, as in a container or a chroot. The program
# given refuses namespaces to everything it starts (Tests/Support/WithoutNamespaces.cpp).
#
# Usage: Tools/private-shm-check.sh WITHOUT_NAMESPACES
set -euo pipefail

export KESTRUNE_TOOLS
KESTRUNE_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
without_namespaces=$1
unset KESTRUNE_PRIVATE_SHM

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only proves that nothing runs for ever: a single run takes well under a second.
bound=60

cat > "$work/jack client.sh" <<'SCRIPT'
source "$KESTRUNE_TOOLS/jack-clients.sh"
echo "ran: KESTRUNE_PRIVATE_SHM=$KESTRUNE_PRIVATE_SHM, /dev/shm on $(stat -L -c %d /dev/shm)"
SCRIPT

machine_shm=$(stat -L -c %d /dev/shm)
failures=0

# check WHAT NAMESPACES(own|machine) COMMAND...: the command prints "ran: ..." once,
# within the bound, with the mark and the /dev/shm that NAMESPACES says.
check () {
    local what=$1 where=$2; shift 2
    local status=0
    timeout "$bound" "$@" > "$work/out" 2> "$work/err" || status=$?

    local runs warnings
    runs=$(grep -c '^ran: ' "$work/out" || true)
    warnings=$(grep -c '^private-shm: ' "$work/err" || true)

    local expected_mark=0 expected_warnings=1 shm_ok=true
    if [ "$where" = own ]; then
        expected_mark=1
        expected_warnings=0
        grep -q "/dev/shm on $machine_shm\$" "$work/out" && shm_ok=false
    else
        grep -q "/dev/shm on $machine_shm\$" "$work/out" || shm_ok=false
    fi

    if [ "$status" -ne 0 ] || [ "$runs" -ne 1 ] || [ "$warnings" -ne "$expected_warnings" ] \
       || ! grep -q "^ran: KESTRUNE_PRIVATE_SHM=$expected_mark," "$work/out" || ! $shm_ok; then
        echo "FAILED: $what: status $status (124: still running after $bound s), ran $runs times," \
             "$warnings warnings; expected one run on the $where /dev/shm"
        head -n 5 "$work/out" "$work/err"
        failures=$((failures + 1))
    else
        echo "passed: $what"
    fi
}

direct=(bash "$KESTRUNE_TOOLS/private-shm.sh" bash "$work/jack client.sh")
sourcing=(bash "$work/jack client.sh")

check "private-shm.sh where no namespace can be made" machine "$without_namespaces" "${direct[@]}"
check "a script sourcing jack-clients.sh where no namespace can be made" machine "$without_namespaces" "${sourcing[@]}"

if { [ "$(id -u)" -eq 0 ] && unshare --mount true; } 2> /dev/null \
   || { [ "$(id -u)" -ne 0 ] && unshare --user --map-root-user --mount true; } 2> /dev/null; then
    check "private-shm.sh" own "${direct[@]}"
    check "a script sourcing jack-clients.sh" own "${sourcing[@]}"
else
    echo "NOT RUN: the cases with a /dev/shm of its own: no mount namespace can be made here"
fi

[ "$failures" -eq 0 ]
