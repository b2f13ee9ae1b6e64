"""Songs played in the automatic mode at each of the five speeds by tonvale --headless --script:
every strike heard in the captured output lands within one frame (1/60 s) of the time the
song's own note times give, over the whole song or its first minute, with no drift.

The expected times come from `tonvale inspect`'s note list (the notes on the keyboard, 48..89)
and the song clock's rules: a chord at song time t sounds once the clock has run t plus the
approach time (two beats of the opening tempo, within 1..2 s) plus 0.4 s; the clock runs at the
chosen speed from Play on. The onsets are found in the sound alone (a sudden rise of the
high-passed energy), then each expected time is matched with the nearest onset.

Each file under test is put in place of packaged song 1, which the app prepares at start-up,
in a copy of the assets folder made of links.

usage: test_song_onsets.py PATH_TO_TONVALE ASSETS_DIR SPEEDS SONG.mid...
       (SPEEDS: a comma-separated list of 0.5, 0.75, 1, 1.25, 1.5)
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

from test_song_script import FPS, EXPIRY, read_capture, run_script

TONVALE = ASSETS = None
SONGS = []
SPEEDS = []
FRAME = 1.0 / FPS
# Taps of the speed button from x1: x1.25, x1.5, x0.5, x0.75.
SPEED_TAPS = {1.0: 0, 1.25: 1, 1.5: 2, 0.5: 3, 0.75: 4}
LONGEST = 60.0            # seconds of output checked per run
# How far the detector's onset may sit from the first sample of a strike: its 0.5 ms blocks,
# and the few ms a soft attack under loud ringing bars takes to rise clear of them.
DETECTION = 0.006
# A strike under louder ringing bars may rise too little to be told apart; at most this share
# of a run's chords may go unheard (dense passages at the fast speeds).
UNHEARD = 0.1
CROWDED = 0.04            # chords this close are heard as one onset

SCRIPT = """frames 60
tap UICanvas/PanelTrain/Card/ButtonOk
tap UICanvas/ToggleSetting
frames 2
tap SettingCanvas/PanelSetting/ToggleRoll
expect SettingCanvas/PanelSetting/ToggleRoll isOn false
tap SettingCanvas/PanelSetting/ButtonClose
frames 2
tap UICanvas/TogglePlayMode
frames 2
tap UICanvas/PanelPlayMode/TogglePlayMode6
expect UICanvas/PanelPlayMode/TogglePlayMode6 isOn true
{speed_taps}expect UICanvas/PanelPlayMode/ButtonSpeed2/#0 text "{speed_name}"
tap UICanvas/TogglePlayMode
frames 2
tap UICanvas/ButtonPlay
capture-start
frames {frames}
capture-save {wav}
quit
"""


def inspect(song):
    """The opening tempo and the start times (s) of the notes on the keyboard, as tonvale
    inspect prints them."""
    out = subprocess.run([TONVALE, 'inspect', song], capture_output=True, text=True,
                         check=True).stdout
    bpm, times = None, set()
    for line in out.splitlines():
        fields = line.split()
        if fields[0] == 'tempo' and bpm is None:
            bpm = float(fields[1])
        elif fields[0] == 'note' and 48 <= int(fields[3]) <= 89:
            times.add(int(fields[5]) / 1e6)
    return bpm or 120.0, sorted(times)


def onsets(mono, rate):
    """The strikes heard: where the peak of the high-passed signal (the sample-to-sample step)
    in a 0.5 ms block is at least 1.3 times the largest of the 10 ms before. A struck bar's
    attack is steep while ringing bars change slowly, so a new strike stands out even over a
    loud chord; the first block of each rise is kept. Rolls add strikes of their own between
    the chords."""
    block = max(1, int(rate * 0.0005))
    step = np.abs(np.diff(mono, prepend=0.0))
    n = len(step) // block
    peak = step[:n * block].reshape(n, block).max(axis=1)
    look = 20
    previous = np.full(n, np.inf)
    windows = np.lib.stride_tricks.sliding_window_view(peak, look)
    previous[look:] = windows[:n - look].max(axis=1)
    rising = (peak >= 0.0005) & (peak >= 1.3 * previous)
    found = []
    for j in np.flatnonzero(rising):
        t = j * block / rate
        if not found or t - found[-1] >= 0.008:
            found.append(t)
    return np.array(found)


def play(song, speed, folder):
    bpm, times = inspect(song)
    approach = min(max(2 * 60.0 / bpm, 1.0), 2.0)
    assets = os.path.join(folder, 'assets')
    os.makedirs(os.path.join(assets, 'Song'))
    for name in os.listdir(ASSETS):
        if name != 'Song':
            os.symlink(os.path.join(ASSETS, name), os.path.join(assets, name))
    for name in os.listdir(os.path.join(ASSETS, 'Song')):
        os.symlink(os.path.join(ASSETS, 'Song', name), os.path.join(assets, 'Song', name))
    os.remove(os.path.join(assets, 'Song', '1.mid'))
    os.symlink(os.path.abspath(song), os.path.join(assets, 'Song', '1.mid'))

    due = [(t + approach + EXPIRY) / speed for t in times]
    seconds = min(due[-1] + 0.5, LONGEST)
    wav = os.path.join(folder, 'out.wav')
    name = 'x%g' % speed
    script = SCRIPT.format(speed_taps='tap UICanvas/PanelPlayMode/ButtonSpeed2\n' * SPEED_TAPS[speed],
                           speed_name=name, frames=int(np.ceil(seconds * FPS)), wav=wav)
    result = run_script(TONVALE, script, folder, dict(os.environ, TONVALE_ASSETS_DIR=assets))
    if result.returncode != 0:
        return dict(error=result.stdout + result.stderr)
    mono, rate = read_capture(wav)
    # Chords closer than CROWDED sound as one rise: only the first of each such run is checked.
    expected = []
    for d in due:
        if d < len(mono) / rate - 0.1 and (not expected or d - expected[-1] >= CROWDED):
            expected.append(d)
    expected = np.array(expected)
    # Each strike is looked for within two frames of its time, or less where chords crowd, so
    # a neighbour's strike is never taken for it; one not found there counts as unheard.
    gaps = np.diff(expected)
    before = np.concatenate([[np.inf], gaps])
    after = np.concatenate([gaps, [np.inf]])
    half = np.minimum(2 * FRAME, 0.5 * np.minimum(before, after))
    found = onsets(mono, rate)
    if not len(found) or not len(expected):
        return dict(error='no strike heard')

    def nearest(centre, half):
        near = found[np.abs(found - centre) <= half]
        return near[np.argmin(np.abs(near - centre))] if len(near) else np.nan

    # The time from Play to the clock's start comes from the first chord; the later ones are
    # looked for around their time shifted by it.
    shift = nearest(expected[0], 0.06) - expected[0]
    heard = [nearest(e + shift, h) for e, h in zip(expected, half)]
    return dict(expected=expected, heard=np.array(heard),
                silent_before=float(np.abs(mono[:max(int((expected[0] - 0.05) * rate), 0)]).max()))


class SongOnsets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix='tonvale-onsets-')
        runs = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for i, song in enumerate(SONGS):
                for speed in SPEEDS:
                    folder = os.path.join(cls.dir, '%d-%g' % (i, speed))
                    os.makedirs(folder)
                    runs[(song, speed)] = pool.submit(play, song, speed, folder)
        cls.runs = {k: f.result() for k, f in runs.items()}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_every_strike_within_a_frame_of_its_time(self):
        for (song, speed), run in sorted(self.runs.items()):
            label = '%s x%g' % (os.path.basename(song), speed)
            with self.subTest(label):
                self.assertNotIn('error', run, run.get('error'))
                expected, heard = run['expected'], run['heard']
                self.assertGreaterEqual(len(expected), 10, label)
                self.assertEqual(run['silent_before'], 0.0, 'nothing sounds before the first chord')
                missing = expected[np.isnan(heard)]
                self.assertLessEqual(len(missing), UNHEARD * len(expected),
                                     '%s: no strike heard near %s' % (label, np.round(missing[:5], 3)))
                expected, heard = expected[~np.isnan(heard)], heard[~np.isnan(heard)]
                # The time from Play to the clock's start, taken from the first chord; every
                # later chord may land up to a frame either side of it, as the frame in which
                # the clock reaches a chord's time falls.
                offset = heard[0] - expected[0]
                errors = heard - expected - offset
                worst = int(np.argmax(np.abs(errors)))
                # No drift: the last ten seconds sit where the first ten do.
                early = errors[expected < expected[0] + 10].mean()
                late = errors[expected > expected[-1] - 10].mean()
                print('%-26s %4d onsets (%2d unheard)  offset %+6.1f ms  worst %+6.1f ms at %7.3f s'
                      '  mean first/last 10 s %+5.1f/%+5.1f ms' % (
                          label, len(expected), len(missing), offset * 1000, errors[worst] * 1000,
                          expected[worst], early * 1000, late * 1000), flush=True)
                self.assertLessEqual(abs(errors[worst]), FRAME + DETECTION, '%s: %.1f ms at %.3f s'
                                     % (label, errors[worst] * 1000, expected[worst]))
                self.assertLess(abs(late - early), FRAME + DETECTION, '%s drifts' % label)


if __name__ == '__main__':
    TONVALE, ASSETS, SONGS = sys.argv[1], sys.argv[2], sys.argv[4:]
    SPEEDS = [float(v) for v in sys.argv[3].split(',')]
    assert all(v in SPEED_TAPS for v in SPEEDS), sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
