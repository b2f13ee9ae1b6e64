"""songc: sources compile to the notes, tempos and layout they describe, as mido reads them back,
and malformed sources fail with the line and column of the fault.

usage: test_songc.py PATH_TO_SONGC
"""

import os
import subprocess
import sys
import tempfile
import unittest

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_stats import Song  # noqa: E402

SONGC = None


def compile_source(source):
    """Compiles `source`; returns (Song read by mido, None) or (None, (status, stderr))."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "t.song")
        out = os.path.join(tmp, "t.mid")
        with open(src, "w", encoding="utf-8") as f:
            f.write(source)
        r = subprocess.run([SONGC, src, out], capture_output=True, text=True)
        if r.returncode != 0:
            return None, (r.returncode, r.stderr, os.path.exists(out), os.listdir(tmp))
        return Song(out), None


def parse_dump(text):
    """The tempo map and notes printed by `songc --dump`."""
    tempos, notes = [], []
    for line in text.splitlines():
        word, *values = line.split()
        if word == "tempo":
            tempos.append(tuple(int(v) for v in values))
        elif word == "note":
            notes.append(tuple(int(v) for v in values))
    return tempos, notes


def notes_of(source):
    song, err = compile_source(source)
    assert err is None, err
    return song.notes


class Notation(unittest.TestCase):
    def test_pitch_names(self):
        names = ["c4", "c#4", "db4", "b#3", "cb4", "a0", "c-1", "g9", "bb3", "F#5", "e##4"]
        expected = [60, 61, 61, 60, 59, 21, 0, 127, 58, 78, 66]
        notes = notes_of("tempo 120\nR: " + " ".join(names) + "\n")
        self.assertEqual([n[2] for n in notes], expected)
        self.assertEqual([n[0] for n in notes], [480 * i for i in range(len(names))])

    def test_durations_chords_rests_and_ties(self):
        src = """tempo 90
time 4/4
R: c4:4 d4:8 e4 f4:8. g4:16 a4:4 | b4:4t c5 d5 r:4 e5:4 |
R: [c4 e4 g4]:2~ [c4 e4 g4]:8 r:8 c5:4 | g4:1~ | g4:2 r:2 |
L: c3:1 | r:1 | [c3 g3]:2. f3:4 | r:1 | r:1 |
"""
        expected = [
            (0, 480, 60, 0), (0, 1920, 48, 1), (480, 240, 62, 0), (720, 240, 64, 0),
            (960, 360, 65, 0), (1320, 120, 67, 0), (1440, 480, 69, 0),
            (1920, 320, 71, 0), (2240, 320, 72, 0), (2560, 320, 74, 0), (3360, 480, 76, 0),
            (3840, 1200, 60, 0), (3840, 1200, 64, 0), (3840, 1200, 67, 0),
            (3840, 1440, 48, 1), (3840, 1440, 55, 1), (5280, 480, 53, 1), (5280, 480, 72, 0),
            (5760, 2880, 67, 0),
        ]
        key = lambda n: (n[0], n[2], n[3])
        self.assertEqual(sorted(notes_of(src), key=key), sorted(expected, key=key))

    def test_repeated_notes_stay_separate(self):
        # At one tick the note-off comes before the note-on, so back-to-back strikes of one bar
        # read as two notes, not one long one.
        notes = notes_of("tempo 120\nR: c4:8 c4 c4:4 [c4 e4]:2\nL: c4:2 c4:2\n")
        right = [n for n in notes if n[3] == 0 and n[2] == 60]
        self.assertEqual([(n[0], n[1]) for n in right], [(0, 240), (240, 240), (480, 480), (960, 960)])

    def test_parts_play_in_the_given_order(self):
        src = """tempo 120
time 2/4
part A
R: c4 d4 |
L: c3:2 |
part B
R: e4:2 |
L: r:2 |
play A B A
"""
        self.assertEqual(notes_of(src), [
            (0, 480, 60, 0), (0, 960, 48, 1), (480, 480, 62, 0), (960, 960, 64, 0),
            (1920, 480, 60, 0), (1920, 960, 48, 1), (2400, 480, 62, 0)])


class FileLayout(unittest.TestCase):
    def test_format_tracks_channels_tempo_and_metre(self):
        src = """title Little Tune
