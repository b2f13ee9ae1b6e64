"""Songs played in the automatic mode at each of the five speeds by tonvale --headless --script:
every strike heard in the captured output sounds in the frame (1/60 s) in which the time the
song's own note times give falls, over the whole song or its first minute: one latency for all,
so nothing lags or drifts.

The expected times come from `tonvale inspect`'s note list (the notes on the keyboard, 48..89)
and the song clock's rules: a chord at song time t sounds once the clock has run t plus the
approach time (two beats of the opening tempo, within 1..2 s) plus 0.4 s; the clock runs at the
chosen speed from Play on. The onsets are found in the sound alone (a sudden rise of what the
signal's recent past does not predict), then each expected time is matched with the nearest
onset.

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
# and the near-silent first samples of a strike.
DETECTION = 0.001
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


def prediction_error(mono, rate, order=16, fit=0.02, hop=0.005):
    """What the signal's own recent past does not predict: each 5 ms is predicted sample by
    sample from the 16 before, with coefficients fitted to the 20 ms just before it (linear
    prediction, autocorrelation method). Ringing bars are sums of slowly decaying partials,
    which the fit predicts almost wholly however loud they are; a new strike is not predicted
    and shows at its full size from its first sample on."""
    fit, hop = int(rate * fit), int(rate * hop)
    error = mono.copy()  # before the first fit: nothing to predict from
    starts = np.arange(fit, len(mono) - hop + 1, hop)
    window = np.hanning(fit)
    for chunk in np.array_split(starts, max(1, len(starts) // 2000)):
        past = mono[chunk[:, None] + np.arange(-fit, 0)] * window
        spectra = np.fft.rfft(past, 2 * fit, axis=1)
        r = np.fft.irfft(np.abs(spectra) ** 2, axis=1)[:, :order + 1]
        # Levinson-Durbin for every stretch at once; a silent stretch predicts nothing.
        a = np.zeros((len(chunk), order + 1))
        a[:, 0] = 1.0
        residue = r[:, 0] * (1.0 + 1e-6) + 1e-30
        for i in range(1, order + 1):
            k = -(r[:, i] + np.sum(a[:, 1:i] * r[:, i - 1:0:-1], axis=1)) / residue
            a[:, 1:i] = a[:, 1:i] + k[:, None] * a[:, i - 1:0:-1]
            a[:, i] = k
            residue *= 1.0 - k * k
        at = chunk[:, None] + np.arange(hop)
        error[at] = sum(a[:, j, None] * mono[at - j] for j in range(order + 1))
    return error


def onsets(mono, rate):
    """The strikes heard: where the peak of the prediction error in a 0.5 ms block is at least
    1.3 times the largest of the 10 ms before; the first block of each rise is kept. Rolls add
    strikes of their own between the chords."""
    block = max(1, int(rate * 0.0005))
    step = np.abs(prediction_error(mono, rate))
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

    # The frame whose step brings the clock to a chord's time: a time that falls on a frame's
    # end may be reached there or one frame later, as the clock is compared with it in single
    # precision.
    frames = expected * FPS
    on_edge = np.abs(frames - np.round(frames)) < 1e-3
    in_frame = np.where(on_edge, np.round(frames), np.ceil(frames)) / FPS
    # The time from Play to the clock's start comes from the first chord; the later ones are
    # looked for around their frame shifted by it.
    shift = nearest(in_frame[0], 0.06) - in_frame[0]
    heard = [nearest(f + shift, h) for f, h in zip(in_frame, half)]
    return dict(expected=expected, in_frame=in_frame, on_edge=on_edge, heard=np.array(heard),
                silent_before=float(np.abs(mono[:max(int((expected[0] - 0.05) * rate), 0)]).max()))


def latency(run):
    """The time from a chord's frame to its sound, and each heard chord's departure from it:
    the latency is that of the chords heard earliest, so a lag shows as a departure."""
    ok = ~np.isnan(run['heard'])
    since = run['heard'][ok] - run['in_frame'][ok]
    common = np.median(since[since <= since.min() + FRAME / 2])
    return common, since - common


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

    def test_every_strike_sounds_in_the_frame_its_time_falls_in(self):
        for (song, speed), run in sorted(self.runs.items()):
            label = '%s x%g' % (os.path.basename(song), speed)
            with self.subTest(label):
                self.assertNotIn('error', run, run.get('error'))
                expected, heard = run['expected'], run['heard']
                self.assertGreaterEqual(len(expected), 10, label)
                self.assertEqual(run['silent_before'], 0.0, 'nothing sounds before the first chord')
                ok = ~np.isnan(heard)
                missing = expected[~ok]
                # One latency from the clock's frames to the output, the same for every chord:
                # whatever lags or drifts moves a strike off it.
                common, off = latency(run)
                late_edge = run['on_edge'][ok] & (np.abs(off - FRAME) <= DETECTION)
                wrong = np.abs(np.where(late_edge, 0.0, off)) > DETECTION
                # Against the due times themselves, for a reader: at most a frame either side.
                error = heard[ok] - expected[ok] - (heard[ok][0] - expected[ok][0])
                print('%-22s %4d chords (%d unheard, %3d on a frame edge, %2d of them a frame '
                      'later)  latency %+5.1f ms  worst off its frame %.2f ms  worst against its '
                      'time %+5.1f ms' % (
                          label, len(expected), len(missing), run['on_edge'].sum(),
                          late_edge.sum(), common * 1000,
                          np.abs(np.where(late_edge, 0.0, off)).max() * 1000,
                          error[np.argmax(np.abs(error))] * 1000), flush=True)
                self.assertEqual(len(missing), 0,
                                 '%s: no strike heard near %s' % (label, np.round(missing[:5], 3)))
                self.assertFalse(wrong.any(), '%s: off their frames by %s ms at %s s' % (
                    label, np.round(off[wrong][:5] * 1000, 1), np.round(expected[ok][wrong][:5], 3)))

    def test_one_latency_at_every_speed(self):
        # Every run takes the same steps from Play on, so the clock starts in the same frame
        # and the first strike's frame reaches the output as late whatever the speed.
        latencies = {'%s x%g' % (os.path.basename(song), speed): latency(run)[0]
                     for (song, speed), run in self.runs.items() if 'error' not in run}
        self.assertTrue(latencies)
        spread = max(latencies.values()) - min(latencies.values())
        self.assertLessEqual(spread, DETECTION, {k: round(v * 1000, 2) for k, v in latencies.items()})


if __name__ == '__main__':
    TONVALE, ASSETS, SONGS = sys.argv[1], sys.argv[2], sys.argv[4:]
    SPEEDS = [float(v) for v in sys.argv[3].split(',')]
    assert all(v in SPEED_TAPS for v in SPEEDS), sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
