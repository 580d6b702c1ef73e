#!/usr/bin/env bash
# Runs a command with a /dev/shm of its own: a fresh tmpfs in a mount namespace of
# its own, gone when the command's last process ends.
#
# JACK keeps its servers' sockets there, and libjack its metadata database
# (/dev/shm/jack_db-<uid>), which every JACK client of the user opens first, under a
# process-shared lock with no time-out and no recovery: a client killed while it
# holds the lock, anywhere on the machine, blocks every later client of that user
# for ever. Inside, only the command's own processes can leave it such a lock.
#
# Root gets the namespace directly, another user inside a user namespace of its
# own. Where neither is allowed (a container without the capability, a chroot), the
# command runs on the machine's /dev/shm after a warning.
#
# The command finds KESTRUNE_PRIVATE_SHM set: 1 with a /dev/shm of its own, 0 on the
# machine's. A script that starts itself again through this one (Tools/jack-clients.sh)
# does so only while it is unset, or it would start itself for ever where no
# namespace can be made.
#
# Usage: Tools/private-shm.sh COMMAND [ARGUMENT...]
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
    namespace=(unshare --mount --propagation private)
else
    namespace=(unshare --user --map-root-user --mount --propagation private)
fi

if ! "${namespace[@]}" true 2> /dev/null; then
    echo "private-shm: no mount namespace allowed here; running on the machine's /dev/shm" >&2
    export KESTRUNE_PRIVATE_SHM=0
    exec "$@"
fi

export KESTRUNE_PRIVATE_SHM=1
exec "${namespace[@]}" -- bash -c 'mount -t tmpfs -o mode=1777 kestrune-shm /dev/shm && exec "$@"' private-shm "$@"
