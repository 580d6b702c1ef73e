"""Writes the MIDI files the import tests read, with mido as an independent writer.

Usage: write_midi_files.py OUTPUT_FOLDER
"""
import io
import struct
import sys
from pathlib import Path

from mido import Message, MetaMessage, MidiFile, MidiTrack


def track(*messages):
    t = MidiTrack()
    t.extend(messages)
    return t


def save(midi, path):
    midi.save(str(path))


def as_bytes(midi):
    buffer = io.BytesIO()
    midi.save(file=buffer)
    return buffer.getvalue()


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)

    # One track; running status between the note messages; a note-on of velocity 0
    # ends note 62; controllers, programs and meta events are not notes.
    single = MidiFile(type=0, ticks_per_beat=480)
    single.tracks.append(track(
        MetaMessage('set_tempo', tempo=500000, time=0),
        Message('program_change', program=5, time=0),
        Message('control_change', control=7, value=100, time=0),
        Message('note_on', note=60, velocity=100, time=0),
        Message('note_off', note=60, velocity=0, time=480),
        Message('note_on', note=62, velocity=90, time=0),
        Message('note_on', note=62, velocity=0, time=480),
    ))
    save(single, out / 'format0.mid')

    # A conductor track, then two note tracks on channels 1 and 2; track 2 repeats
    # a note-on before its note-off.
    several = MidiFile(type=1, ticks_per_beat=480)
    several.tracks.append(track(
        MetaMessage('set_tempo', tempo=400000, time=0),
        MetaMessage('time_signature', numerator=4, denominator=4, time=0),
    ))
    several.tracks.append(track(
        Message('note_on', channel=0, note=60, velocity=100, time=0),
        Message('note_off', channel=0, note=60, velocity=0, time=240),
        Message('note_on', channel=0, note=64, velocity=100, time=0),
        Message('note_off', channel=0, note=64, velocity=0, time=240),
    ))
    several.tracks.append(track(
        Message('note_on', channel=1, note=67, velocity=80, time=0),
        Message('pitchwheel', channel=1, pitch=1000, time=100),
        Message('note_on', channel=1, note=67, velocity=80, time=380),
        Message('note_off', channel=1, note=67, velocity=0, time=240),
    ))
    save(several, out / 'format1.mid')

    # Two tracks play C4 back to back: the first from beat 1 to 2, the second from 0 to beat 1.
    back_to_back = MidiFile(type=1, ticks_per_beat=480)
    back_to_back.tracks.append(track(
        Message('note_on', note=60, velocity=100, time=480),
        Message('note_off', note=60, velocity=0, time=480),
    ))
    back_to_back.tracks.append(track(
        Message('note_on', note=60, velocity=90, time=0),
        Message('note_off', note=60, velocity=0, time=480),
    ))
    save(back_to_back, out / 'back_to_back.mid')

    # A first track without a single event, then a track with a note.
    notes_only = MidiFile(type=1, ticks_per_beat=480)
    notes_only.tracks.append(track())
    notes_only.tracks.append(track(
        Message('note_on', note=60, velocity=100, time=0),
        Message('note_off', note=60, velocity=0, time=480),
    ))
    data = as_bytes(notes_only)
    first_chunk = data.index(b'MTrk')
    first_length = struct.unpack('>I', data[first_chunk + 4:first_chunk + 8])[0]
    empty_first = data[:first_chunk] + b'MTrk' + struct.pack('>I', 0) + data[first_chunk + 8 + first_length:]
    (out / 'empty_first_track.mid').write_bytes(empty_first)

    # 100 ticks per quarter note: read at 960 the ratio is 9.6 in single precision.
    coarse = MidiFile(type=0, ticks_per_beat=100)
    coarse.tracks.append(track(
        Message('note_on', note=60, velocity=100, time=100),
        Message('note_off', note=60, velocity=0, time=100),
    ))
    save(coarse, out / 'resolution100.mid')

    # 25 frames per second, 40 subframes: a negative division word (0xE728).
    smpte = MidiFile(type=0, ticks_per_beat=-(25 << 8) + 40)
    smpte.tracks.append(track(
        Message('note_on', note=60, velocity=100, time=0),
        Message('note_off', note=60, velocity=0, time=40),
    ))
    save(smpte, out / 'smpte.mid')

    zero = MidiFile(type=0, ticks_per_beat=0)
    zero.tracks.append(track(
        Message('note_on', note=60, velocity=100, time=0),
        Message('note_off', note=60, velocity=0, time=40),
    ))
    save(zero, out / 'zero_resolution.mid')

    (out / 'truncated.mid').write_bytes(as_bytes(single)[:-5])
    (out / 'not_midi.mid').write_bytes(b'RIFF\x00\x00\x00\x04WAVE')


if __name__ == '__main__':
    main(sys.argv[1])
