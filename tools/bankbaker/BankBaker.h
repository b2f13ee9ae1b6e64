#pragma once
// Renders every sample of a bank table into an assets folder, in parallel.

#include "BankSettings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tonvale::bankbaker {

class NoteRenderer;

struct SampleReport {
    std::string path;  // relative to the assets folder, with ".wav"
    double loudnessDb; // first 200 ms, RMS dB re full scale
    double peakDb;     // dB re full scale
    double seconds;    // length
};

// The finished sample of MIDI pitch `midi` of `bank`: rendered (or resampled from the bank's
// top pitch), trimmed, ended and scaled to `targetDb`.
std::vector<float> bakeSample(NoteRenderer& renderer, const BankSettings& bank, int midi,
                              double targetDb);

// Bakes every file of `settings` under `outDir` with `threads` threads (1..64), each with
// its own synthesizer. Throws std::runtime_error with the first failure; files already
// written stay (each is complete).
std::vector<SampleReport> bakeAll(const BakeSettings& settings,
                                  const std::filesystem::path& soundFont,
                                  const std::filesystem::path& outDir, int threads);

} // namespace tonvale::bankbaker
