"""Shared pieces of the publisher's tests: MIDI files written by mido (an independent writer),
a songs folder in a temporary directory, and running tonvale-catalog."""

import io
import json
import os
import subprocess
import tempfile

import mido

PUBLISHER = os.environ.get("TONVALE_CATALOG", "tonvale-catalog")


def midi_bytes(notes=(60, 64, 67), ticks=240):
    """A small format-1 file with one note track, as another tool would write it."""
    song = mido.MidiFile(type=1, ticks_per_beat=480)
    tempo = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=500000, time=0)])
    track = mido.MidiTrack()
    for note in notes:
        track.append(mido.Message("note_on", note=note, velocity=90, channel=0, time=0))
        track.append(mido.Message("note_off", note=note, velocity=0, channel=0, time=ticks))
    song.tracks += [tempo, track]
    out = io.BytesIO()
    song.save(file=out)
    return out.getvalue()


class SongsFolder:
    """A temporary songs folder and an output folder beside it."""

    def __init__(self):
        self._temp = tempfile.TemporaryDirectory(prefix="tonvale-catalog-")
        self.root = self._temp.name
        self.songs = os.path.join(self.root, "songs")
        self.out = os.path.join(self.root, "site")
        os.mkdir(self.songs)

    def close(self):
        self._temp.cleanup()

    def add(self, name, data=None):
        with open(os.path.join(self.songs, name), "wb") as f:
            f.write(midi_bytes() if data is None else data)

    def remove(self, name):
        os.remove(os.path.join(self.songs, name))

    def write_json(self, name, value):
        with open(os.path.join(self.songs, name), "w", encoding="utf-8") as f:
            json.dump(value, f, ensure_ascii=False)

    def build(self, *extra, songs=None, out=None):
        return subprocess.run(
            [PUBLISHER, "build", songs or self.songs, out or self.out, *extra],
            capture_output=True, text=True)

    def read(self, *parts):
        with open(os.path.join(self.out, "marimba", *parts), "rb") as f:
            return f.read()

    def page(self, k):
        return json.loads(self.read("tablistv2", str(k)).decode("utf-8"))["list"]

    def pages(self):
        """Every record, in the order the app loads them: the last page first."""
        count = int(self.read("checkin").decode().strip())
        return [r for k in range(count, 0, -1) for r in self.page(k)]

    def ids_by_title(self):
        return {r["n"]: r["i"] for r in self.pages()}

    def tree(self):
        """Every file of the output tree, as paths relative to it."""
        found = set()
        for folder, _, files in os.walk(self.out):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), self.out))
        return found

    def siblings(self):
        return sorted(os.listdir(self.root))
