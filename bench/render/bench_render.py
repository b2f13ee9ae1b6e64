#!/usr/bin/python3
"""Whole-process wall time of `tonvale render` against FluidSynth's file renderer on the same
MIDI files, the commands' runs interleaved in one process.

    tonvale render SONG.mid -o OUT.wav                      (marimba, x1, no reverb)
    fluidsynth -ni -R 0 -C 0 -r 44100 -F OUT.wav FluidR3_GM.sf2 SONG.mid

Both write a WAV file of the whole song to the same folder: a temporary folder on /tmp (the
disk) by default, and with --folder any others in turn (/dev/shm keeps the disk out of it).
tonvale writes through a temporary file that it flushes to disk before renaming it, FluidSynth
writes its file in place without flushing, so on a disk the flush is part of tonvale's time only.
Before each timed run everything written so far is flushed (untimed), so that no run pays for
the write-back of the run before it.
The songs are made from the packaged ones with mido: packaged songs played one after
another until the length asked for is reached (about 3 and about 10 minutes by default), every
note kept with its channel, in seconds at a fixed tempo.

Each run is a fresh process (posix_spawn, output to /dev/null) timed from spawn to exit on the
monotonic clock, so start-up, loading the samples or the SoundFont, rendering and writing all
count. Prints per song the median and spread (10th..90th percentile, min..max) of each side,
the ratio of the medians, and tonvale's time per minute of song (flat when the time is linear in
the song's length). Exits 1 when a command fails.

    bench_render.py --tonvale build/app/tonvale --songs build/assets/Song [--runs 15]
                    [--minutes 3,10] [--folder /tmp --folder /dev/shm]

--tonvale may be given more than once, as NAME=PATH, to race two builds (say before=... and
after=...) against each other and FluidSynth in the same run: every command's runs are
interleaved, the order rotating from run to run, and each build gets its own ratio to FluidSynth
and to the first build. Each build writes its own file, so no build ever replaces another's.
"""

import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from process_timing import describe, run_once  # noqa: E402

import mido

PYTHON = "/usr/bin/python3"
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
FLUIDSYNTH = "/usr/bin/fluidsynth"
TICKS_PER_QUARTER = 480
MICROS_PER_QUARTER = 500000  # 120 bpm: 960 ticks a second


def make_song(song_folder, minutes, path):
    """Packaged songs 1..9 (again from 1 when they run out) one after another, a second apart,
    with no note starting after `minutes`; written as one format-0 track at a fixed tempo."""
    end = minutes * 60.0
    events = []  # (seconds, order, message)
    sounding = set()
    offset = 0.0
    index = 0
    while offset < end:
        song = mido.MidiFile(os.path.join(song_folder, "%d.mid" % (index % 9 + 1)))
        now = 0.0
        for msg in song:  # times in seconds, every track merged, tempo map applied
            now += msg.time
            if msg.type not in ("note_on", "note_off"):
                continue
            key = (msg.channel, msg.note)
            if msg.type == "note_on" and msg.velocity > 0:
                if offset + now >= end:
                    continue
                sounding.add(key)
                events.append((offset + now, 1, msg.copy(time=0)))
            elif key in sounding:
                sounding.discard(key)
                events.append((offset + now, 0, msg.copy(time=0)))
        offset += now + 1.0
        index += 1
    events.sort(key=lambda e: (e[0], e[1]))
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=MICROS_PER_QUARTER, time=0))
    last = 0
    for seconds, _, msg in events:
        tick = int(round(seconds * 1e6 / MICROS_PER_QUARTER * TICKS_PER_QUARTER))
        track.append(msg.copy(time=tick - last))
        last = tick
    track.append(mido.MetaMessage("end_of_track", time=0))
    out = mido.MidiFile(type=0, ticks_per_beat=TICKS_PER_QUARTER)
    out.tracks.append(track)
    out.save(path)
    return mido.MidiFile(path).length


