#include "NoteName.h"

#include <cmath>

namespace tonvale::bankbaker {

std::string midiFullName(int midi) {
    static const char* const BASE[12] = {"C", "C", "D", "D", "E", "F",
                                         "F", "G", "G", "A", "A", "B"};
    static const bool SHARP[12] = {false, true,  false, true,  false, false,
                                   true,  false, true,  false, true,  false};
    // Floor division keeps the octave right for every pitch the table can hold.
    const int pitchClass = ((midi % 12) + 12) % 12;
    const int octave = (midi - pitchClass) / 12 - 1;
    return std::string(BASE[pitchClass]) + std::to_string(octave) + (SHARP[pitchClass] ? "#" : "");
}

double midiFrequency(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

} // namespace tonvale::bankbaker
