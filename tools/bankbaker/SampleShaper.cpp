/*
 * Measures and edits a mono float buffer, with shapeSample running the chain in place: trim the
 * lead-in, level the start, cut the tail, fade it, scale to the wanted loudness. The order
 * matters, since the fade needs the final length and the gain is measured on what the earlier
 * steps left. Trimming and ring detection work from thresholds relative to the buffer's own peak
 * or loudest block, so they do not depend on the render's volume. pitchUp stands apart and returns
 * a new buffer.
 */
#include "SampleShaper.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace tonvale::bankbaker {

namespace {

// The cut-off of 1e-10 is itself -200 dB, so the floor joins the curve without a jump and log10
// never sees zero.
double toDb(double amplitude) {
    return amplitude > 1e-10 ? 20.0 * std::log10(amplitude) : -200.0;
}

constexpr std::size_t BLOCK_FRAMES = SAMPLE_RATE / 100; // 10 ms

// An empty or reversed range gives 0 instead of dividing by zero; evenOut and loudnessDb can pass
// one.
double blockRms(const std::vector<float>& s, std::size_t begin, std::size_t end) {
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        sum += double(s[i]) * s[i];
    }
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

} // namespace

double loudnessDb(const std::vector<float>& samples, double seconds) {
    const auto n = std::min(samples.size(), std::size_t(seconds * SAMPLE_RATE));
    return toDb(blockRms(samples, 0, n));
}

float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (float v : samples) {
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

std::size_t trimLeadingSilence(std::vector<float>& samples, double thresholdDb,
                               std::size_t leadFrames) {
    // At -45 dB the factor is about 0.0056, so a peak of 0.8 puts the onset at the first frame
    // reaching about 0.0045.
    const double threshold = peakOf(samples) * std::pow(10.0, thresholdDb / 20.0);
    std::size_t onset = 0;
    while (onset < samples.size() && std::fabs(samples[onset]) < threshold) {
        ++onset;
    }
    if (onset == samples.size()) {
        return 0;
    }
    // With an onset at frame 1000 and 16 lead frames, 984 are dropped and the 16 kept are scaled
    // by 0/16 to 15/16; the onset frame itself stays untouched.
    const std::size_t drop = onset > leadFrames ? onset - leadFrames : 0;
    samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(drop));
    // The kept lead-in is far below the onset; a fade-in keeps its first frame from stepping.
    const std::size_t lead = onset - drop;
    for (std::size_t i = 0; i < lead; ++i) {
        samples[i] *= float(i) / float(lead);
    }
    return drop;
}

std::size_t ringEnd(const std::vector<float>& samples, double floorDb) {
    double loudest = 0;
    for (std::size_t b = 0; b < samples.size(); b += BLOCK_FRAMES) {
        loudest =
            std::max(loudest, blockRms(samples, b, std::min(samples.size(), b + BLOCK_FRAMES)));
    }
    const double floor = loudest * std::pow(10.0, floorDb / 20.0);
    std::size_t end = 0;
    // A second pass is needed because the floor hangs on the loudest block, and it runs to the end
    // so that a quiet gap between strokes does not count as the end of the ring.
    for (std::size_t b = 0; b < samples.size(); b += BLOCK_FRAMES) {
        const std::size_t e = std::min(samples.size(), b + BLOCK_FRAMES);
        // The strict comparison makes a silent buffer, whose floor is 0, end at frame 0.
        if (blockRms(samples, b, e) > floor) {
            end = e;
        }
    }
    return end;
}

void fadeOut(std::vector<float>& samples, std::size_t fadeFrames) {
    const std::size_t n = std::min(fadeFrames, samples.size());
    if (n == 0) {
        return;
    }
    const std::size_t start = samples.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        // Runs from 1 at the first faded frame to exactly 0 at the last one.
        const double x = n > 1 ? double(i) / double(n - 1) : 1.0;
        samples[start + i] *= float(0.5 * (1.0 + std::cos(std::numbers::pi * x)));
    }
}

