#!/usr/bin/python3
"""Second opinion on the baked sample banks, written apart from the C++ checks (own names,
own WAV reading through the wave module, numpy's FFT): every file is there, mono 16-bit
44.1 kHz, the bars' fundamentals lie within 25 cents of their names, and the first 200 ms of
each sample lie within 3 dB of its bank's median.

usage: check_banks.py ASSETS_DIR      exit status 0 when every check holds
"""
import os
import sys
import wave

import numpy as np

RATE = 44100
LETTERS = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]

# folder, lowest and highest MIDI pitch, named by number, roll, fundamental checked
BANKS = [
    ("MarimbaTone/Yarn", 48, 89, False, False, True),
    ("MarimbaTone/Roll", 48, 89, False, True, True),
    ("MarimbaTone/Piano", 48, 113, False, False, False),
    ("XylophoneTone/Rosewood", 67, 108, False, False, True),
    ("XylophoneTone/Roll", 67, 108, False, True, True),
    ("VibraphoneTone", 48, 89, True, False, True),
    ("GlockenspielTone", 60, 101, False, False, True),
    ("BellTone", 72, 113, False, False, False),
]


def file_name(midi, by_number):
    if by_number:
        return "%d.wav" % midi
    letter = LETTERS[midi % 12]
    return "%s%d%s.wav" % (letter[0], midi // 12 - 1, letter[1:])


def read(path):
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, RATE):
            raise ValueError("%s: %d channels, %d bytes, %d Hz" %
                             (path, w.getnchannels(), w.getsampwidth(), w.getframerate()))
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2") / 32768.0


def fundamental(x, start, length, floor_db=-30, roll=False):
    """Lowest partial within floor_db of the strongest, then the strongest line within a
    semitone above it; a strike's line refined by a parabola through the log spectrum, a
    roll's hump of lines (its strokes fall at uneven times) by its centre of power."""
    seg = x[int(start * RATE):int((start + length) * RATE)]
    n = 1 << 18
    spec = np.abs(np.fft.rfft(seg * np.blackman(len(seg)), n))
    hz = np.fft.rfftfreq(n, 1.0 / RATE)
    spec[(hz < 100) | (hz > 10000)] = 0
    peaks = np.flatnonzero((spec[1:-1] > spec[:-2]) & (spec[1:-1] >= spec[2:])) + 1
    peaks = peaks[spec[peaks] > spec.max() * 10 ** (floor_db / 20)]
    lowest = peaks[0]
    near = peaks[(peaks >= lowest) & (peaks <= lowest * 2 ** (1 / 12))]
    k = near[np.argmax(spec[near])]
    if roll:
        band = (hz >= hz[k] * 2 ** (-0.5 / 12)) & (hz <= hz[k] * 2 ** (0.5 / 12))
        return np.sum(hz[band] * spec[band] ** 2) / np.sum(spec[band] ** 2)
    a, b, c = np.log(spec[k - 1:k + 2])
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * RATE / n


def main(assets):
    failures = []
    for folder, first, last, by_number, roll, pitched in BANKS:
        levels, errors = [], []
        for midi in range(first, last + 1):
            path = os.path.join(assets, folder, file_name(midi, by_number))
            if not os.path.exists(path):
                failures.append("missing " + path)
                continue
            try:
                x = read(path)
            except ValueError as e:
                failures.append(str(e))
                continue
            levels.append((20 * np.log10(np.sqrt(np.mean(x[:RATE // 5] ** 2))), path))
            if pitched:
                f = fundamental(x, 0.03, 2.5, -20, True) if roll else fundamental(x, 0.03, 0.4)
                cents = 1200 * np.log2(f / (440 * 2 ** ((midi - 69) / 12)))
                errors.append(abs(cents))
                if abs(cents) >= 25:
                    failures.append("%s: %.1f Hz is %+.1f cents off" % (path, f, cents))
        if levels:
            median = np.median([l for l, _ in levels])
            for level, path in levels:
                if abs(level - median) >= 3:
                    failures.append("%s: %.2f dB against the median %.2f" % (path, level, median))
            print("%-24s %3d files, loudness %.2f..%.2f dB%s" %
                  (folder, len(levels), min(l for l, _ in levels), max(l for l, _ in levels),
                   ", worst pitch error %.2f cents" % max(errors) if errors else ""))
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
