#!/usr/bin/python3
"""What a listener's ear (here a YIN pitch tracker) hears in the baked banks: every bar of every
pitched bank must read as its own note over its first 300 ms, the median of the tracker's
frame pitches within 50 cents of the note the file is named after.

The tracker follows de Cheveigne and Kawahara's YIN (J. Acoust. Soc. Am. 111, 2002): the
difference function, its cumulative-mean normalisation, the first dip under an absolute
threshold, parabolic interpolation. It knows nothing of the note it is asked about: its
search range is fixed for every file. A mallet bar whose strongest partial is not a harmonic
(a glockenspiel's bars ring a partial near 5.3 times the fundamental) reads as another note
when that partial dominates the attack.

usage: check_heard_pitch.py ASSETS_DIR [--all]
       --all also prints every file's reading; exit status 0 when every judged file passes
"""
import os
import sys
import wave

import numpy as np

# The banks' layout (rate, file names) and the WAV reading are the other bank check's.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_banks import RATE, file_name, read  # noqa: E402

# folder, lowest and highest MIDI pitch (the pitch each file sounds), named by number, judged.
# A tubular bell is measured but not judged: it has no partial at its note, which the ear
# hears as the strike tone, the missing fundamental of partials near 2, 3 and 4 times the note
# (the third of them 47 cents flat), where a period tracker finds no one period.
BANKS = [
    ("MarimbaTone/Yarn", 48, 89, False, True),
    ("MarimbaTone/Roll", 48, 89, False, True),
    ("MarimbaTone/Piano", 48, 113, False, True),
    ("XylophoneTone/Rosewood", 67, 108, False, True),
    ("XylophoneTone/Roll", 67, 108, False, True),
    ("VibraphoneTone", 48, 89, True, True),
    ("GlockenspielTone", 60, 101, False, True),
    ("BellTone", 72, 113, False, False),
]

HEARD_SECONDS = 0.3
TOLERANCE_CENTS = 50

# The tracker's fixed search range: 50 Hz (below every bank's lowest note, C3 = 131 Hz) up to
# the piano's F8 (5588 Hz, a period of under 8 samples) and beyond.
MIN_HZ = 50.0
MAX_HZ = 7000.0
WINDOW = 1024        # integration window, frames: two periods of the lowest searched note
HOP = 220            # 5 ms
THRESHOLD = 0.1      # the paper's absolute threshold on the normalised difference


def yin_frame(frame, tau_min, tau_max):
    """Period in frames (fractional) of one analysis frame of WINDOW + tau_max samples."""
    x = frame.astype(np.float64)
    head = x[:WINDOW]
    # d(tau) = sum_j (x_j - x_{j+tau})^2 = E(head) + E(x[tau:tau+W]) - 2 r(tau)
    n = 1 << int(np.ceil(np.log2(len(x) + WINDOW)))
    r = np.fft.irfft(np.conj(np.fft.rfft(head, n)) * np.fft.rfft(x, n), n)[:tau_max + 1]
    squares = np.concatenate(([0.0], np.cumsum(x * x)))
    taus = np.arange(tau_max + 1)
    shifted = squares[taus + WINDOW] - squares[taus]
    d = np.maximum(squares[WINDOW] + shifted - 2.0 * r, 0.0)
    # Cumulative mean normalised difference: d'(0) = 1, d'(tau) = d(tau) / mean(d(1..tau)).
    dn = np.ones_like(d)
    running = np.cumsum(d[1:])
    dn[1:] = d[1:] * taus[1:] / np.where(running > 0, running, 1.0)
    search = dn[tau_min:tau_max]
    below = np.flatnonzero(search < THRESHOLD)
    if len(below):
        tau = below[0] + tau_min
        while tau + 1 < tau_max and dn[tau + 1] < dn[tau]:
            tau += 1
    else:
        tau = int(np.argmin(search)) + tau_min
    if 1 <= tau < tau_max:
        # On the raw difference: the normalisation bends the dip of a short period.
        a, b, c = d[tau - 1], d[tau], d[tau + 1]
        denom = a - 2.0 * b + c
        if denom > 0:
            return tau + 0.5 * (a - c) / denom
    return float(tau)


def heard_hz(x, seconds=HEARD_SECONDS):
    """Median YIN pitch of the analysis frames that lie inside the first `seconds`."""
    tau_min = int(RATE / MAX_HZ)
    tau_max = int(np.ceil(RATE / MIN_HZ))
    span = WINDOW + tau_max + 1
    end = min(len(x), int(seconds * RATE))
    pitches = [RATE / yin_frame(x[start:start + span], tau_min, tau_max)
               for start in range(0, end - span + 1, HOP)]
    return float(np.median(pitches)) if pitches else 0.0


def note_hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def self_check():
    """The tracker on hand-made tones whose pitch is known: a pure tone, a tone whose second
    harmonic is stronger than its fundamental (YIN must not jump an octave), and a tone with a
    loud inharmonic partial at 5.3 times the fundamental (the glockenspiel's trouble), which
    must read as that partial, not as the fundamental."""
    t = np.arange(int(0.3 * RATE)) / RATE
    failures = []

    def expect(name, x, hz):
        got = heard_hz(x)
        cents = 1200 * np.log2(got / hz) if got > 0 else float("inf")
        if abs(cents) >= 5:
            failures.append("tracker self-check %s: %.1f Hz, expected %.1f Hz" % (name, got, hz))

    expect("pure 261.6 Hz", np.sin(2 * np.pi * 261.63 * t), 261.63)
    expect("pure 5588 Hz", np.sin(2 * np.pi * 5587.65 * t), 5587.65)
    harmonic = 0.4 * np.sin(2 * np.pi * 196 * t) + np.sin(2 * np.pi * 392 * t + 1) + \
        0.3 * np.sin(2 * np.pi * 588 * t + 2)
    expect("strong second harmonic", harmonic, 196.0)
    inharmonic = 0.1 * np.sin(2 * np.pi * 523.25 * t) + np.sin(2 * np.pi * 523.25 * 5.3 * t)
    expect("loud partial at 5.3x", inharmonic, 523.25 * 5.3)
    return failures


def main(assets, show_all):
    failures = self_check()
    for folder, first, last, by_number, judged in BANKS:
        wrong = []
        for midi in range(first, last + 1):
            path = os.path.join(assets, folder, file_name(midi, by_number))
            try:
                x = read(path)
            except (OSError, ValueError, wave.Error) as e:
                failures.append("%s: %s" % (path, e))
                continue
            hz = heard_hz(x)
            cents = 1200 * np.log2(hz / note_hz(midi)) if hz > 0 else float("inf")
            line = "%s/%s: heard %.1f Hz, %+.0f cents from %.1f Hz" % (
                folder, file_name(midi, by_number), hz, cents, note_hz(midi))
            if abs(cents) > TOLERANCE_CENTS:
                wrong.append(line)
            elif show_all:
                print("ok   " + line)
        print("%-24s %2d of %d bars heard as another note%s" %
              (folder, len(wrong), last - first + 1, "" if judged else " (not judged)"))
        if judged:
            failures += wrong
        elif show_all:
            for line in wrong:
                print("off  " + line)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--all"]
    if len(args) != 1:
        sys.exit(__doc__)
    sys.exit(main(args[0], "--all" in sys.argv[1:]))
