// The reverb.
//
// Topology: the input (mono sum) is shaped by a high shelf at HF Reference (Room HF) and a low
// shelf at LF Reference (Room LF) and written into one pre-delay line. Six early taps, starting
// at Reflections Delay and alternating left / right, give the reflections; the signal at
// Reflections Delay + Reverb Delay passes three all-pass diffusers into an 8-line feedback
// delay network with a Householder matrix. Each line decays by 10^(-3 L / (fs T60)) and carries
// a one-pole low-pass set so that the decay time at HF Reference is Decay Time x Decay HF Ratio.
// Left and right are two different sign patterns over the lines' inputs.
//
// Audio-thread rules as in MixerCore.cpp: process() never allocates, locks or frees; new
// coefficients arrive through a three-slot exchange (wait-free on both sides) and the output
// gains glide across the block in which they arrive.

#include "platform/audio/ReverbFilter.h"

#include "platform/audio/DenormalGuard.h"
#include "platform/audio/ReverbPresets.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tonvale::audio {

namespace {

constexpr int LINES = 8;
constexpr int TAPS = 6;
constexpr int DIFFUSERS = 3;
constexpr double PI = 3.14159265358979323846;

// Line lengths at density 100 %, seconds; scaled down to a quarter at density 0.
constexpr double LINE_SECONDS[LINES] = {0.0431, 0.0487, 0.0533, 0.0599,
                                        0.0653, 0.0711, 0.0779, 0.0837};
constexpr double EARLY_OFFSETS[TAPS] = {0.0, 0.0043, 0.0097, 0.0151, 0.0213, 0.0279};
constexpr float EARLY_WEIGHTS[TAPS] = {1.0f, 0.84f, 0.71f, 0.59f, 0.5f, 0.42f};
constexpr double DIFFUSER_SECONDS[DIFFUSERS] = {0.0047, 0.0031, 0.0019};
// Output patterns: each correlates with the all-ones input, not with each other.
constexpr float OUT_LEFT[LINES] = {1, 1, 1, 1, 1, -1, 1, -1};
constexpr float OUT_RIGHT[LINES] = {1, -1, 1, 1, -1, 1, 1, 1};
// Late output scale: 8 lines summed with weights +-1.
constexpr float LATE_SCALE = 0.25f;
constexpr double MAX_EARLY_SECONDS = 0.3 + 0.03;
constexpr double MAX_LATE_SECONDS = 0.3 + 0.1;

// mB to a linear gain; -10000 mB (the range's floor) is silence, not 1e-5.
float gainOf(float mB) { return mB <= -10000.0f ? 0.0f : float(std::pow(10.0, mB / 2000.0)); }

bool isPrime(int n) {
    if (n < 2) return false;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

int nextPrime(int n) {
    while (!isPrime(n)) ++n;
    return n;
}

std::size_t powerOfTwoAbove(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// One-pole smoothing coefficient for a corner frequency, kept below Nyquist.
float onePole(double hz, double fs) {
    const double f = std::min(hz, 0.45 * fs);
    return float(1.0 - std::exp(-2.0 * PI * f / fs));
}

} // namespace

struct ReverbCoefficients {
    float dry = 1.0f, early = 0.0f, late = 0.0f;
    float hfA = 0.5f, hfGain = 1.0f, lfA = 0.1f, lfGain = 1.0f;
    int earlyDelay[TAPS] = {};
    float earlyGain[TAPS] = {};
    int lateDelay = 0;
    float diffusion = 0.0f;
    int lineLength[LINES] = {};
    float lineGain[LINES] = {}; // DC gain x (1 - pole)
    float linePole[LINES] = {};
};

class ReverbCore {
public:
    // Main thread.
    void prepare(int sampleRate) {
        fs_ = sampleRate;
        pre_.assign(powerOfTwoAbove(std::size_t(std::ceil(std::max(MAX_EARLY_SECONDS, MAX_LATE_SECONDS) * fs_)) + 2), 0.0f);
        preMask_ = pre_.size() - 1;
        lineSize_ = powerOfTwoAbove(std::size_t(std::ceil(LINE_SECONDS[LINES - 1] * fs_)) + 2);
        lines_.assign(lineSize_ * LINES, 0.0f);
        for (int d = 0; d < DIFFUSERS; ++d) {
            diffLen_[d] = std::max(1, int(std::lround(DIFFUSER_SECONDS[d] * fs_)));
            diff_[d].assign(powerOfTwoAbove(std::size_t(diffLen_[d]) + 1), 0.0f);
        }
        resetState();
    }

    void resetState() {
        std::fill(pre_.begin(), pre_.end(), 0.0f);
        std::fill(lines_.begin(), lines_.end(), 0.0f);
        for (auto& d : diff_) std::fill(d.begin(), d.end(), 0.0f);
        std::fill(std::begin(damp_), std::end(damp_), 0.0f);
        lpHigh_ = lpLow_ = 0.0f;
        write_ = 0;
        primed_ = false;
    }

    ReverbCoefficients compute(const ReverbSettings& s) const {
        ReverbCoefficients c;
        const double fs = fs_;
        const float room = gainOf(s.get(ReverbParameter::Room));
        c.dry = gainOf(s.get(ReverbParameter::DryLevel));
        c.early = room * gainOf(s.get(ReverbParameter::ReflectionsLevel));
        c.late = room * gainOf(s.get(ReverbParameter::ReverbLevel)) * LATE_SCALE;
        c.hfA = onePole(s.get(ReverbParameter::HFReference), fs);
        c.hfGain = gainOf(s.get(ReverbParameter::RoomHF));
        c.lfA = onePole(s.get(ReverbParameter::LFReference), fs);
        c.lfGain = gainOf(s.get(ReverbParameter::RoomLF));

        const double reflections = s.get(ReverbParameter::ReflectionsDelay);
        float norm = 0.0f;
        for (float w : EARLY_WEIGHTS) norm += w * w;
        norm = 1.0f / std::sqrt(norm);
        for (int t = 0; t < TAPS; ++t) {
            c.earlyDelay[t] = int(std::lround((reflections + EARLY_OFFSETS[t]) * fs));
            c.earlyGain[t] = EARLY_WEIGHTS[t] * norm;
        }
        c.lateDelay = int(std::lround((reflections + s.get(ReverbParameter::ReverbDelay)) * fs));
        c.diffusion = 0.7f * s.get(ReverbParameter::Diffusion) / 100.0f;

        const double scale = 0.25 + 0.75 * s.get(ReverbParameter::Density) / 100.0;
        const double t60 = s.get(ReverbParameter::DecayTime);
        const double t60High = t60 * s.get(ReverbParameter::DecayHFRatio);
        const double w = 2.0 * PI * std::min<double>(s.get(ReverbParameter::HFReference), 0.45 * fs) / fs;
        const double wMid = w / 10.0;
        int previous = 0;
        for (int i = 0; i < LINES; ++i) {
            int len = nextPrime(std::max(previous + 1, int(std::lround(LINE_SECONDS[i] * scale * fs))));
            len = std::min<int>(len, int(lineSize_) - 1);
            previous = len;
            c.lineLength[i] = len;
            const double g = std::pow(10.0, -3.0 * len / (fs * t60));
            const double gHigh = std::pow(10.0, -3.0 * len / (fs * t60High));
            // One-pole low-pass g (1 - p) / (1 - p z^-1): DC gain g, gain gHigh at HF Reference.
            // When HF should decay no faster than the rest, the line stays flat (no boost, so
            // the loop gain stays below 1 at every frequency).
            double p = 0.0;
            const double r = (gHigh / g) * (gHigh / g);
            if (r < 1.0) {
                const double b = 1.0 - r * std::cos(w);
                const double disc = std::max(0.0, b * b - (1.0 - r) * (1.0 - r));
                p = (b - std::sqrt(disc)) / (1.0 - r);
                p = std::clamp(p, 0.0, 0.9995);
                // A one-pole slope is only 6 dB per octave: for very short HF decays it would
                // also shorten the decay a decade below HF Reference. Keep that decay within 8 %
                // of Decay Time; the HF decay then ends up somewhat longer than asked.
                const double floorGain = std::pow(g, 1.08);
                auto gainAt = [&](double pole) {
                    return g * (1.0 - pole) / std::sqrt(1.0 - 2.0 * pole * std::cos(wMid) + pole * pole);
                };
                if (gainAt(p) < floorGain) {
                    double lo = 0.0, hi = p;
                    for (int k = 0; k < 40; ++k) {
                        const double mid = 0.5 * (lo + hi);
                        (gainAt(mid) >= floorGain ? lo : hi) = mid;
                    }
                    p = lo;
                }
            }
            c.linePole[i] = float(p);
            c.lineGain[i] = float(g * (1.0 - p));
        }
        return c;
    }

    // Main thread: publishes the newest coefficients (never blocks).
    void publish(const ReverbCoefficients& c) {
        slots_[back_] = c;
        back_ = middle_.exchange(back_ | NEW, std::memory_order_acq_rel) & INDEX;
    }

    // Audio thread.
    void process(float* data, int frames, int channels) noexcept {
        DenormalGuard denormals;
        if (middle_.load(std::memory_order_acquire) & NEW) {
            front_ = middle_.exchange(front_, std::memory_order_acq_rel) & INDEX;
        }
        const ReverbCoefficients& c = slots_[front_];
        if (!primed_) {
            dry_ = c.dry;
            early_ = c.early;
            late_ = c.late;
            primed_ = true;
        }
        const float inv = frames > 0 ? 1.0f / float(frames) : 0.0f;
        const float dDry = (c.dry - dry_) * inv, dEarly = (c.early - early_) * inv,
                    dLate = (c.late - late_) * inv;
        float dry = dry_, early = early_, late = late_;

        float* pre = pre_.data();
        float* lines = lines_.data();
        const std::size_t lineMask = lineSize_ - 1;
        for (int n = 0; n < frames; ++n) {
            float* io = data + std::size_t(n) * channels;
            const float inL = io[0];
            const float inR = channels == 2 ? io[1] : io[0];
            const float x = 0.5f * (inL + inR);

            lpHigh_ += c.hfA * (x - lpHigh_);
            float shaped = lpHigh_ + c.hfGain * (x - lpHigh_);
            lpLow_ += c.lfA * (shaped - lpLow_);
            shaped = c.lfGain * lpLow_ + (shaped - lpLow_);
            pre[write_ & preMask_] = shaped;

            float eL = 0.0f, eR = 0.0f;
            for (int t = 0; t < TAPS; t += 2) {
                eL += c.earlyGain[t] * pre[(write_ - std::size_t(c.earlyDelay[t])) & preMask_];
                eR += c.earlyGain[t + 1] * pre[(write_ - std::size_t(c.earlyDelay[t + 1])) & preMask_];
            }

            float in = pre[(write_ - std::size_t(c.lateDelay)) & preMask_];
            for (int d = 0; d < DIFFUSERS; ++d) {
                std::vector<float>& buf = diff_[d];
                const std::size_t mask = buf.size() - 1;
                const float delayed = buf[(diffWrite_ - std::size_t(diffLen_[d])) & mask];
                const float v = in + c.diffusion * delayed;
                buf[diffWrite_ & mask] = v;
                in = delayed - c.diffusion * v;
            }

            float sum = 0.0f;
            for (int i = 0; i < LINES; ++i) {
                const float y = lines[i * lineSize_ + ((write_ - std::size_t(c.lineLength[i])) & lineMask)];
                damp_[i] = c.lineGain[i] * y + c.linePole[i] * damp_[i];
                sum += damp_[i];
            }
            const float feedback = sum * (2.0f / LINES);
            float lL = 0.0f, lR = 0.0f;
            for (int i = 0; i < LINES; ++i) {
                const float v = damp_[i] - feedback + in;
                lines[i * lineSize_ + (write_ & lineMask)] = v;
                lL += OUT_LEFT[i] * v;
                lR += OUT_RIGHT[i] * v;
            }

            dry += dDry;
            early += dEarly;
            late += dLate;
            if (channels == 2) {
                io[0] = dry * inL + early * eL + late * lL;
                io[1] = dry * inR + early * eR + late * lR;
            } else {
                io[0] = dry * x + early * 0.5f * (eL + eR) + late * 0.5f * (lL + lR);
            }
            ++write_;
            ++diffWrite_;
        }
        dry_ = c.dry;
        early_ = c.early;
        late_ = c.late;
    }

    int sampleRate() const { return fs_; }

private:
    static constexpr int NEW = 4;
    static constexpr int INDEX = 3;

    int fs_ = 0;
    std::vector<float> pre_;
    std::size_t preMask_ = 0;
    std::vector<float> lines_;
    std::size_t lineSize_ = 1;
    std::vector<float> diff_[DIFFUSERS];
    int diffLen_[DIFFUSERS] = {};
    float damp_[LINES] = {};
    float lpHigh_ = 0.0f, lpLow_ = 0.0f;
    std::size_t write_ = 0, diffWrite_ = 0;
    float dry_ = 1.0f, early_ = 0.0f, late_ = 0.0f;
    bool primed_ = false;

    ReverbCoefficients slots_[3];
    int back_ = 0;                  // main thread's slot
    std::atomic<int> middle_{1};    // last published slot (| NEW until taken)
    int front_ = 2;                 // audio thread's slot
};

ReverbFilter::ReverbFilter() : settings_(ReverbSettings::defaults()), core_(std::make_unique<ReverbCore>()) {
    core_->prepare(48000);
    publish();
}

ReverbFilter::~ReverbFilter() = default;

const std::array<std::string_view, ReverbFilter::PRESET_COUNT>& ReverbFilter::presetNames() {
    return ReverbPresets::names();
}

ReverbSettings ReverbFilter::presetSettings(int preset) { return ReverbPresets::settings(preset); }

void ReverbFilter::setPreset(int preset) {
    if (preset < 0 || preset >= PRESET_COUNT) return;
    preset_ = preset;
    if (preset != PRESET_USER) {
        settings_ = ReverbPresets::settings(preset);
        publish();
    }
}

void ReverbFilter::setParameter(ReverbParameter p, float value) {
    const int i = static_cast<int>(p);
    if (i < 0 || i >= REVERB_PARAMETER_COUNT) return;
    const float v = ReverbSettings::clamp(p, value);
    if (v == settings_.get(p)) return;
    settings_.set(p, v);
    preset_ = PRESET_USER;
    publish();
}

void ReverbFilter::setSettings(const ReverbSettings& settings) {
    for (int i = 0; i < REVERB_PARAMETER_COUNT; ++i) {
        const auto p = static_cast<ReverbParameter>(i);
        settings_.set(p, ReverbSettings::clamp(p, settings.get(p)));
    }
    preset_ = PRESET_USER;
    publish();
}

void ReverbFilter::publish() { core_->publish(core_->compute(settings_)); }

void ReverbFilter::prepare(int sampleRate, int channels, int maxFrames) {
    if (sampleRate < 1) return;
    if (sampleRate != core_->sampleRate()) core_->prepare(sampleRate);
    else core_->resetState();
    publish();
}

void ReverbFilter::process(float* data, int frames, int channels) noexcept {
    if (channels < 1 || channels > 2 || frames <= 0) return;
    core_->process(data, frames, channels);
}

void ReverbFilter::reset() { core_->resetState(); }

} // namespace tonvale::audio
