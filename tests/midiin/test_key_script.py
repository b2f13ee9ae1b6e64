"""The computer keyboard playing the bars end to end: tonvale --script with key commands, run
headless and, where there is a display, in a window. The script itself checks which bar
strikes (its animation state) before and after Page Up and Page Down; the captured output,
read back with Python's wave module, must hold exactly one strike for a key held down through
its auto-repeats and one for each of two separate presses.

usage: test_key_script.py PATH_TO_TONVALE
"""

import os
import subprocess
import sys
import tempfile
import unittest
import wave

import numpy as np

TONVALE = None
BARS = 'MarimbaCanvas/MarimbaScrollView/Content'

# Bar00 is C3 (48), Bar01 D3, Bar02 E3, Bar07 C4 (60): the home row starts at the lowest bar in
# view, which is C3 at the start and C4 one octave up.
SCRIPT = f"""frames 60
tap UICanvas/PanelTrain/Card/ButtonOk
frames 2
expect {BARS}/Bar00/Picture state NormalState
key PageUp
key A
frames 2
expect {BARS}/Bar07/Picture state TapState
expect {BARS}/Bar00/Picture state NormalState
key PageDown
key-down S
frames 2
expect {BARS}/Bar01/Picture state TapState
key-up S
frames 120
capture-start
frames 20
key-down D
frames 6
key-repeat D
frames 6
key-repeat D
frames 6
key-repeat D
frames 6
key-up D
frames 40
key F
frames 30
key F
frames 40
capture-save {{wav}}
quit
"""

# Frames of the capture (1/60 s each when headless) at which the strikes go in: D held down
# from frame 20 to 44, F pressed at 84 and 114.
HELD_AT = 20
PRESSES_AT = (84, 114)


def onsets(signal, rate):
    """Times (s) where the 5 ms energy jumps to four times what the 20 ms before held."""
    hop = int(rate * 0.005)
    energy = np.array([np.sum(signal[i:i + hop] ** 2) for i in range(0, len(signal) - hop, hop)])
    found, last = [], -1.0
    for k in range(4, len(energy)):
        before = np.max(energy[k - 4:k])
        if energy[k] > 1e-4 and energy[k] > 4.0 * before + 1e-9:
            t = k * hop / rate
            if t - last > 0.05:
                found.append(t)
            last = t
    return found


class KeyScriptTest(unittest.TestCase):
    def run_script(self, windowed):
        with tempfile.TemporaryDirectory() as folder:
            wav = os.path.join(folder, 'keys.wav')
            script = os.path.join(folder, 'script.txt')
            with open(script, 'w') as f:
                f.write(SCRIPT.format(wav=wav))
            env = dict(os.environ, TONVALE_DATA_DIR=os.path.join(folder, 'data'))
            args = [TONVALE, '--script', script, '--size', '1280x720']
            if windowed:
                env['SDL_VIDEODRIVER'] = 'x11'
            else:
                args.append('--headless')
            done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            with wave.open(wav) as w:
                rate, channels = w.getframerate(), w.getnchannels()
                self.assertEqual(w.getsampwidth(), 2)
                data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2')
            left = data.reshape(-1, channels)[:, 0].astype(np.float64) / 32768.0
            return left, rate

    def check(self, left, rate, frame_seconds):
        """One strike where D goes down and none at its repeats or its release; one at each
        press of F; each within 10 ms of its frame."""
        times = onsets(left, rate)
        expected = [HELD_AT * frame_seconds] + [f * frame_seconds for f in PRESSES_AT]
        self.assertEqual(len(times), len(expected), f'strikes at {times}, expected {expected}')
        for t, e in zip(times, expected):
            self.assertAlmostEqual(t, e, delta=0.01, msg=f'strikes at {times}')

    def test_headless(self):
        left, rate = self.run_script(windowed=False)
        self.check(left, rate, 1.0 / 60.0)

    def test_windowed(self):
        if not os.environ.get('DISPLAY'):
            self.skipTest('no display (run under Xvfb)')
        left, rate = self.run_script(windowed=True)
        # A window's frames run on the real clock, near 1/60 s each: only the order and the
        # number of strikes are checked there.
        times = onsets(left, rate)
        self.assertEqual(len(times), 3, f'strikes at {times}')


if __name__ == '__main__':
    TONVALE = sys.argv.pop(1)
    unittest.main()
