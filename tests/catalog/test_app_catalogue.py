"""The app against published catalogues, run as tonvale --script --headless. Pointed at a tree
served by nginx (TONVALE_SERVICE_URL), it opens the catalogue, searches it, taps a song, and the
tutorial shows the song's name and starts it, lighting the song's own first note. Pointed at
nothing, it reads the sample catalogue among its assets, more-apps icon included."""

import os
import re
import subprocess
import tempfile
import unittest

from catalog_fixture import SongsFolder, midi_bytes
from nginx_server import NginxServer

TONVALE = os.environ.get("TONVALE_APP", "tonvale")
LSAN = os.environ.get("TONVALE_LSAN_SUPPRESSIONS", "")
# Bars 7 and 14 of the keyboard's binding table are C4 (MIDI 60) and C5 (72).
BARS = "MarimbaCanvas/MarimbaScrollView/Content/"
LIST = "WorldCanvas/Scroller"
CELLS = LIST + "/Content"
# The catalogue's rows are 200 layout units high.
ROW = 200

OPEN_CATALOGUE = [
    "frames 45",
    "tap UICanvas/PanelTrain/Card/ButtonOk",
    "tap UICanvas/ButtonWorld",
    # Requests complete in real time while headless frames take none: the script steps frames
    # until nothing is in flight.
    "wait-network",
]

# Fourteen songs, named so that the newest (the last by file name) is the Waltz.
STUDIES = ["Study %02d" % k for k in range(12)]
NEWEST_FIRST = ["Waltz of the Hours"] + STUDIES[::-1] + ["Morning Song"]


def run_script(lines, env):
    with tempfile.TemporaryDirectory(prefix="tonvale-app-") as work:
        path = os.path.join(work, "script.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        full = dict(os.environ, TONVALE_DATA_DIR=os.path.join(work, "data"), TONVALE_CACHE_DIR="",
                    SDL_AUDIODRIVER="dummy", **env)
        if LSAN:
            full["LSAN_OPTIONS"] = "suppressions=" + LSAN
        return subprocess.run([TONVALE, "--headless", "--size", "1280x720", "--script", path],
                              cwd=work, env=full, capture_output=True, text=True, timeout=300)


def dumps(output):
    """The properties printed by each `dump` of the script, in order."""
    return [dict(re.findall(r'(\w+)=("[^"]*"|\([^)]*\)|\S+)', line))
            for line in output.splitlines() if ' name="' in line]


def shown_rows(cell_dumps):
    """(name, author) of the cells on show, from the top row down; `cell_dumps` holds each
    cell's dump followed by the dump of its author label."""
    rows = []
    for cell, author in zip(cell_dumps[0::2], cell_dumps[1::2]):
        if cell["active"] == "true":
            rows.append((float(cell["y"]), cell["text"].strip('"'), author["text"].strip('"')))
    return [(name, author) for _, name, author in sorted(rows, reverse=True)]


