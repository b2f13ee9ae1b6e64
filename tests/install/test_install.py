"""cmake --install into a temporary prefix: the two programs, the assets, the desktop entry and
the icon land under it, and the installed program runs from there on the installed assets (not
on the build tree's, which stays where it is): `tonvale inspect` on an installed song, and a
headless script whose strike is heard in the captured output (read back with Python's wave
module) and whose screen draws the installed pictures. With one of those pictures taken out of
the prefix the same script fails, naming it. The installed app finds its online module under
the prefix and reads the packaged catalogue through it.

usage: test_install.py CMAKE BUILD_DIR
"""

import configparser
import os
import subprocess
import sys
import tempfile
import unittest
import wave

import numpy as np

CMAKE = BUILD = None

SCRIPT = """frames 60
tap UICanvas/PanelTrain/Card/ButtonOk
capture-start
key A
frames 30
capture-save {wav}
screenshot {shot}
quit
"""


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.tmp.name, 'prefix')
        done = subprocess.run([CMAKE, '--install', BUILD, '--prefix', cls.prefix],
                              capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, done.stdout + done.stderr

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def env(self):
        env = dict(os.environ, TONVALE_DATA_DIR=os.path.join(self.tmp.name, 'data'))
        env.pop('TONVALE_ASSETS_DIR', None)  # the program must find its assets itself
        env['TONVALE_SERVICE_URL'] = ''  # the packaged catalogue, among the installed assets
        return env

    def run_installed(self, args):
        # From a folder outside both the build tree and the prefix.
        return subprocess.run([self.path('bin', 'tonvale')] + args, env=self.env(),
                              cwd=self.tmp.name, capture_output=True, text=True, timeout=120)

    def test_files_under_the_prefix(self):
        for program in ('tonvale', 'tonvale-app'):
            self.assertTrue(os.access(self.path('bin', program), os.X_OK), program)
        self.assertTrue(os.path.isfile(self.path('lib', 'tonvale', 'libtonvale-online.so')))
        assets = self.path('share', 'tonvale', 'assets')
        for f in ('Song/1.mid', 'Song/9.mid', 'MarimbaTone/Yarn/C3.wav', 'BellTone/F8.wav',
                  'art/background.svg', 'art/bar_wood.svg'):
            self.assertTrue(os.path.isfile(os.path.join(assets, f)), f)

        icon = self.path('share', 'icons', 'hicolor', 'scalable', 'apps', 'tonvale.svg')
        with open(icon) as f:
            self.assertIn('<svg', f.read())

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        self.assertTrue(entry.read(self.path('share', 'applications', 'tonvale.desktop')))
        d = entry['Desktop Entry']
        self.assertEqual(d['Type'], 'Application')
        self.assertEqual(d['Name'], 'Tonvale')
        self.assertEqual(d['Exec'], self.path('bin', 'tonvale'))
        self.assertEqual(d['Icon'], 'tonvale')
        self.assertIn('Audio', d['Categories'].split(';'))

    def test_inspect_an_installed_song(self):
        done = self.run_installed(['inspect', self.path('share', 'tonvale', 'assets', 'Song', '1.mid')])
        self.assertEqual(done.returncode, 0, done.stderr)
        notes = [line for line in done.stdout.splitlines() if line.startswith('note ')]
        self.assertGreater(len(notes), 50)

    def run_script(self, name):
        folder = os.path.join(self.tmp.name, name)
        os.makedirs(folder)
        wav, shot = os.path.join(folder, 'out.wav'), os.path.join(folder, 'shot.png')
        script = os.path.join(folder, 'script.txt')
        with open(script, 'w') as f:
            f.write(SCRIPT.format(wav=wav, shot=shot))
        return self.run_installed(['--headless', '--script', script]), wav, shot

    def test_the_installed_app_opens_its_online_module(self):
        # The packaged catalogue is read through the online module, under <prefix>/lib/tonvale.
        script = os.path.join(self.tmp.name, 'catalogue.txt')
        with open(script, 'w') as f:
            f.write('frames 45\ntap UICanvas/PanelTrain/Card/ButtonOk\ntap UICanvas/ButtonWorld\n'
                    'wait-network\nexpect WorldCanvas/PanelGeneral active false\n'
                    'expect WorldCanvas/Scroller/Content/#0 active true\nquit\n')
        done = self.run_installed(['--headless', '--script', script])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn('online module', done.stderr)

    def test_a_script_plays_from_the_prefix(self):
        done, wav, shot = self.run_script('plays')
        self.assertEqual(done.returncode, 0, done.stderr)
        with wave.open(wav) as w:
            self.assertEqual(w.getsampwidth(), 2)
            data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2')
        self.assertGreater(int(np.max(np.abs(data.astype(np.int32)))), 1000, 'the strike is heard')
        self.assertGreater(os.path.getsize(shot), 1000)

        # The pictures are the prefix's: one taken away stops the run at the frame showing it.
        picture = self.path('share', 'tonvale', 'assets', 'art', 'background.svg')
        os.rename(picture, picture + '.away')
        try:
            done, _, _ = self.run_script('missing')
        finally:
            os.rename(picture + '.away', picture)
        self.assertEqual(done.returncode, 1)
        self.assertIn('background', done.stderr)


if __name__ == '__main__':
    CMAKE, BUILD = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
