#!/usr/bin/python3
"""A stand-in for the maker's version service, for the update-check tests.

Usage: version_server.py CONTROL_FOLDER

Listens on 127.0.0.1 (a free port, written to CONTROL_FOLDER/port once it
listens) and, for every request, reads CONTROL_FOLDER/answer.json:
    {"status": 200, "body": "...", "stall": false, "trickle": false, "cut": false}
With "stall" it accepts the request and never answers; with "trickle" it sends
the headers, then the body a few bytes at a time, without end; with "cut" it
announces the whole body, sends its first half and closes the connection. Every connection adds a
line to CONTROL_FOLDER/requests.log: the request line ("GET /api/versions
HTTP/1.1"), or "TLS" when the client opened with a TLS handshake.

It stops by itself when the process that started it goes, or after two minutes.
"""

import http.server
import json
import os
import socket
import sys
import threading
import time

LIFETIME_SECONDS = 120
STALL_SECONDS = 60

control = sys.argv[1]
parent = os.getppid()
stopping = threading.Event()


def record(line):
    with open(os.path.join(control, "requests.log"), "a") as log:
        log.write(line + "\n")


def settings():
    try:
        with open(os.path.join(control, "answer.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {"status": 200, "body": ""}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle(self):
        first = self.connection.recv(3, socket.MSG_PEEK)
        if first.startswith(b"\x16\x03"):
            record("TLS")
            return
        super().handle()

    def do_GET(self):
        record(self.requestline)
        wanted = settings()

        if wanted.get("stall"):
            stopping.wait(STALL_SECONDS)
            return

        body = wanted.get("body", "").encode("utf-8")

        if wanted.get("trickle"):
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            self.wfile.write(b"[")
            while not stopping.wait(0.1):
                self.wfile.write(b" " * 50)
                self.wfile.flush()
            return

        self.send_response(int(wanted.get("status", 200)))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()

        if wanted.get("cut"):
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            time.sleep(0.3)
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return

        self.wfile.write(body)

    def log_message(self, *args):
        pass


def watch_parent(server):
    started = time.monotonic()
    while os.getppid() == parent and time.monotonic() - started < LIFETIME_SECONDS:
        time.sleep(0.2)
    stopping.set()
    os._exit(0)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=watch_parent, args=(server,), daemon=True).start()

port_file = os.path.join(control, "port")
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".tmp", port_file)

server.serve_forever()