tempo 90
time 3/4
R: c5 d5 e5 | !tempo=60 f5:2. | !tempo=144.5 g5:2. |
L: c3:2. | !tempo=60 f3:2. | g3:2. |
"""
        song, err = compile_source(src)
        self.assertIsNone(err)
        midi = song.midi
        self.assertEqual((midi.type, len(midi.tracks), midi.ticks_per_beat), (1, 3, 480))
        self.assertEqual(midi.tracks[0].name, "Little Tune")
        self.assertEqual(song.tempos, [(0, 666667), (1440, 1000000), (2880, 415225)])
        self.assertEqual(song.time_signatures, [(0, 3, 4)])
        channels = [sorted({m.channel for m in t if m.type.startswith("note")}) for t in midi.tracks]
        self.assertEqual(channels, [[], [0], [1]])
        # Every track ends with its end-of-track event at the song's end.
        for track in midi.tracks:
            self.assertEqual(track[-1].type, "end_of_track")
            self.assertEqual(sum(m.time for m in track), 3 * 1440)

    def test_dump_matches_the_file(self):
        src = "tempo 100\nR: [c4 e4]:8 g4:4. !tempo=120 c5:4~ c5:4\nL: c3:1\n"
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "d.song")
            out = os.path.join(tmp, "d.mid")
            with open(path, "w") as f:
                f.write(src)
            subprocess.run([SONGC, path, out], check=True)
            dump = subprocess.run([SONGC, "--dump", path], capture_output=True, text=True, check=True)
            song = Song(out)
        tempos, notes = parse_dump(dump.stdout)
        self.assertEqual(tempos, [(0, 600000), (960, 500000)])
        self.assertEqual(tempos, song.tempos)
        self.assertEqual(notes, song.notes)
        self.assertIn((960, 960, 72, 0), notes)


class Errors(unittest.TestCase):
    CASES = [
        # (what, source, expected line, expected column, text in the message)
        ("short bar after the pick-up", "tempo 120\nR: c4 | c4 c4 c4 c4 | c4 c4 |\n", 2, 29, "bar check"),
        ("long bar", "tempo 120\ntime 3/4\nR: c4:2. | c4:1 |\n", 3, 17, "bar check"),
        ("not a note", "tempo 120\nR: c4 x4\n", 2, 7, "is not a note"),
        ("no octave", "tempo 120\nR: c#\n", 2, 4, "has no octave"),
        ("pitch too high", "tempo 120\nR: g#9\n", 2, 4, "outside MIDI 0..127"),
        ("bad duration", "tempo 120\nR: c4:3\n", 2, 4, "unknown duration"),
        ("tie to another pitch", "tempo 120\nR: c4~ d4\n", 2, 4, "is not continued"),
        ("tie into a rest", "tempo 120\nR: c4~ r\n", 2, 4, "is not continued"),
        ("tie at the end", "tempo 120\nR: c4 c4~\n", 2, 7, "leads nowhere"),
        ("voices of unequal length", "tempo 120\nR: c4 c4\nL: c3\n", 3, 4, "lasts"),
        ("unknown part", "tempo 120\npart A\nR: c4\nplay A B\n", 4, 8, "unknown part 'B'"),
        ("missing tempo", "R: c4\n", 1, 1, "tempo"),
        ("tempo out of range", "tempo 5\nR: c4\n", 1, 7, "beats per minute"),
        ("open chord", "tempo 120\nR: [c4 e4\n", 2, 4, "chord without ']'"),
        ("unknown statement", "tempo 120\nkey G\n", 2, 1, "unknown statement"),
    ]

    def test_each_fault_is_reported_where_it_is(self):
        for what, src, line, column, text in self.CASES:
            with self.subTest(what):
                song, err = compile_source(src)
                self.assertIsNone(song)
                status, stderr, wrote, left = err
                self.assertEqual(status, 1)
                self.assertIn(f"t.song:{line}:{column}: ", stderr)
                self.assertIn(text, stderr)
                self.assertFalse(wrote)
                self.assertEqual(left, ["t.song"])

    def test_overlapping_copies_of_a_note_are_refused(self):
        # Two voices of one hand sounding the same pitch at once would make the note-offs
        # ambiguous to every reader.
        song, err = compile_source("tempo 120\nR: c4:2 r:2\nR2: r:4 c4:4 r:2\n")
        self.assertIsNone(song)
        self.assertIn("overlaps", err[1])
        # The same pitch in the other hand is fine.
        self.assertEqual(len(notes_of("tempo 120\nR: c4:2\nL: c4:2\n")), 2)


if __name__ == "__main__":
    SONGC = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"])
