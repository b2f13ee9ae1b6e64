"""The player's own files end to end with the built tonvale: dropped on the window during a
script (headless, and through a real window's event queue under a display), and named on the
command line; then a passage looped with the A-B button.

usage: test_own_songs_script.py PATH_TO_TONVALE MIDI_FILE
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TONVALE = SONG = None

# The dialog's paths in the scene, and what the strip's button says.
DIALOG = 'UICanvas/PanelGeneral'
SONG_NAME = 'UICanvas/TextSong'
LOOP = 'PassageCanvas/ButtonLoop'


class OwnSongs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='tonvale-ownsongs-')
        self.name = os.path.splitext(os.path.basename(SONG))[0]

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_tonvale(self, script, args=(), env=None):
        path = os.path.join(self.dir, 'script.txt')
        with open(path, 'w') as f:
            f.write(script)
        env = dict(os.environ, TONVALE_DATA_DIR=os.path.join(self.dir, 'data'), **(env or {}))
        result = subprocess.run([TONVALE, '--script', path, '--size', '1280x720', *args],
                                cwd=self.dir, env=env, capture_output=True, text=True,
                                timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result

    def test_a_dropped_file_that_cannot_be_played_keeps_the_song_then_a_good_one_opens(self):
        broken = os.path.join(self.dir, 'broken.mid')
        with open(broken, 'wb') as f:
            f.write(b'MThd\x00\x00\x00\x06\x00\x01')  # a header cut short
        self.run_tonvale(f"""frames 60
tap UICanvas/PanelTrain/Card/ButtonOk
expect {SONG_NAME} text "Ode to Joy"
drop {broken}
frames 1
expect {DIALOG} active true
expect {DIALOG}/Window/Title text "Song Error"
expect {SONG_NAME} text "Ode to Joy"
tap {DIALOG}/ButtonCenter
drop {SONG}
frames 1
expect {DIALOG} active false
expect {SONG_NAME} text "{self.name}"
tap UICanvas/ButtonPlay
frames 10
expect {LOOP} active true
expect {LOOP}/Text text "Set A"
tap {LOOP}
expect {LOOP}/Text text "Set B"
expect PassageCanvas/Track/MarkerA active true
frames 30
tap {LOOP}
expect {LOOP}/Text text "Clear A\u2013B"
expect PassageCanvas/Track/MarkerB active true
expect PassageCanvas/Track/Passage active true
frames 30
tap UICanvas/ButtonStop
frames 2
expect {LOOP} active false
quit
""", ['--headless'])

    def test_a_file_named_on_the_command_line_opens_at_start(self):
        self.run_tonvale(f"""frames 60
expect {SONG_NAME} text "{self.name}"
expect UICanvas/ButtonPlay active true
quit
""", ['--headless', SONG])

    def test_one_song_file_at_a_time(self):
        result = subprocess.run([TONVALE, SONG, SONG], capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn('one song file at a time', result.stderr)

    def test_a_file_dropped_on_a_window_opens(self):
        if not os.environ.get('DISPLAY'):
            self.skipTest('no display (run under Xvfb)')
        self.run_tonvale(f"""frames 60
tap UICanvas/PanelTrain/Card/ButtonOk
drop {SONG}
frames 2
expect {SONG_NAME} text "{self.name}"
quit
""", env={'SDL_VIDEODRIVER': 'x11'})


if __name__ == '__main__':
    TONVALE, SONG = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
