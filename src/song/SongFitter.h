#pragma once
// SongFitter: fits a MIDI file written for any instrument to the keyboard, for the files a
// player opens himself (the packaged and catalogue songs are written for it and are not
// fitted). Most files found in the wild keep the melody on some channel other than the first
// and reach far below and above the 42 bars; fitted, the melody is the right hand and every
// note has a bar to fall on.

#include "platform/midi/MidiNote.h"

#include <vector>

class SongFitter {
  public:
    // The General MIDI percussion channel (channel 10 counted from 1): its note numbers name
    // drums, not pitches, so it has no place on the bars.
    static constexpr int DRUM_CHANNEL = 9;
    static constexpr int LOWEST_BAR = 48; // the keyboard's range, MIDI C3..F6
    static constexpr int HIGHEST_BAR = 89;

    // The melodic channel whose notes are highest on average (the lowest such channel on a
    // tie), or -1 when the file has only drums or no notes.
    static int rightHandChannel(const std::vector<tonvale::midi::MidiNote>& notes);

    // The notes, in their order, ready for the tutorial: the drums left out, the right-hand
    // channel and channel 0 swapped (the tutorial's right hand is channel 0), and every note
    // outside 48..89 moved by whole octaves to the nearest octave on the keyboard.
    static std::vector<tonvale::midi::MidiNote> fit(std::vector<tonvale::midi::MidiNote> notes);

    // `number` moved by octaves into 48..89 (unchanged when it is on the keyboard).
    static int foldIntoKeyboard(int number);
};
