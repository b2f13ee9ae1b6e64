"""The nine packaged songs: built from their sources exactly (as mido reads the MIDI files), and
varied and playable as the song tutorial needs them.

usage: test_packaged_songs.py PATH_TO_SONGC SONG_SOURCE_DIR BUILT_SONG_DIR
"""

import collections
import glob
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_stats import Song  # noqa: E402
from test_songc import parse_dump  # noqa: E402

SONGC = SOURCES = BUILT = None
LOWEST, HIGHEST = 48, 89  # the keyboard's bars
ROLL_FRACTION = 7 / 16    # a note at least this long (of a whole note) is played as a roll


def source_of(number):
    found = glob.glob(os.path.join(SOURCES, f"{number}-*.song"))
    assert len(found) == 1, f"song {number}: sources {found}"
    return found[0]


class PackagedSongs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.songs = {}
        for n in range(1, 10):
            path = os.path.join(BUILT, f"{n}.mid")
            if os.path.exists(path):
                cls.songs[n] = Song(path)

    def each(self):
        """(number, song) for the nine songs; each test checks every song in a sub-test."""
        missing = [n for n in range(1, 10) if n not in self.songs]
        self.assertFalse(missing, f"Song/N.mid missing for N in {missing}")
        return sorted(self.songs.items())

    def test_files_hold_exactly_what_their_sources_say(self):
        for n, song in self.each():
            with self.subTest(song=n):
                dump = subprocess.run([SONGC, "--dump", source_of(n)], capture_output=True,
                                      text=True, check=True).stdout
                tempos, notes = parse_dump(dump)
                self.assertEqual(song.tempos, tempos)
                self.assertEqual(song.notes, notes)
                self.assertEqual(song.midi.type, 1)

    def test_hands_are_on_channels_0_and_1(self):
        for n, song in self.each():
            with self.subTest(song=n):
                channels = collections.Counter(ch for _, _, _, ch in song.notes)
                self.assertEqual(set(channels), {0, 1})

    def test_every_note_is_on_the_keyboard(self):
        for n, song in self.each():
            with self.subTest(song=n):
                pitches = [p for _, _, p, _ in song.notes]
                self.assertGreaterEqual(min(pitches), LOWEST)
                self.assertLessEqual(max(pitches), HIGHEST)

    def test_length_between_one_and_three_minutes(self):
        for n, song in self.each():
            with self.subTest(song=n):
                self.assertGreaterEqual(song.length_seconds(), 60)
                self.assertLessEqual(song.length_seconds(), 180)

    def test_tempos_between_60_and_160(self):
        for n, song in self.each():
            with self.subTest(song=n):
                self.assertTrue(song.tempos and song.tempos[0][0] == 0)
                for bpm in song.bpms():
                    self.assertGreaterEqual(round(bpm, 3), 60)
                    self.assertLessEqual(round(bpm, 3), 160)

    def test_each_song_has_chords_and_rolls(self):
        for n, song in self.each():
            with self.subTest(song=n):
                together = collections.Counter((s, ch) for s, _, _, ch in song.notes)
                self.assertTrue(any(c >= 2 for c in together.values()), "no chord in either hand")
                long_notes = [x for x in song.notes if x[1] >= ROLL_FRACTION * 4 * song.ppq]
                self.assertTrue(long_notes, "no note long enough to roll")

    def test_playable_by_two_hands(self):
        # Notes one hand strikes together stay within an octave and at most four bars, and
        # neither hand has to strike more than eight times a second.
        for n, song in self.each():
            with self.subTest(song=n):
                together = collections.defaultdict(list)
                for start, _, pitch, ch in song.notes:
                    together[(start, ch)].append(pitch)
                for (start, ch), pitches in together.items():
                    self.assertLessEqual(max(pitches) - min(pitches), 12, f"tick {start} hand {ch}")
                    self.assertLessEqual(len(pitches), 4, f"tick {start} hand {ch}")
                for ch in (0, 1):
                    onsets = sorted({song.seconds_at(s) for s, c in together if c == ch})
                    gaps = [b - a for a, b in zip(onsets, onsets[1:])]
                    self.assertGreaterEqual(min(gaps), 0.125 - 1e-9, f"hand {ch}")

    def test_together_they_span_the_keyboard_and_the_tempo_range(self):
        self.assertEqual(len(self.songs), 9)
        pitches = [p for s in self.songs.values() for _, _, p, _ in s.notes]
        self.assertEqual((min(pitches), max(pitches)), (LOWEST, HIGHEST))
        bpms = [round(b, 3) for s in self.songs.values() for b in s.bpms()]
        self.assertEqual((min(bpms), max(bpms)), (60, 160))
        self.assertTrue(any(len(s.tempos) > 1 for s in self.songs.values()), "no tempo change")
        # Both hands reach both halves of the keyboard somewhere.
        for ch in (0, 1):
            hand = [p for s in self.songs.values() for _, _, p, c in s.notes if c == ch]
            self.assertLess(min(hand), 60)
            self.assertGreater(max(hand), 72)

    def test_titles_for_the_song_menu(self):
        with open(os.path.join(SOURCES, "titles.json"), encoding="utf-8") as f:
            titles = json.load(f)
        self.assertEqual(len(titles), 9)
        self.assertNotIn(" - ", titles[0])
        self.assertNotIn("\n", titles[0])
        for i, entry in enumerate(titles[1:8], start=2):
            with self.subTest(entry=i):
                title, performer = entry.split(" - ")
                self.assertTrue(title and performer and "\n" not in entry)
        title9, performer9 = titles[8].split("\n- ")
        self.assertTrue(title9 and performer9 and " - " not in titles[8])
        # Each title is the name the MIDI file itself carries.
        names = [titles[0]] + [t.split(" - ")[0] for t in titles[1:8]] + [title9]
        for n, song in self.each():
            with self.subTest(song=n):
                # Track names are bytes; mido reads them as Latin-1, songc writes UTF-8.
                name = song.midi.tracks[0].name.encode("latin-1").decode("utf-8")
                self.assertEqual(name, names[n - 1])
        # The built assets carry the same titles.
        with open(os.path.join(BUILT, "titles.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f), titles)


if __name__ == "__main__":
    SONGC, SOURCES, BUILT = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], "-v"])
