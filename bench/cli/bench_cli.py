#!/usr/bin/python3
"""Whole-process time of `tonvale inspect FILE` against Debian's python3-mido reading the same
file (`python3 -c 'import mido; mido.MidiFile(FILE)'`), the two commands' runs alternated.

Each run is a fresh process started the same way (posix_spawn, output to /dev/null) and timed
from spawn to exit on the monotonic clock, so start-up, library loading and reading all count.
Prints per file the median and spread (10th..90th percentile, min..max) of each side and the
ratio of the medians. Exits 1 when a command fails.

    bench_cli.py --tonvale build/app/tonvale [--runs 50] [FILE.mid ...]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from process_timing import describe, run_once  # noqa: E402

PYTHON = "/usr/bin/python3"
# The file name travels as an argument, never inside the code string.
MIDO_CODE = "import sys, mido; mido.MidiFile(sys.argv[1])"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tonvale", required=True, help="the tonvale executable")
    parser.add_argument("--runs", type=int, default=50, help="runs of each command per file")
    parser.add_argument("--warm-up", type=int, default=3, help="untimed runs of each first")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if args.runs < 2:
        parser.error("--runs needs at least 2")
    files = [f for f in args.files if os.path.isfile(f)]
    if not files:
        print("bench_cli: no MIDI files to time", file=sys.stderr)
        return 1
    tonvale = os.path.abspath(args.tonvale)

    print(f"whole-process time, {args.runs} alternated runs of each command per file (ms):")
    print(f"{'file':<34} {'command':<14} {'median':>8} {'p10..p90':>16} {'min..max':>16}")
    worst = None
    for path in files:
        commands = {
            "tonvale": [tonvale, "inspect", path],
            "python mido": [PYTHON, "-c", MIDO_CODE, path],
        }
        for _ in range(args.warm_up):
            for argv in commands.values():
                run_once(argv)
        times = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, argv in commands.items():
                times[name].append(run_once(argv))
        stats = {name: describe(t) for name, t in times.items()}
        for name, (median, p10, p90, low, high) in stats.items():
            print(f"{os.path.basename(path):<34} {name:<14} {median:8.2f} "
                  f"{p10:7.2f}..{p90:<7.2f} {low:7.2f}..{high:<7.2f}")
        ratio = stats["python mido"][0] / stats["tonvale"][0]
        print(f"{'':<34} {'ratio':<14} {ratio:8.1f}x  (mido median / tonvale median)")
        worst = ratio if worst is None else min(worst, ratio)
    print(f"lowest ratio: {worst:.1f}x (goal: at least 20x)")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RuntimeError as e:
        print("bench_cli:", e, file=sys.stderr)
        sys.exit(1)
