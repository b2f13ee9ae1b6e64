#pragma once

#include <string>

namespace tonvale::bankbaker {

// Name of a sounding MIDI pitch as the bars ask for their samples: letter, octave, then the
// sharp sign ("C3" for 48, "D3#" for 51, "C-1" for 0). Pitch 0..127.
std::string midiFullName(int midi);

// Frequency in Hz of MIDI pitch `midi` with A4 (69) at 440 Hz.
double midiFrequency(double midi);

} // namespace tonvale::bankbaker
