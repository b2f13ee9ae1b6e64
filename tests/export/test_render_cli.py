#!/usr/bin/python3
"""`tonvale render` as a user runs it: the file it writes for a packaged song, read with Python's
`wave`, holds (start of the song's last note + 3 s) / speed samples, the last note's start taken
from mido's reading of the song; a transposition beyond the song's range (from mido's reading)
is refused with that range; --help and refusals exit 0 and 1, and a refusal leaves no file.

    test_render_cli.py TONVALE SONG.mid
"""

import os
import subprocess
import sys
import tempfile
import wave

import mido
import numpy as np


def last_note_start_us(path):
    song = mido.MidiFile(path)
    now, last = 0.0, 0.0
    for msg in song:  # seconds, every track merged, tempo map applied
        now += msg.time
        if msg.type == "note_on" and msg.velocity > 0:
            last = now
    return int(round(last * 1e6))


def expected_length(path, speed):
    # Samples in a time: microseconds times 44100 in single precision, then divided by a
    # million, truncated; then 3 s more, divided by the speed in single precision, truncated.
    product = np.float32(last_note_start_us(path)) * np.float32(44100)
    last = int(float(product) / 1e6)
    return int(np.float32(last + 132300) / np.float32(speed))


def main():
    tonvale, song = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out.wav")
        r = subprocess.run([tonvale, "render", song, "-o", out, "--instrument", "glockenspiel",
                            "--speed", "1.25", "--transpose", "2"], capture_output=True, text=True)
        if r.returncode != 0:
            failures.append("render failed: %s" % r.stderr)
        else:
            with wave.open(out) as w:
                params = (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getcomptype())
                if params != (1, 2, 44100, "NONE"):
                    failures.append("format %r" % (params,))
                want = expected_length(song, 1.25)
                if w.getnframes() != want:
                    failures.append("%d samples, expected %d" % (w.getnframes(), want))
                frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
                if np.abs(frames).max() < 1000:
                    failures.append("the song is all but silent")
            if r.stderr:
                failures.append("stderr is not a terminal, yet: %r" % r.stderr)

        r = subprocess.run([tonvale, "render", "--help"], capture_output=True, text=True)
        if r.returncode != 0 or "--instrument" not in r.stdout:
            failures.append("--help: %d %r" % (r.returncode, r.stdout[:200]))

        # The transposition's range: the song's notes on the keyboard (48..89) as mido reads
        # them, moved to either end.
        notes = [m.note for m in mido.MidiFile(song) if m.type == "note_on" and m.velocity > 0
                 and 48 <= m.note <= 89]
        low, high = 48 - min(notes), 89 - max(notes)
        refused = os.path.join(work, "refused.wav")
        for t in (low - 1, high + 1):
            r = subprocess.run([tonvale, "render", song, "-o", refused, "--transpose", str(t)],
                               capture_output=True, text=True)
            if r.returncode != 1 or ("it allows %d to %d" % (low, high)) not in r.stderr:
                failures.append("transposition %d: %d %r" % (t, r.returncode, r.stderr))

        r = subprocess.run([tonvale, "render", song, "-o", refused, "--instrument", "kazoo"],
                           capture_output=True, text=True)
        if r.returncode != 1 or "unknown instrument" not in r.stderr:
            failures.append("a bad instrument: %d %r" % (r.returncode, r.stderr))
        if os.listdir(work) != ["out.wav"]:
            failures.append("files left: %r" % os.listdir(work))

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
