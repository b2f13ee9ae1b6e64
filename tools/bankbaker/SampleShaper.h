#pragma once
// Turns a raw mono render into a bank sample: onset at the first frame, a natural end, a fade
// that leaves no click, and the bank's loudness. Every function works on 44100 Hz mono floats.

#include <cstddef>
#include <vector>

namespace tonvale::bankbaker {

constexpr int SAMPLE_RATE = 44100;

// RMS of the first `seconds` of `samples` (or all of them when shorter), dB re full scale;
// -200 for silence.
double loudnessDb(const std::vector<float>& samples, double seconds = 0.2);

// Largest absolute sample value.
float peakOf(const std::vector<float>& samples);

// Drops the silence before the onset: everything before the first frame within
// `thresholdDb` of the peak, less `leadFrames` frames that are kept and faded in.
// Returns the number of frames dropped.
std::size_t trimLeadingSilence(std::vector<float>& samples, double thresholdDb = -45.0,
                               std::size_t leadFrames = 16);

// Frame count up to the end of the last 10 ms block whose RMS lies within `floorDb` of the
// loudest block: what is left after it is inaudible under the rest of the ring.
std::size_t ringEnd(const std::vector<float>& samples, double floorDb = -60.0);

// Raised-cosine fade over the last `fadeFrames` frames (all of them when shorter), ending at
// exactly zero so that a voice reaching the end never clicks.
void fadeOut(std::vector<float>& samples, std::size_t fadeFrames);

// The same sound `ratio` times higher (and that much shorter), at the same sample rate.
// Ratio 1..8; throws std::runtime_error when the resampler fails.
std::vector<float> pitchUp(const std::vector<float>& samples, double ratio);

// Rides the level of the first `untilSeconds` so that every stretch of `windowSeconds` is as
// loud as the first 200 ms, by at most 6 dB either way, and holds the last gain after it. A
// roll's strokes meet their predecessors' rings at random phases and would swell and sag.
void evenOut(std::vector<float>& samples, double untilSeconds, double windowSeconds = 0.15);

// Trims, evens out the first `evenSeconds` (0 for none), ends the ring at its natural end or
// at `lengthSeconds`, fades the last `fadeSeconds` and scales to `targetDb` (loudnessDb).
// Throws std::runtime_error when the render is silent or the scaled sample would clip.
void shapeSample(std::vector<float>& samples, double lengthSeconds, double fadeSeconds,
                 double targetDb, double evenSeconds = 0);

} // namespace tonvale::bankbaker
