"""A tree made by tonvale-catalog, served by nginx on loopback and fetched with curl: the bytes
and types a client receives."""

import json
import os
import subprocess
import unittest

from catalog_fixture import SongsFolder, midi_bytes
from nginx_server import NginxServer


def curl(url):
    """(status, content type, body) as curl receives them."""
    r = subprocess.run(
        ["curl", "--silent", "--show-error", "--max-time", "10", "--output", "-",
         "--write-out", "\n%{http_code} %{content_type}", url],
        capture_output=True, check=True)
    body, _, tail = r.stdout.rpartition(b"\n")
    status, _, content_type = tail.decode().partition(" ")
    return int(status), content_type, body


class ServedTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.f = SongsFolder()
        cls.songs = {"Air - Bach.mid": midi_bytes((67, 69, 71)),
                     "Reel.mid": midi_bytes((62, 66)),
                     "Waltz - Strauss.mid": midi_bytes((55,))}
        for name, data in cls.songs.items():
            cls.f.add(name, data)
        os.mkdir(os.path.join(cls.f.songs, "icons"))
        cls.icon = b"\x89PNG\r\n\x1a\n" + b"\0" * 20
        with open(os.path.join(cls.f.songs, "icons", "harp.png"), "wb") as out:
            out.write(cls.icon)
        cls.server = NginxServer(cls.f.out)
        # The tree's address is known before nginx picks its port only to the test; the
        # publisher is told one that the test then serves it under.
        cls.f.write_json("moreapps.json", {"list": [{"name": "Harp", "icon": "icons/harp.png",
                                                     "video": "v1", "link": "https://x.test/h"}]})
        r = cls.f.build("--page-size", "2", "--base-url", "http://songs.test")
        assert r.returncode == 0, r.stderr
        cls.server.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.f.close()

    def get(self, path):
        return curl(self.server.url + path)

    def test_checkin_and_pages(self):
        status, kind, body = self.get("/marimba/checkin")
        self.assertEqual((status, kind), (200, "text/plain"))
        self.assertEqual(int(body.decode()), 2)
        records = []
        for k in (2, 1):
            status, kind, body = self.get("/marimba/tablistv2/%d" % k)
            self.assertEqual((status, kind), (200, "application/json"))
            records += json.loads(body.decode("utf-8"))["list"]
        self.assertEqual(records, [{"i": 3, "n": "Waltz", "a": "Strauss"},
                                   {"i": 2, "n": "Reel", "a": ""},
                                   {"i": 1, "n": "Air", "a": "Bach"}])
        self.assertEqual(self.get("/marimba/tablistv2/3")[0], 404)

    def test_songs_arrive_byte_for_byte(self):
        for song_id, name in [(1, "Air - Bach.mid"), (2, "Reel.mid"), (3, "Waltz - Strauss.mid")]:
            with self.subTest(name=name):
                status, kind, body = self.get("/marimba/tab/%d" % song_id)
                self.assertEqual((status, kind), (200, "audio/midi"))
                self.assertEqual(body, self.songs[name])
        self.assertEqual(self.get("/marimba/tab/4")[0], 404)

    def test_more_apps_and_icon(self):
        status, kind, body = self.get("/marimba/moreapp/android")
        self.assertEqual((status, kind), (200, "application/json"))
        app = json.loads(body.decode("utf-8"))["list"][0]
        self.assertEqual(app["icon"], "http://songs.test/marimba/moreapp/icon/1.png")
        status, kind, body = self.get("/marimba/moreapp/icon/1.png")
        self.assertEqual((status, kind, body), (200, "image/png", self.icon))


if __name__ == "__main__":
    unittest.main()
