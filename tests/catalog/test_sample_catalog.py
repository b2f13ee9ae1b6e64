"""The sample catalogue the build publishes from the packaged songs: the song menu's titles, the
songs' own bytes, and a more-apps list whose icon is a picture among the assets."""

import json
import os
import unittest
import urllib.parse

ASSETS = os.environ["TONVALE_ASSETS_DIR"]
TREE = os.path.join(ASSETS, "catalog", "marimba")


def read(*parts):
    with open(os.path.join(TREE, *parts), "rb") as f:
        return f.read()


class SampleCatalogue(unittest.TestCase):
    def test_the_nine_packaged_songs(self):
        with open(os.path.join(ASSETS, "Song", "titles.json"), encoding="utf-8") as f:
            menu = [" ".join(t.split()) for t in json.load(f)]
        self.assertEqual(read("checkin").strip(), b"1")
        records = json.loads(read("tablistv2", "1").decode("utf-8"))["list"]
        self.assertEqual([r["i"] for r in records], list(range(9, 0, -1)))
        for r in records:
            with self.subTest(song=r["i"]):
                # The menu writes "Title - Author", or the title alone.
                title = menu[r["i"] - 1]
                self.assertIn(title, (r["n"], r["n"] + " - " + r["a"]))
                with open(os.path.join(ASSETS, "Song", "%d.mid" % r["i"]), "rb") as song:
                    self.assertEqual(read("tab", str(r["i"])), song.read())

    def test_more_apps_icon_is_a_png_among_the_assets(self):
        apps = json.loads(read("moreapp", "android").decode("utf-8"))["list"]
        self.assertGreaterEqual(len(apps), 1)
        for app in apps:
            with self.subTest(app=app["name"]):
                url = urllib.parse.urlparse(app["icon"])
                self.assertEqual(url.scheme, "file")
                path = urllib.parse.unquote(url.path)
                self.assertTrue(path.startswith(os.path.join(ASSETS, "catalog") + "/"), path)
                with open(path, "rb") as icon:
                    self.assertEqual(icon.read(8), b"\x89PNG\r\n\x1a\n")
                self.assertTrue(app["link"].startswith("https://"))


if __name__ == "__main__":
    unittest.main()
