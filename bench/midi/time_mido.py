#!/usr/bin/python3
"""Times Debian's python3-mido parsing MIDI files held in memory: time_mido.py FILE...

Prints one line per file, "SECONDS_PER_READ PATH", the best of three rounds of repeated reads
(each round at least 0.2 s), so the comparison with bench_midi is per read of the same bytes.
"""

import io
import sys
import time

import mido


def seconds_per_read(data):
    best = None
    for _ in range(3):
        reads = 0
        start = time.perf_counter()
        while True:
            mido.MidiFile(file=io.BytesIO(data))
            reads += 1
            elapsed = time.perf_counter() - start
            if elapsed >= 0.2:
                break
        per = elapsed / reads
        best = per if best is None else min(best, per)
    return best


for path in sys.argv[1:]:
    with open(path, 'rb') as f:
        data = f.read()
    print('%.9f %s' % (seconds_per_read(data), path), flush=True)