std::vector<float> pitchUp(const std::vector<float>& samples, double ratio) {
    // Written as a negated range so that NaN is refused too.
    if (!(ratio >= 1.0 && ratio <= 8.0)) {
        throw std::runtime_error("pitch ratio outside 1..8");
    }
    // Played back `ratio` times faster: read it as recorded at ratio x 44100 Hz and convert.
    const double inRate = SAMPLE_RATE * ratio;
    // One second at ratio 2 needs about 22050 frames; the extra 64 leave room for rounding, and
    // the resize below cuts to what was made.
    std::vector<float> out(std::size_t(double(samples.size()) / ratio) + 64);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    std::size_t used = 0, made = 0;
    const soxr_error_t err =
        soxr_oneshot(inRate, SAMPLE_RATE, 1, samples.data(), samples.size(), &used, out.data(),
                     out.size(), &made, nullptr, &quality, nullptr);
    if (err) {
        throw std::runtime_error(std::string("resampling failed: ") + err);
    }
    out.resize(made);
    return out;
}

void evenOut(std::vector<float>& samples, double untilSeconds, double windowSeconds) {
    const std::size_t until = std::min(samples.size(), std::size_t(untilSeconds * SAMPLE_RATE));
    const auto half = std::size_t(windowSeconds * SAMPLE_RATE / 2);
    const double target =
        blockRms(samples, 0, std::min(samples.size(), std::size_t(0.2 * SAMPLE_RATE)));
    if (until == 0 || target <= 0) {
        return;
    }
    // Gains at 10 ms steps from the level around each step, then interpolated per frame.
    std::vector<double> gains;
    // Runs one block past `until` so that the interpolation below always finds a gain at k + 1.
    for (std::size_t at = 0; at <= until + BLOCK_FRAMES; at += BLOCK_FRAMES) {
        const std::size_t b = at > half ? at - half : 0;
        const double level = blockRms(samples, b, std::min(samples.size(), at + half));
        // With a target of 0.1, a level of 0.08 gives a gain of 1.25, while 0.02 would ask for 5
        // and is held to 2. A silent window keeps gain 1.
        gains.push_back(level > 0 ? std::clamp(target / level, 0.5, 2.0) : 1.0);
    }
    const std::size_t last = std::min(until, (gains.size() - 1) * BLOCK_FRAMES);
    const double hold = gains[last / BLOCK_FRAMES];
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double g = hold;
        if (i < last) {
            const std::size_t k = i / BLOCK_FRAMES;
            const double f = double(i % BLOCK_FRAMES) / BLOCK_FRAMES;
            g = gains[k] + (gains[k + 1] - gains[k]) * f;
        }
        samples[i] = float(samples[i] * g);
    }
}

void shapeSample(std::vector<float>& samples, double lengthSeconds, double fadeSeconds,
                 double targetDb, double evenSeconds) {
    if (peakOf(samples) < 1e-6f) {
        throw std::runtime_error("the render is silent");
    }
    trimLeadingSilence(samples);
    if (evenSeconds > 0) {
        evenOut(samples, evenSeconds);
    }
    const auto cap = std::size_t(lengthSeconds * SAMPLE_RATE);
    samples.resize(std::min({samples.size(), cap, ringEnd(samples)}));
    // Limited to half the sample, so a short one keeps its attack at full level.
    fadeOut(samples, std::min(std::size_t(fadeSeconds * SAMPLE_RATE), samples.size() / 2));
    const double gain = std::pow(10.0, (targetDb - loudnessDb(samples)) / 20.0);
    for (float& v : samples) {
        v = float(v * gain);
    }
    // Peaks are checked after scaling because the gain follows RMS: a spiky sample can meet the
    // loudness target and still pass full scale.
    const float peak = peakOf(samples);
    if (peak >= 1.0f) {
        throw std::runtime_error("the sample would clip at the target loudness (peak " +
                                 std::to_string(toDb(peak)) + " dB)");
    }
}

} // namespace tonvale::bankbaker
