"""The tutorial's chords of a Standard MIDI File, worked out from what mido reads, as a second
opinion for the song preparation. Prints one JSON object:

  {"timeToActive": float, "hasNotes": bool, "midiMin": int, "midiMax": int,
   "chords": [{"time": seconds, "notes": [[midi, rightHand, roll], ...]}, ...]}

usage: chords_by_mido.py FILE.mid [TRANSPOSE]
"""

import json
import sys

import mido
import numpy as np

LOWEST, HIGHEST = 48, 89  # the keyboard's bars
DEFAULT_TEMPO = 500000     # microseconds per quarter note: 120 beats per minute


def read_notes(midi):
    """(start, length, pitch, channel) in the order the tutorial takes them: by start tick, and
    at equal ticks by track, then by the order the notes start within the track."""
    notes = []
    for track in midi.tracks:
        now = 0
        sounding = {}  # (channel, pitch) -> indices into notes, earliest first
        for msg in track:
            now += msg.time
            if msg.type == 'note_on' and msg.velocity > 0:
                sounding.setdefault((msg.channel, msg.note), []).append(len(notes))
                notes.append([now, None, msg.note, msg.channel])
            elif msg.type in ('note_off', 'note_on'):
                waiting = sounding.get((msg.channel, msg.note))
                if waiting:
                    start = notes[waiting[0]]
                    start[1] = now - start[0]
                    waiting.pop(0)
        for index in (i for waiting in sounding.values() for i in waiting):
            notes[index][1] = now - notes[index][0]  # never ended: lasts to the track's end
    return sorted(notes, key=lambda n: n[0])  # stable: equal ticks keep the order above


def read_tempos(midi):
    tempos = {}
    for track in midi.tracks:
        now = 0
        for msg in track:
            now += msg.time
            if msg.type == 'set_tempo':
                tempos[now] = msg.tempo
    return sorted(tempos.items())


def seconds_at(tick, tempos, ppq):
    seconds, last_tick, tempo = 0.0, 0, DEFAULT_TEMPO
    for t, us in tempos:
        if t >= tick:
            break
        seconds += (t - last_tick) * tempo / ppq / 1e6
        last_tick, tempo = t, us
    return seconds + (tick - last_tick) * tempo / ppq / 1e6


def chords_of(notes, tempos, ppq, transpose):
    chords = []
    last_tick = -1
    for start, length, pitch, channel in notes:
        if not LOWEST <= pitch <= HIGHEST:
            continue
        if start > last_tick:
            chords.append({"time": seconds_at(start, tempos, ppq), "notes": []})
            last_tick = start
        midi = pitch + transpose
        chord = chords[-1]["notes"]
        same = [n for n in chord if n[0] == midi]
        if same:
            same[0][1] = same[0][1] or channel == 0
            continue
        # Seven sixteenths of a whole note or more, in whole numbers: no rounding to argue over.
        chord.append([midi, channel == 0, length * 16 >= 7 * 4 * ppq])
    for chord in chords:
        right = [n for n in chord["notes"] if n[1]]
        top = max((n[0] for n in right), default=None)
        for n in right:
            n[1] = n[0] == top
    return chords


def main():
    midi = mido.MidiFile(sys.argv[1])
    transpose = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    notes = read_notes(midi)
    tempos = read_tempos(midi)
    opening = tempos[0][1] if tempos and tempos[0][0] == 0 else DEFAULT_TEMPO
    bpm = np.float32(60e6 / opening)
    time_to_active = min(max(np.float32(120) / bpm, np.float32(1)), np.float32(2))
    playable = [p for _, _, p, _ in notes if LOWEST <= p <= HIGHEST]
    print(json.dumps({
        "timeToActive": float(time_to_active),
        "hasNotes": bool(notes),
        "midiMin": min(playable) if playable else None,
        "midiMax": max(playable) if playable else None,
        "chords": chords_of(notes, tempos, midi.ticks_per_beat, transpose),
    }))


if __name__ == "__main__":
    main()
