#!/usr/bin/python3
"""Stands in for a window manager in tests: waits until the process with the
given id maps a window with the given title, then optionally sends it
WM_DELETE_WINDOW, as a window manager's close button does, and waits until the
window is gone.

Usage: window_manager.py wait|close PID TITLE [TIMEOUT_SECONDS]"""
import sys
import time

from Xlib import X, Xatom, display, protocol


def name_of(window):
    # JUCE writes WM_NAME as UTF8_STRING, which get_wm_name() does not read.
    prop = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
    if prop is None:
        return None
    value = prop.value
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else value


def pid_of(window, d):
    prop = window.get_full_property(d.intern_atom("_NET_WM_PID"), Xatom.CARDINAL)
    return prop.value[0] if prop is not None and len(prop.value) > 0 else None


def find(root, d, pid, title):
    # Windows of other processes come and go meanwhile: one that vanishes while
    # it is looked at is simply not ours.
    try:
        children = root.query_tree().children
    except Exception:
        return None
    for child in children:
        try:
            if (name_of(child) == title and pid_of(child, d) == pid
                    and child.get_attributes().map_state == X.IsViewable):
                return child
        except Exception:
            continue
        found = find(child, d, pid, title)
        if found is not None:
            return found
    return None


def main():
    action, pid, title = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    timeout = float(sys.argv[4]) if len(sys.argv) > 4 else 20.0
    d = display.Display()
    deadline = time.time() + timeout
    window = None
    while window is None:
        window = find(d.screen().root, d, pid, title)
        if window is None:
            if time.time() > deadline:
                print("process %d shows no window titled %r" % (pid, title))
                return 1
            time.sleep(0.05)
    if action == "close":
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        d.flush()
        # JUCE waits on the X connection and can leave an event that Xlib read
        # while waiting for a reply (its first paint) unhandled until more traffic
        # comes; a desktop makes plenty, here a harmless property change does.
        wake = d.intern_atom("_KESTRUNE_WAKE")
        count = 0
        while find(d.screen().root, d, pid, title) is not None:
            if time.time() > deadline:
                print("process %d kept its window after the close request" % pid)
                return 1
            count += 1
            try:
                window.change_property(wake, Xatom.CARDINAL, 32, [count])
                d.flush()
            except Exception:
                pass
            time.sleep(0.2)
    return 0


sys.exit(main())
