"""libcurl, its TLS stack and ICU are in the online module, which the app opens on first use.

The app's executable does not name them. The dynamic loader's own record of every object it
maps (LD_DEBUG=files) shows none of them in a headless run that stays off line; opening the
catalogue loads the module, found beside the executable, and them through it, and the module
serves the catalogue. An app whose module is missing or broken shows the catalogue's
connection error and goes on running; a module in the working folder or on LD_LIBRARY_PATH is
never taken in its place."""

import os
import shutil
import subprocess
import tempfile
import unittest

APP = os.environ["TONVALE_APP_EXE"]
MODULE = "libtonvale-online.so"
LSAN = os.environ.get("TONVALE_LSAN_SUPPRESSIONS", "")
# Library file names (without their version) that only the online module may bring in.
ONLINE_ONLY = ("libcurl", "libssl", "libcrypto", "libgnutls", "libnettle", "libhogweed",
               "libp11-kit", "libkrb5", "libgssapi_krb5", "libldap", "libssh2", "librtmp",
               "libnghttp2", "libpsl", "libicuuc", "libicui18n", "libicudata", MODULE)
DIALOG = "WorldCanvas/PanelGeneral"


def online_only(names):
    return sorted({n for n in names for lib in ONLINE_ONLY
                   if n == lib or n.startswith(lib + ".") or n.startswith(lib + "-")})


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return [line.split("[", 1)[1].rstrip("]") for line in out.splitlines() if "(NEEDED)" in line]


def loads(record):
    """(file name, what loaded it) for each object the dynamic loader mapped, from the files
    LD_DEBUG=files wrote into the folder `record`. What loaded an object is the object that
    needs it, or "dlopen" for one opened at run time (a sanitizer's runtime may do the
    opening for the app)."""
    out = []
    for name in os.listdir(record):
        with open(os.path.join(record, name)) as f:
            for line in f:
                # "PID: file=libcurl.so.4 [0];  needed by /path/libtonvale-online.so [0]"
                if "file=" not in line:
                    continue
                file = os.path.basename(line.split("file=", 1)[1].split(" ", 1)[0])
                if "dynamically loaded by" in line:
                    out.append((file, "dlopen"))
                elif "needed by" in line:
                    by = line.rsplit(" by ", 1)[1].split(" [", 1)[0]
                    out.append((file, os.path.basename(by)))
    return out


class OnlineModule(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="tonvale-module-")
        self.work = os.path.join(self.tmp.name, "work")
        os.makedirs(self.work)

    def tearDown(self):
        self.tmp.cleanup()

    def run_app(self, app, lines, **extra):
        script = os.path.join(self.work, "script.txt")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        env = dict(os.environ, TONVALE_DATA_DIR=os.path.join(self.tmp.name, "data"),
                   TONVALE_CACHE_DIR="", TONVALE_SERVICE_URL="", SDL_AUDIODRIVER="dummy", **extra)
        if LSAN:
            env["LSAN_OPTIONS"] = "suppressions=" + LSAN
        done = subprocess.run([app, "--headless", "--size", "1280x720", "--script", script],
                              cwd=self.work, env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stderr

    def run_recorded(self, lines):
        record = tempfile.mkdtemp(dir=self.tmp.name)
        err = self.run_app(APP, lines, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(record, "ld"))
        return loads(record), err

    def test_the_executable_names_none_of_the_online_libraries(self):
        self.assertIn("libSDL2-2.0.so.0", needed(APP))  # the reading itself works
        self.assertEqual(online_only(needed(APP)), [])
        self.assertIn("libcurl.so.4", needed(os.path.join(os.path.dirname(APP), MODULE)))

    def test_they_are_loaded_only_once_the_catalogue_opens(self):
        offline, _ = self.run_recorded(["frames 45", "tap UICanvas/PanelTrain/Card/ButtonOk",
                                        "frames 120", "quit"])
        self.assertIn(("libSDL2-2.0.so.0", "tonvale-app"), offline)  # the record is read right
        self.assertEqual(online_only(name for name, _ in offline), [])

        online, err = self.run_recorded([
            "frames 45",
            "tap UICanvas/PanelTrain/Card/ButtonOk",
            # No content server: the sample catalogue among the assets, read through file://.
            "tap UICanvas/ButtonWorld",
            "wait-network",
            "expect %s active false" % DIALOG,
            "expect WorldCanvas/Scroller/Content/#0 active true",
            "quit",
        ])
        self.assertIn((MODULE, "dlopen"), online)
        self.assertFalse([by for name, by in online if name == MODULE and by != "dlopen"])
        self.assertIn(("libcurl.so.4", MODULE), online)
        self.assertTrue(any(name.startswith("libicui18n.so") and by == MODULE
                            for name, by in online), online)
        self.assertNotIn("online module", err)

    def test_without_its_module_the_catalogue_shows_a_connection_error(self):
        # The app alone in a folder of its own, with nothing beside it, or with a file of the
        # module's name that is no module; a real module waits in the working folder and on
        # LD_LIBRARY_PATH, where it must not be looked for.
        shutil.copy(os.path.join(os.path.dirname(APP), MODULE), os.path.join(self.work, MODULE))
        for case, beside in (("absent", None), ("not a module", b"not an ELF file\n")):
            with self.subTest(case):
                folder = os.path.join(self.tmp.name, case.replace(" ", "-"), "bin")
                os.makedirs(folder)
                app = os.path.join(folder, "tonvale-app")
                shutil.copy(APP, app)
                if beside is not None:
                    with open(os.path.join(folder, MODULE), "wb") as f:
                        f.write(beside)
                err = self.run_app(app, [
                    "frames 45",
                    "tap UICanvas/PanelTrain/Card/ButtonOk",
                    "tap UICanvas/ButtonWorld",
                    "wait-network",
                    "expect %s active true" % DIALOG,
                    'expect %s/Message text "Connection error. Try again!"' % DIALOG,
                    # Again: the reason goes to the log the first time only.
                    "tap %s/ButtonLeft" % DIALOG,
                    "tap WorldCanvas/TopBar/ButtonRefresh",
                    "wait-network",
                    "expect %s active true" % DIALOG,
                    "quit",
                ], LD_LIBRARY_PATH=self.work)
                self.assertEqual(err.count("the online module cannot be loaded"), 1, err)
                if beside is None:
                    self.assertIn("not found in " + folder, err)


if __name__ == "__main__":
    unittest.main()
