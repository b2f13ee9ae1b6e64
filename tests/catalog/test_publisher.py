"""tonvale-catalog build: the tree it writes, read back with Python's json; page splitting; ids
that survive rebuilds; files it must skip; titles that must stay out of paths; refusals."""

import json
import os
import subprocess
import unittest

from catalog_fixture import PUBLISHER, SongsFolder, midi_bytes


class Fixture(unittest.TestCase):
    def setUp(self):
        self.f = SongsFolder()

    def tearDown(self):
        self.f.close()

    def build_ok(self, *extra):
        r = self.f.build(*extra)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r


class TreeShape(Fixture):
    def test_songs_pages_and_bodies(self):
        elise = midi_bytes((76, 75, 76, 75, 76))
        self.f.add("1.mid", elise)
        self.f.add("Air_on_G - Bach.mid")
        self.f.add("plain.mid", midi_bytes((48,)))
        self.f.write_json("index.json", {"1.mid": {"title": "Für Elise", "author": "Beethoven"}})
        # Neither a hidden file nor a sub-folder is a song.
        self.f.add(".hidden.mid")
        os.mkdir(os.path.join(self.f.songs, "drafts"))
        with open(os.path.join(self.f.songs, "drafts", "draft.mid"), "wb") as out:
            out.write(midi_bytes())
        self.build_ok()

        # New files take ids in file-name order ("1" < "A" < "p").
        self.assertEqual(self.f.tree(), {
            "marimba/checkin", "marimba/tablistv2/1",
            "marimba/tab/1", "marimba/tab/2", "marimba/tab/3"})
        self.assertEqual(self.f.read("checkin"), b"1\n")
        self.assertEqual(self.f.page(1), [
            {"i": 3, "n": "plain", "a": ""},
            {"i": 2, "n": "Air on G", "a": "Bach"},
            {"i": 1, "n": "Für Elise", "a": "Beethoven"}])
        self.assertEqual(self.f.read("tab", "1"), elise)
        self.assertEqual(self.f.read("tab", "3"), midi_bytes((48,)))
        # The ids are kept with the songs.
        with open(os.path.join(self.f.songs, "ids.json"), encoding="utf-8") as kept:
            self.assertEqual(json.load(kept)["ids"],
                             {"1.mid": 1, "Air_on_G - Bach.mid": 2, "plain.mid": 3})

    def test_more_apps_list(self):
        self.f.add("a.mid")
        os.mkdir(os.path.join(self.f.songs, "icons"))
        picture = b"\x89PNG\r\n\x1a\n" + bytes(range(40))
        with open(os.path.join(self.f.songs, "icons", "my icon.png"), "wb") as out:
            out.write(picture)
        self.f.write_json("moreapps.json", {"list": [
            {"name": "Drum Pad", "icon": "icons/my icon.png", "video": "abc",
             "link": "https://x.test/d"},
            {"name": "Harp", "icon": "https://img.test/h.png", "link": "https://x.test/h",
             "rank": 3}]})
        self.build_ok("--base-url", "https://songs.test/cat/")

        body = json.loads(self.f.read("moreapp", "android").decode("utf-8"))
        self.assertEqual(body, {"list": [
            {"name": "Drum Pad", "icon": "https://songs.test/cat/marimba/moreapp/icon/1.png",
             "video": "abc", "link": "https://x.test/d"},
            {"name": "Harp", "icon": "https://img.test/h.png", "video": "",
             "link": "https://x.test/h"}]})
        self.assertEqual(self.f.read("moreapp", "icon", "1.png"), picture)

    def test_icon_file_needs_base_url(self):
        self.f.add("a.mid")
        with open(os.path.join(self.f.songs, "i.png"), "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
        self.f.write_json("moreapps.json", {"list": [{"name": "X", "icon": "i.png"}]})
        r = self.f.build()
        self.assertEqual(r.returncode, 1)
        self.assertIn("--base-url", r.stderr)
        # The tree was half written when the fault showed; none of it is left.
        self.assertEqual(self.f.siblings(), ["songs"])


class PageSplitting(Fixture):
    def test_25_songs_in_pages_of_10(self):
        for k in range(1, 26):
            self.f.add("s%02d.mid" % k)
        self.build_ok("--page-size", "10")
        self.assertEqual(self.f.read("checkin").strip(), b"3")
        self.assertEqual([r["i"] for r in self.f.page(1)], list(range(10, 0, -1)))
        self.assertEqual([r["i"] for r in self.f.page(2)], list(range(20, 10, -1)))
        self.assertEqual([r["i"] for r in self.f.page(3)], [25, 24, 23, 22, 21])
        self.assertNotIn("marimba/tablistv2/4", self.f.tree())
        # Loaded last page first, the list runs from the newest song down.
        self.assertEqual([r["i"] for r in self.f.pages()], list(range(25, 0, -1)))

    def test_page_counts(self):
        for songs, size, pages in [(0, 10, 0), (1, 1, 1), (10, 10, 1), (11, 10, 2), (3, 20, 1)]:
            with self.subTest(songs=songs, size=size):
                f = SongsFolder()
                try:
                    for k in range(songs):
                        f.add("s%02d.mid" % k)
                    r = f.build("--page-size", str(size))
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(f.read("checkin"), b"%d\n" % pages)
                    lists = {p for p in f.tree() if p.startswith("marimba/tablistv2/")}
                    self.assertEqual(lists, {"marimba/tablistv2/%d" % k
                                             for k in range(1, pages + 1)})
                finally:
                    f.close()


class StableIds(Fixture):
    def test_adding_and_removing_files_keeps_the_other_ids(self):
        for name in ("a - A.mid", "b - B.mid", "c - C.mid"):
            self.f.add(name)
        self.build_ok()
        self.assertEqual(self.f.ids_by_title(), {"a": 1, "b": 2, "c": 3})

        self.f.remove("b - B.mid")
        self.f.add("0 - New.mid")  # sorts first, yet takes the next id
        self.build_ok()
        self.assertEqual(self.f.ids_by_title(), {"a": 1, "c": 3, "0": 4})
        self.assertNotIn("marimba/tab/2", self.f.tree())

        # A file that comes back has its old id; its id was never handed to another song.
        self.f.add("b - B.mid")
        self.f.add("d - D.mid")
        self.build_ok()
        self.assertEqual(self.f.ids_by_title(), {"a": 1, "b": 2, "c": 3, "0": 4, "d": 5})
        self.assertEqual(self.f.siblings(), ["site", "songs"])

    def test_ids_do_not_come_from_the_old_tree(self):
        self.f.add("x.mid")
        self.f.add("y.mid")
        self.build_ok()
        with open(os.path.join(self.f.songs, "ids.json"), "rb") as kept:
            before = kept.read()
        for name in os.listdir(os.path.join(self.f.out, "marimba", "tab")):
            os.remove(os.path.join(self.f.out, "marimba", "tab", name))
        self.f.remove("x.mid")
        self.build_ok()
        self.assertEqual(self.f.ids_by_title(), {"y": 2})
        with open(os.path.join(self.f.songs, "ids.json"), "rb") as kept:
            self.assertEqual(kept.read(), before)


class SkipsUnreadable(Fixture):
    def test_files_that_are_not_midi_are_skipped_with_a_message(self):
        good = midi_bytes()
        silent = midi_bytes(notes=())
        bad = {
            "garbage.mid": bytes(range(256)) * 4,
            "notes.txt": "not a song\n".encode(),
            "empty.mid": b"",
            "cut.mid": good[: len(good) - 9],
            "silent.mid": silent,
        }
        self.f.add("good.mid", good)
        for name, data in bad.items():
            self.f.add(name, data)
        r = self.build_ok()
        self.assertEqual(self.f.tree(), {"marimba/checkin", "marimba/tablistv2/1", "marimba/tab/1"})
        self.assertEqual(self.f.page(1), [{"i": 1, "n": "good", "a": ""}])
        skipped = [line for line in r.stderr.splitlines() if line.startswith("skipping ")]
        self.assertEqual(sorted(line.split(":")[0] for line in skipped),
                         sorted("skipping " + name for name in bad))


class PathSafety(Fixture):
    def test_titles_and_authors_stay_inside_the_json(self):
        tricky = [("../../escape", "/etc/passwd"), ("a/b", ".."), ("..", "x/../y")]
        for k, (title, author) in enumerate(tricky):
            self.f.add("%d.mid" % k)
        self.f.add("x..y - ..%2F.mid")
        self.f.write_json("index.json", {"%d.mid" % k: {"title": t, "author": a}
                                         for k, (t, a) in enumerate(tricky)})
        self.build_ok()
        self.assertEqual(self.f.tree(), {"marimba/checkin", "marimba/tablistv2/1"} |
                         {"marimba/tab/%d" % k for k in range(1, 5)})
        self.assertEqual(self.f.siblings(), ["site", "songs"])
        names = {(r["n"], r["a"]) for r in self.f.page(1)}
        self.assertEqual(names, set(tricky) | {("x..y", "..%2F")})


class Refusals(Fixture):
    def test_bad_arguments(self):
        songs, out = self.f.songs, self.f.out
        self.f.add("a.mid")
        cases = [
            [], ["build"], ["build", songs], ["publish", songs, out],
            ["build", songs, out, "extra"], ["build", songs, out, "--colour", "red"],
            ["build", songs, out, "--page-size"], ["build", songs, out, "--page-size", "0"],
            ["build", songs, out, "--page-size", "-3"], ["build", songs, out, "--page-size", "ten"],
            ["build", songs, out, "--page-size", "10x"],
            ["build", songs, out, "--base-url", "songs.test"],
            ["build", os.path.join(songs, "missing"), out],
        ]
        for args in cases:
            with self.subTest(args=args):
                r = subprocess.run([PUBLISHER, *args], capture_output=True, text=True)
                self.assertEqual(r.returncode, 1)
                self.assertTrue(r.stderr.strip())
                self.assertFalse(os.path.exists(out))

    def test_help(self):
        r = subprocess.run([PUBLISHER, "--help"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0)
        self.assertIn("tonvale-catalog build SONGS_DIR OUT_DIR", r.stdout)

    def test_a_failed_build_leaves_the_old_tree(self):
        self.f.add("a.mid")
        self.build_ok()
        before = {p: open(os.path.join(self.f.out, p), "rb").read() for p in self.f.tree()}
        self.f.add("b.mid")
        broken = [
            ("index.json", b'{"a.mid": {"title": '),
            ("index.json", b'{"a.mid": {"title": 7}}'),
            ("ids.json", b'{"next": 3, "ids": {"a.mid": 1, "c.mid": 1}}'),
            ("moreapps.json", b'["not", "a", "list"]'),
            ("moreapps.json", b'{"list": [{"icon": "../outside.png"}]}'),
        ]
        for name, data in broken:
            with self.subTest(file=name, data=data):
                self.f.add(name, data)
                r = self.f.build()
                self.assertEqual(r.returncode, 1)
                self.assertIn(name, r.stderr)
                self.f.remove(name)
                after = {p: open(os.path.join(self.f.out, p), "rb").read() for p in self.f.tree()}
                self.assertEqual(after, before)
                self.assertEqual(self.f.siblings(), ["site", "songs"])

    def test_never_replaces_a_folder_that_is_not_a_catalogue(self):
        self.f.add("a.mid")
        os.mkdir(self.f.out)
        with open(os.path.join(self.f.out, "thesis.txt"), "w") as out:
            out.write("keep me")
        for out in (self.f.out, self.f.songs, self.f.root):
            with self.subTest(out=out):
                r = self.f.build(out=out)
                self.assertEqual(r.returncode, 1)
                self.assertTrue(os.path.exists(os.path.join(self.f.songs, "a.mid")))
        self.assertEqual(os.listdir(self.f.out), ["thesis.txt"])


if __name__ == "__main__":
    unittest.main()
