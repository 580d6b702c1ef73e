#!/usr/bin/python3
"""Prints the parameters that the standalone application saved in its settings
file as it quit, one "id=value" a line.

The file keeps the processor's state under "filterState" in JUCE's own base-64
text ("<byte count>." then 6-bit groups, least significant bits first, from the
alphabet below); the state is JUCE's binary XML: an 8-byte header, then the text.

Usage: saved-parameters.py SETTINGS_FILE"""
import sys
import xml.etree.ElementTree as ElementTree

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode(text):
    count, groups = text.split(".", 1)
    bits = 0
    for i, c in enumerate(groups):
        bits |= ALPHABET.index(c) << (6 * i)
    return bits.to_bytes((6 * len(groups) + 7) // 8, "little")[:int(count)]


def main():
    settings = ElementTree.parse(sys.argv[1]).getroot()
    value = next(v.get("val") for v in settings.iter("VALUE") if v.get("name") == "filterState")
    state = ElementTree.fromstring(decode(value)[8:].rstrip(b"\0"))
    for parameter in state.iter("PARAM"):
        print("%s=%s" % (parameter.get("id"), parameter.get("value")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
