#pragma once
// The bank table bankbaker renders, read from banks.txt (see the comments at its top).

#include <filesystem>
#include <string>
#include <vector>

namespace tonvale::bankbaker {

enum class NameStyle { Note, Midi };
enum class StrokeStyle { Strike, Roll };

struct BankSettings {
    std::string folder; // bank folder under the assets folder, e.g. "MarimbaTone/Yarn"
    int program = 0;    // General MIDI program, 0..127
    int first = 0;      // lowest MIDI pitch of the bank's files
    int last = 0;       // highest MIDI pitch of the bank's files
    NameStyle names = NameStyle::Note;
    StrokeStyle style = StrokeStyle::Strike;
    int velocity = 100;       // MIDI velocity 1..127
    double holdSeconds = 0;   // tremolo length of a roll
    double lengthSeconds = 0; // cap on the length of a sample
    double fadeSeconds = 0;   // fade at the end of a sample
    int top = 127;            // highest pitch rendered directly; above it, resampled from here
    bool tune = true;         // measure each note and bend it onto its pitch
    bool tame = false;        // hold the partials under the fundamental while it is heard
};

struct BakeSettings {
    double targetDb = -20; // RMS of the first 200 ms of every sample, dB re full scale
    std::vector<BankSettings> banks;
};

// Parses the text of banks.txt; throws std::runtime_error naming the line on bad input.
BakeSettings parseBakeSettings(const std::string& text);

// Reads and parses a banks.txt file; throws std::runtime_error when it cannot be read.
BakeSettings loadBakeSettings(const std::filesystem::path& path);

// File name (without ".wav") of MIDI pitch `midi` in a bank: "C3", "D3#" or "48".
std::string sampleName(const BankSettings& bank, int midi);

} // namespace tonvale::bankbaker