def run_folder(args, folder):
    with tempfile.TemporaryDirectory(dir=folder) as work:
        songs = []
        for minutes in [float(m) for m in args.minutes.split(",")]:
            path = os.path.join(work, "song-%gmin.mid" % minutes)
            songs.append((path, make_song(args.songs, minutes, path)))
        print("tonvale render vs fluidsynth -F (FluidR3_GM, -R 0 -C 0 -r 44100), files in %s, "
              "%d runs each, interleaved; wall ms, median [p10..p90] (min..max)"
              % (folder, args.runs))
        width = max(len(name) for name, _ in args.tonvale + [("fluidsynth", None)])
        per_minute = []  # (length, {name: ms per minute})
        for path, length in songs:
            sides = [(name, [exe, "render", path, "-o", os.path.join(work, "%s.wav" % name)])
                     for name, exe in args.tonvale]
            sides.append(("fluidsynth", [FLUIDSYNTH, "-ni", "-R", "0", "-C", "0", "-r", "44100",
                                         "-F", os.path.join(work, "fluidsynth.wav"), SOUNDFONT,
                                         path]))
            for _ in range(args.warm_up):
                for _, argv in sides:
                    run_once(argv)
            times = {name: [] for name, _ in sides}
            for i in range(args.runs):
                # Rotate which side goes first, so none always runs on a warmer machine or right
                # after the same neighbour.
                for k in range(len(sides)):
                    name, argv = sides[(i + k) % len(sides)]
                    # A command that leaves its file unflushed (FluidSynth) leaves its write-back
                    # to whatever runs next, and a flush then waits for it too: every run starts
                    # with nothing left to write (untimed), so each pays for its own file only.
                    os.sync()
                    times[name].append(run_once(argv))
            print("%s (%.1f s of song)" % (os.path.basename(path), length))
            stats = {name: describe(t) for name, t in times.items()}
            for name, _ in sides:
                print("  %-*s %8.1f [%.1f..%.1f] (%.1f..%.1f)" % ((width, name) + stats[name]))
            theirs = times["fluidsynth"]
            for name, _ in args.tonvale:
                ratios = sorted(y / x for x, y in zip(times[name], theirs))
                print("  fluidsynth / %s: %.1fx (per-run ratios %.1f..%.1f)" %
                      (name, stats["fluidsynth"][0] / stats[name][0], ratios[0], ratios[-1]))
            first = args.tonvale[0][0]
            for name, _ in args.tonvale[1:]:
                ratios = sorted(x / y for x, y in zip(times[first], times[name]))
                print("  %s / %s: %.2fx (per-run ratios %.2f..%.2f)" %
                      (first, name, stats[first][0] / stats[name][0], ratios[0], ratios[-1]))
            per_minute.append((length, {name: stats[name][0] / (length / 60.0)
                                        for name, _ in sides}))
        print("time per minute of song (ms/min): " + "; ".join(
            "%.0f s: " % length + ", ".join("%s %.1f" % kv for kv in rates.items())
            for length, rates in per_minute))
        if len(per_minute) >= 2:
            # The cost of each further minute, between the shortest and the longest song: flat
            # per-minute figures mean time linear in the length (plus a fixed start-up).
            (l0, r0), (l1, r1) = per_minute[0], per_minute[-1]
            print("each further minute (ms): " + ", ".join(
                "%s %.1f" % (name, (r1[name] * l1 - r0[name] * l0) / (l1 - l0)) for name in r0))


def tonvale_build(text):
    """NAME=PATH, or a bare PATH named "tonvale"."""
    name, sep, path = text.partition("=")
    if not sep:
        return ("tonvale", text)
    if not name or not path or name == "fluidsynth" or "/" in name:
        raise argparse.ArgumentTypeError("want NAME=PATH, not %r" % text)
    return (name, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tonvale", required=True, action="append", type=tonvale_build,
                        help="the tonvale executable, or NAME=PATH; may be given more than once")
    parser.add_argument("--songs", required=True, help="the folder of the packaged songs")
    parser.add_argument("--runs", type=int, default=15, help="runs of each command per song")
    parser.add_argument("--warm-up", type=int, default=2, help="untimed runs of each first")
    parser.add_argument("--minutes", default="3,10", help="song lengths, comma-separated")
    parser.add_argument("--folder", action="append", default=None,
                        help="where the files go, a temporary folder inside it (default /tmp); "
                        "may be given more than once")
    args = parser.parse_args()
    if args.runs < 2:
        parser.error("--runs needs at least 2")
    names = [name for name, _ in args.tonvale]
    if len(set(names)) != len(names):
        parser.error("each --tonvale needs a name of its own (NAME=PATH)")
    for need in (FLUIDSYNTH, SOUNDFONT):
        if not os.path.exists(need):
            print("bench_render: %s is missing (scripts/install-deps.sh installs it)" % need,
                  file=sys.stderr)
            return 1

    try:
        for folder in args.folder or ["/tmp"]:
            run_folder(args, folder)
    except RuntimeError as e:
        print("bench_render: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
