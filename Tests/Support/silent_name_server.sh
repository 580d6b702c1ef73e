#!/bin/sh
# Runs a command with a name server that never answers, inside the private
# network and mount namespace this script is started in (unshare -mn), so that
# no lookup leaves the machine and the machine's own settings stay untouched.
#
# Usage: unshare -mn silent_name_server.sh COMMAND [ARGUMENT...]
# The command finds in KESTRUNE_SILENT_NAME_SERVER a file that the listener
# creates once a query has reached it. Exits 77 when the namespace cannot be
# set up, else with the command's status.

ip link set lo up || exit 77

folder=$(mktemp -d) || exit 77
printf 'nameserver 127.0.0.1\noptions timeout:5 attempts:2\n' > "$folder/resolv.conf"
mount --bind "$folder/resolv.conf" /etc/resolv.conf || exit 77

# Reads queries and answers none; gone after two minutes at the latest.
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
open(sys.argv[1] + "/listening", "w").close()
s.settimeout(1.0)
end = time.monotonic() + 120
while time.monotonic() < end:
    try:
        s.recv(4096)
        open(sys.argv[1] + "/asked", "w").close()
    except socket.timeout:
        pass
' "$folder" &
listener=$!

for _ in $(seq 100); do
    [ -e "$folder/listening" ] && break
    sleep 0.05
done
[ -e "$folder/listening" ] || { kill "$listener"; exit 77; }

KESTRUNE_SILENT_NAME_SERVER="$folder/asked" "$@"
status=$?
kill "$listener"
rm -rf "$folder"
exit "$status"
