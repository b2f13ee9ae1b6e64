#pragma once
// Reading bank samples back and measuring them, independently of the baker's own code.

#include <filesystem>
#include <string>
#include <vector>

namespace tonvale::banktest {

struct WavData {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int formatCode = 0;
    std::vector<float> samples; // interleaved, -1..1
};

// Reads a RIFF WAVE file with 16-bit PCM data; throws std::runtime_error on anything else.
WavData readWav(const std::filesystem::path& path);

// RMS of samples [begin, end) in dB re full scale; -200 for silence.
double rmsDb(const std::vector<float>& s, std::size_t begin, std::size_t end);

// Fundamental frequency in Hz of a mallet sound, from the spectrum of `seconds` of the signal
// starting at `offsetSeconds`: the lowest partial within `floorDb` of the strongest one
// (mallet bars put most energy in overtones four or more times higher, so the strongest peak
// is not always the fundamental), then the strongest peak within a semitone of it (tremolo
// motors and rolls put weaker side lines beside each partial), refined by parabolic
// interpolation on the log spectrum. Returns 0 when nothing stands out.
double fundamentalHz(const std::vector<float>& s, int sampleRate, double offsetSeconds,
                     double seconds, double floorDb = -30.0);

// The same for a roll: its strokes fall at uneven times, so each partial is a hump of lines
// rather than one line, and the pitch is the hump's centre of power (within a quarter tone
// of its strongest line). The mallet's noise at every stroke calls for a higher floor.
double rollFundamentalHz(const std::vector<float>& s, int sampleRate, double offsetSeconds,
                         double seconds, double floorDb = -20.0);

// Cents from `referenceHz` to `hz`.
double centsBetween(double hz, double referenceHz);

} // namespace tonvale::banktest
