"""Song 1 played end to end in the automatic mode by tonvale --headless --script: the captured
output is silent until the first chord's turn and then sounds a fresh strike at every chord's
time, as an independent reading of the song (chords_by_mido.py) places them; the screenshot
taken on the way is kept for a person to look at (TONVALE_KEEP_SHOT=path copies it there).

usage: test_song_script.py PATH_TO_TONVALE PATH_TO_SONG_1
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

import numpy as np

TONVALE = SONG = None
HERE = os.path.dirname(os.path.abspath(__file__))
FPS = 60                  # a headless frame is exactly 1/60 s
EXPIRY = 0.4              # the automatic mode plays a chord this long after its due time
CAPTURED_FRAMES = 360     # six seconds after Play

SCRIPT = """frames 60
tap UICanvas/PanelTrain/Card/ButtonOk
tap UICanvas/TogglePlayMode
frames 2
tap UICanvas/PanelPlayMode/TogglePlayMode6
expect UICanvas/PanelPlayMode/TogglePlayMode6 isOn true
tap UICanvas/TogglePlayMode
frames 2
expect UICanvas/TextSong text "Ode to Joy"
tap UICanvas/ButtonPlay
capture-start
frames 150
screenshot {shot}
frames {rest}
capture-save {wav}
expect UICanvas/ButtonStop active true
quit
"""


def read_capture(path):
    """The first channel of a 16-bit capture, in -1..1, and its sample rate."""
    with wave.open(path) as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        assert width == 2, width
        data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.float64)
    return data.reshape(-1, channels)[:, 0] / 32768.0, rate


def run_script(tonvale, script_text, folder, env=None):
    """Runs tonvale --headless on the script, written into folder, with a private data folder
    there; gives the finished process."""
    script = os.path.join(folder, 'script.txt')
    with open(script, 'w') as f:
        f.write(script_text)
    env = dict(env or os.environ, TONVALE_DATA_DIR=os.path.join(folder, 'data'))
    return subprocess.run(
        [tonvale, '--headless', '--size', '1280x720', '--script', script],
        cwd=folder, env=env, capture_output=True, text=True, timeout=300)


def frame_levels(path):
    mono, rate = read_capture(path)
    per = rate // FPS
    n = len(mono) // per
    return np.sqrt(np.mean(mono[:n * per].reshape(n, per) ** 2, axis=1))


class SongScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix='tonvale-song-')
        cls.wav = os.path.join(cls.dir, 'out.wav')
        cls.shot = os.path.join(cls.dir, 'shot.png')
        cls.run_result = run_script(
            TONVALE, SCRIPT.format(shot=cls.shot, wav=cls.wav, rest=CAPTURED_FRAMES - 150),
            cls.dir)
        keep = os.environ.get('TONVALE_KEEP_SHOT')
        if keep and os.path.exists(cls.shot):
            shutil.copy(cls.shot, keep)
        reading = subprocess.run([sys.executable, os.path.join(HERE, 'chords_by_mido.py'), SONG],
                                 capture_output=True, text=True, check=True)
        cls.song = json.loads(reading.stdout)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_the_script_runs(self):
        self.assertEqual(self.run_result.returncode, 0,
                         self.run_result.stdout + self.run_result.stderr)
        self.assertTrue(os.path.getsize(self.shot) > 0)

    def test_every_chord_sounds_at_its_time(self):
        levels = frame_levels(self.wav)
        self.assertGreaterEqual(len(levels), CAPTURED_FRAMES - 2)
        active = self.song['timeToActive']
        # The frame (counted from Play) at which each chord's time has come in this mode.
        due = [int(np.ceil((c['time'] + active + EXPIRY) * FPS)) for c in self.song['chords']]
        due = [f for f in due if f < len(levels) - 3]
        self.assertGreaterEqual(len(due), 6, 'the capture should hold several chords')

        before = levels[:due[0] - 3]
        self.assertEqual(float(before.max()), 0.0, 'nothing sounds before the first chord')
        for f in due:
            # A fresh strike: the level jumps within a few frames of the chord's time.
            window = levels[max(f - 3, 1):f + 4]
            previous = levels[max(f - 4, 0):f - 3]
            jump = window.max() / max(previous.min(), 1e-9)
            self.assertGreater(window.max(), 0.01, f'no sound near frame {f}')
            self.assertGreater(jump, 1.5, f'no new strike near frame {f}: levels {window}')


if __name__ == '__main__':
    TONVALE, SONG = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
