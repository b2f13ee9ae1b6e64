#!/usr/bin/python3
"""Compares `inspect` with an independent reader, Debian's python3-mido, note for note.

mido parses the files; this script pairs the notes by Tonvale's rule (a note-off ends the
earliest sounding note of its pitch and channel, a note left sounding ends at its track's end),
merges the tracks, builds the tempo map with exact fractions and rounds microseconds to nearest.
Compared: the header line, the tempo at tick 0 and every note's ticks, number, channel and start
in microseconds.

Files compared: random files written here from a fixed seed (formats 0, 1 and 2, running status,
also across meta events, velocity-0 note-offs, overlapping notes of one pitch, tempo changes in
any track, system exclusive and meta events), some of them also written twice over into one file
(two headers, twice the tracks: both readers read the first copy alone), the packaged songs when
--songs names a folder holding them, and any files given on the command line. Files cut short
inside a chunk must be refused by both readers.

usage: compare_with_mido.py --inspect BINARY --work DIR [--songs DIR] [FILE.mid ...]
The binary is run as `BINARY inspect FILE`.
"""

import argparse
import glob
import os
import random
import subprocess
import sys
from fractions import Fraction

import mido


# ---------------------------------------------------------------------------
# Expected output from mido

def expected_lines(path):
    mid = mido.MidiFile(path)
    notes = []  # (start, track, order, length, number, channel)
    tempos = []  # (tick, track, order, tempo)
    offset = 0
    for t, track in enumerate(mid.tracks):
        tick = offset
        sounding = {}  # (channel, number) -> list of indices into notes, in start order
        order = 0
        track_notes = []
        for msg in track:
            tick += msg.time
            order += 1
            if msg.type == 'end_of_track':
                break
            if msg.type == 'set_tempo':
                tempos.append((tick, t, order, msg.tempo))
            elif msg.type == 'note_on' and msg.velocity > 0:
                note = [tick, t, order, None, msg.note, msg.channel]
                track_notes.append(note)
                sounding.setdefault((msg.channel, msg.note), []).append(note)
            elif msg.type in ('note_off', 'note_on'):
                queue = sounding.get((msg.channel, msg.note))
                if queue:
                    note = queue.pop(0)
                    note[3] = tick - note[0]
        for note in track_notes:
            if note[3] is None:
                note[3] = tick - note[0]
        notes.extend(track_notes)
        if mid.type == 2:
            offset = tick
    notes.sort(key=lambda n: (n[0], n[1], n[2]))

    ppq = mid.ticks_per_beat
    tempos.sort(key=lambda x: (x[0], x[1], x[2]))
    changes = {}
    for tick, _, _, tempo in tempos:
        changes[tick] = tempo  # the last one at a tick wins
    if 0 not in changes:
        changes[0] = 500000
    points = sorted(changes.items())
    starts = [Fraction(0)]
    for (t0, q0), (t1, _) in zip(points, points[1:]):
        starts.append(starts[-1] + Fraction((t1 - t0) * q0, ppq))

    def micros(tick):
        i = max(k for k in range(len(points)) if points[k][0] <= tick)
        exact = starts[i] + Fraction((tick - points[i][0]) * points[i][1], ppq)
        return int((exact + Fraction(1, 2)) // 1)  # halves up

    lines = ['format %d tracks %d division %d' % (mid.type, len(mid.tracks), ppq),
             'tempo %.6f' % (60000000.0 / changes[0])]
    for start, _, _, length, number, channel in notes:
        lines.append('note %d %d %d %d %d' % (start, length, number, channel, micros(start)))
    return lines


# ---------------------------------------------------------------------------
# Random files, written byte by byte so that running status and odd orders are ours to choose

def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    return bytes(reversed(out))


def random_track(rng, with_notes, channels):
    data = bytearray()
    status = None
    sounding = []
    for _ in range(rng.randint(0, 120)):
        delta = rng.choice([0, 0, 0, 1, 5, 60, 120, 240, 480, 1000, 20000])
        kind = rng.random()
        if kind < 0.08:
            tempo = rng.randint(200000, 1500000)
            data += vlq(delta) + bytes([0xFF, 0x51, 0x03]) + tempo.to_bytes(3, 'big')
            continue  # running status goes on across meta events
        if kind < 0.12:
            text = bytes(rng.randint(0, 255) for _ in range(rng.randint(0, 200)))
            data += vlq(delta) + bytes([0xFF, 0x01]) + vlq(len(text)) + text
            continue
        if kind < 0.14:
            body = bytes(rng.randint(0, 127) for _ in range(rng.randint(0, 20))) + b'\xF7'
            data += vlq(delta) + b'\xF0' + vlq(len(body)) + body
            status = None  # mido does not keep running status across system exclusive
            continue
        if not with_notes:
            data += vlq(delta) + bytes([0xFF, 0x06, 0x01, 0x41])
            continue
        channel = rng.choice(channels)
        if sounding and rng.random() < 0.45:
            key_channel, key = sounding.pop(rng.randrange(len(sounding)))
            if rng.random() < 0.5:
                event = bytes([0x80 | key_channel, key, rng.randint(0, 127)])
            else:
                event = bytes([0x90 | key_channel, key, 0])
        elif rng.random() < 0.1:
            event = bytes([0xC0 | channel, rng.randint(0, 127)])
        elif rng.random() < 0.1:
            event = bytes([0xB0 | channel, rng.randint(0, 127), rng.randint(0, 127)])
        else:
            key = rng.choice([48, 60, 60, 64, 67, 72, rng.randint(0, 127)])  # repeats overlap
            event = bytes([0x90 | channel, key, rng.randint(1, 127)])
            sounding.append((channel, key))
        data += vlq(delta)
        if event[0] == status:
            data += event[1:]
        else:
            data += event
            status = event[0]
    # Some notes stay sounding to the track's end; the end-of-track event may be late.
    data += vlq(rng.choice([0, 0, 480])) + b'\xFF\x2F\x00'
    return bytes(data)


def random_file(rng):
    fmt = rng.choice([0, 1, 1, 2])
    count = 1 if fmt == 0 else rng.randint(1, 6)
    ppq = rng.choice([24, 96, 120, 192, 384, 480, 960, 1000, 7])
    tracks = [random_track(rng, fmt != 1 or i > 0 or rng.random() < 0.5, [0, 1, 2, 9, 15])
              for i in range(count)]
    out = b'MThd' + (6).to_bytes(4, 'big') + bytes([0, fmt]) + count.to_bytes(2, 'big') + \
        ppq.to_bytes(2, 'big')
    for t in tracks:
        out += b'MTrk' + len(t).to_bytes(4, 'big') + t
    return out, 14 + 8 + len(tracks[0])  # the file, the end of the first track chunk


# ---------------------------------------------------------------------------

def run_inspect(binary, path):
    done = subprocess.run([binary, 'inspect', path], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.splitlines(), done.stderr


def compare(binary, path):
    code, ours, err = run_inspect(binary, path)
    if code != 0:
        return 'inspect failed: %s' % err.strip()
    theirs = expected_lines(path)
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if a != b:
            return 'line %d: inspect says %r, mido %r' % (i + 1, a, b)
    if len(ours) != len(theirs):
        return 'inspect printed %d lines, mido %d' % (len(ours), len(theirs))
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--inspect', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--songs')
    parser.add_argument('--count', type=int, default=200)
    parser.add_argument('files', nargs='*')
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    rng = random.Random(20240315)
    files = []
    truncated = []
    for i in range(args.count):
        data, first_track_end = random_file(rng)
        path = os.path.join(args.work, 'random-%03d.mid' % i)
        with open(path, 'wb') as f:
            f.write(data)
        files.append(path)
        if i % 10 == 5:
            # Two whole copies of one file, header and all: only the first copy is the song.
            doubled_path = os.path.join(args.work, 'doubled-%03d.mid' % i)
            with open(doubled_path, 'wb') as f:
                f.write(data + data)
            files.append(doubled_path)
        if i % 10 == 0 and first_track_end > 23:
            cut = rng.randint(23, first_track_end - 1)  # inside the first track's data
            cut_path = os.path.join(args.work, 'cut-%03d.mid' % i)
            with open(cut_path, 'wb') as f:
                f.write(data[:cut])
            truncated.append(cut_path)

    songs = []
    if args.songs and os.path.isdir(args.songs):
        songs = sorted(glob.glob(os.path.join(args.songs, '*.mid')))
    files += songs + args.files

    failures = []
    for path in files:
        problem = compare(args.inspect, path)
        if problem:
            failures.append('%s: %s' % (path, problem))
    for path in truncated:
        code, _, err = run_inspect(args.inspect, path)
        try:
            mido.MidiFile(path)
            mido_refused = False
        except (EOFError, OSError, ValueError):
            mido_refused = True
        if code != 1 or not err or not mido_refused:
            failures.append('%s: cut short; inspect exit %d, mido refused: %s' %
                            (path, code, mido_refused))

    for line in failures:
        print(line)
    print('compared %d files (%d packaged songs), %d cut short: %d differ' %
          (len(files), len(songs), len(truncated), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
