"""The melodic notes of a Standard MIDI File as mido reads them, for a second opinion on fitting
a file to the keyboard. Prints one JSON list of [tick, seconds, pitch, channel], ascending by
tick (equal ticks in track order), without the drums of channel 10 (index 9).

usage: notes_by_mido.py FILE.mid
"""

import json
import os
import sys

import mido

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'song'))
from chords_by_mido import read_notes, read_tempos, seconds_at  # noqa: E402

DRUMS = 9


def main():
    midi = mido.MidiFile(sys.argv[1])
    tempos = read_tempos(midi)
    notes = [[start, seconds_at(start, tempos, midi.ticks_per_beat), pitch, channel]
             for start, _, pitch, channel in read_notes(midi) if channel != DRUMS]
    print(json.dumps(notes))


if __name__ == '__main__':
    main()