class AppCatalogue(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.f = SongsFolder()
        # Distinct first notes tell which song the tutorial really started.
        cls.f.add("Morning Song - Grieg.mid", midi_bytes((60, 62, 64)))
        cls.f.add("Waltz of the Hours - Delibes.mid", midi_bytes((72, 74, 76)))
        for name in STUDIES:
            cls.f.add(name + " - Czerny.mid", midi_bytes((64, 65)))
        r = cls.f.build("--page-size", "5")
        assert r.returncode == 0, r.stderr
        cls.server = NginxServer(cls.f.out).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.f.close()

    def run_app(self, lines, url=None):
        r = run_script(lines, {"TONVALE_SERVICE_URL": self.server.url if url is None else url})
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout

    def probe(self, url=None):
        """The centre of the list's top row and the list's number of cells once it is loaded,
        which the taps and dumps of a second run use."""
        view, content = dumps(self.run_app(OPEN_CATALOGUE + ["dump " + LIST, "dump " + CELLS,
                                                             "quit"], url))
        top_row = (float(view["x"]) + float(view["width"]) / 2,
                   float(view["y"]) + float(view["height"]) - ROW / 2)
        return top_row, int(content["childCount"])

    def requests(self):
        with open(os.path.join(self.server.prefix, "access.log")) as f:
            return [line.split('"')[1] for line in f if '"' in line]

    def test_search_tap_and_play(self):
        top_row, cells = self.probe()
        self.assertEqual(self.requests()[:4], ["GET /marimba/checkin HTTP/1.1",
                                               "GET /marimba/tablistv2/3 HTTP/1.1",
                                               "GET /marimba/tablistv2/2 HTTP/1.1",
                                               "GET /marimba/tablistv2/1 HTTP/1.1"])

        dump_cells = ["dump %s/#%d%s" % (CELLS, k, part)
                      for k in range(cells) for part in ("", "/TextAuthor")]
        out = self.run_app(OPEN_CATALOGUE + dump_cells + [
            "expect WorldCanvas/PanelGeneral active false",
            "tap WorldCanvas/TopBar/InputFieldSearch",
            "type MORNING, grieg",
            "frames 5",
            "expect WorldCanvas/TopBar/InputFieldSearch/ButtonSearchCancel active true",
        ] + dump_cells + [
            "press %g %g" % top_row,
            "release",
            "wait-network",
            "expect WorldCanvas active false",
            "expect UICanvas/#12 text Morning Song",
            "tap UICanvas/ButtonPlay",
            "frames 90",
            "expect " + BARS + "Bar07/#0/#1 active true",
            "expect " + BARS + "Bar14/#0/#1 active false",
            "quit",
        ])
        printed = dumps(out)
        self.assertEqual(len(printed), 4 * cells)
        loaded = shown_rows(printed[:2 * cells])
        self.assertGreaterEqual(len(loaded), 5)
        self.assertEqual([name for name, _ in loaded], NEWEST_FIRST[:len(loaded)])
        self.assertEqual(loaded[0], ("Waltz of the Hours", "Delibes"))
        self.assertEqual(shown_rows(printed[2 * cells:]), [("Morning Song", "Grieg")])
        self.assertEqual(self.requests()[-1], "GET /marimba/tab/1 HTTP/1.1")


    def test_packaged_catalogue_without_a_server(self):
        # No content server set: the sample catalogue among the assets, read through file://.
        top_row, cells = self.probe(url="")
        dump_cells = ["dump %s/#%d%s" % (CELLS, k, part)
                      for k in range(cells) for part in ("", "/TextAuthor")]
        more_apps = "UICanvas/PanelMoreApp/Scroll/Viewport/Content/#0"
        out = self.run_app([
            "frames 45",
            "tap UICanvas/PanelTrain/Card/ButtonOk",
            "tap UICanvas/ToggleMenu",
            "tap UICanvas/PanelMenu/ButtonMoreApps",
            "wait-network",
            "expect %s/#0/#0 text Tonvale" % more_apps,
            "dump %s/#0" % more_apps,
            "tap UICanvas/PanelMoreApp/ButtonClose",
            "tap UICanvas/ButtonWorld",
            "wait-network",
        ] + dump_cells + [
            "press %g %g" % top_row,
            "release",
            "wait-network",
            "expect WorldCanvas active false",
            "expect UICanvas/#12 text Gymnopédie No. 1",
            "quit",
        ], url="")
        printed = dumps(out)
        # The icon is a picture the app downloaded and decoded, not the template's own.
        self.assertTrue(printed[0]["image"].startswith('"url:'), printed[0])
        rows = shown_rows(printed[1:])
        self.assertEqual(rows[:3], [("Gymnopédie No. 1", "Satie"),
                                    ("Amazing Grace", "Traditional"), ("Sonata in C", "Mozart")])


if __name__ == "__main__":
    unittest.main()
