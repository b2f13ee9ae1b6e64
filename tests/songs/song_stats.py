"""Reads a Standard MIDI File with mido (an independent reader) into notes and a tempo map."""

import mido


class Song:
    def __init__(self, path):
        self.midi = mido.MidiFile(path)
        self.ppq = self.midi.ticks_per_beat
        self.tempos = []  # (tick, microseconds per quarter)
        self.time_signatures = []
        self.notes = []  # (start, length, pitch, channel)
        for track in self.midi.tracks:
            now = 0
            sounding = {}
            for msg in track:
                now += msg.time
                if msg.type == 'set_tempo':
                    self.tempos.append((now, msg.tempo))
                elif msg.type == 'time_signature':
                    self.time_signatures.append((now, msg.numerator, msg.denominator))
                elif msg.type == 'note_on' and msg.velocity > 0:
                    key = (msg.channel, msg.note)
                    assert key not in sounding, f"{path}: note {key} starts twice at {now}"
                    sounding[key] = now
                elif msg.type in ('note_off', 'note_on'):
                    key = (msg.channel, msg.note)
                    start = sounding.pop(key)
                    self.notes.append((start, now - start, msg.note, msg.channel))
            assert not sounding, f"{path}: notes left sounding {sounding}"
        self.tempos.sort()
        self.notes.sort(key=lambda n: (n[0], n[3], n[2]))

    def seconds_at(self, tick):
        """Ticks to seconds through the tempo map (120 BPM before the first tempo)."""
        seconds, last_tick, tempo = 0.0, 0, 500000
        for t, us in self.tempos:
            if t >= tick:
                break
            seconds += (t - last_tick) * tempo / self.ppq / 1e6
            last_tick, tempo = t, us
        return seconds + (tick - last_tick) * tempo / self.ppq / 1e6

    def length_seconds(self):
        return self.seconds_at(max(s + l for s, l, _, _ in self.notes))

    def bpms(self):
        return [60e6 / us for _, us in self.tempos]
