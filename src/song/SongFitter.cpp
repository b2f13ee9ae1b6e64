#include "song/SongFitter.h"

#include <algorithm>
#include <array>
#include <cstdint>

int SongFitter::rightHandChannel(const std::vector<tonvale::midi::MidiNote>& notes) {
    std::array<std::int64_t, 16> sum{};
    std::array<std::int64_t, 16> count{};
    for (const tonvale::midi::MidiNote& note : notes) {
        if (note.channel < 0 || note.channel > 15 || note.channel == DRUM_CHANNEL)
            continue;
        sum[std::size_t(note.channel)] += note.number;
        ++count[std::size_t(note.channel)];
    }
    int best = -1;
    for (int c = 0; c < 16; ++c) {
        if (count[std::size_t(c)] == 0)
            continue;
        // Averages compared as cross products: exact, so a tie goes to the lower channel on
        // every machine.
        if (best < 0 || sum[std::size_t(c)] * count[std::size_t(best)] >
                            sum[std::size_t(best)] * count[std::size_t(c)])
            best = c;
    }
    return best;
}

int SongFitter::foldIntoKeyboard(int number) {
    // The keyboard spans more than three octaves, so one octave step in either direction
    // always lands on it.
    while (number < LOWEST_BAR)
        number += 12;
    while (number > HIGHEST_BAR)
        number -= 12;
    return number;
}

std::vector<tonvale::midi::MidiNote> SongFitter::fit(std::vector<tonvale::midi::MidiNote> notes) {
    const int right = rightHandChannel(notes);
    std::erase_if(notes,
                  [](const tonvale::midi::MidiNote& n) { return n.channel == DRUM_CHANNEL; });
    for (tonvale::midi::MidiNote& note : notes) {
        if (note.channel == right)
            note.channel = 0;
        else if (note.channel == 0)
            note.channel = right; // never the drums' channel: those notes are gone
        note.number = foldIntoKeyboard(note.number);
    }
    return notes;
}
