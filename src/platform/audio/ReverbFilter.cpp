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
#include "platform/audio/SimdClones.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tonvale::audio {

namespace {

constexpr int LINES = 8;
constexpr int TAPS = 6;
constexpr int DIFFUSERS = 3;
constexpr int MAX_CHUNK = 64;
constexpr double PI = 3.14159265358979323846;

// Line lengths at density 100 %, seconds; scaled down to a quarter at density 0.
constexpr double LINE_SECONDS[LINES] = {0.0431, 0.0487, 0.0533, 0.0599,
                                        0.0653, 0.0711, 0.0779, 0.0837};
constexpr double EARLY_OFFSETS[TAPS] = {0.0, 0.0043, 0.0097, 0.0151, 0.0213, 0.0279};
constexpr float EARLY_WEIGHTS[TAPS] = {1.0f, 0.84f, 0.71f, 0.59f, 0.5f, 0.42f};
constexpr double DIFFUSER_SECONDS[DIFFUSERS] = {0.0047, 0.0031, 0.0019};
// Output patterns (written out in processChunk): left {+ + + + + - + -}, right
// {+ - + + - + + +}. Each correlates with the all-ones input, so the late part starts at once,
// and they are orthogonal to each other, so left and right decorrelate.
// Late output scale: 8 lines summed with weights +-1.
constexpr float LATE_SCALE = 0.25f;
constexpr double MAX_EARLY_SECONDS = 0.3 + 0.03;
constexpr double MAX_LATE_SECONDS = 0.3 + 0.1;

// mB to a linear gain; -10000 mB (the range's floor) is silence, not 1e-5.
float gainOf(float mB) {
    return mB <= -10000.0f ? 0.0f : float(std::pow(10.0, mB / 2000.0));
}

bool isPrime(int n) {
    if (n < 2)
        return false;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

int nextPrime(int n) {
    while (!isPrime(n))
        ++n;
    return n;
}

std::size_t powerOfTwoAbove(std::size_t n) {
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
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
    // Per-line filter b0 y[n] + b1 y[n-1] + pole d[n-1]: a one-pole low-pass (b1 = 0) or a
    // first-order high shelf.
    float lineGain[LINES] = {};
    float lineZero[LINES] = {};
    float linePole[LINES] = {};
    bool shelves = false; // some lineZero is not 0
};

class ReverbCore {
  public:
    // Main thread.
    void prepare(int sampleRate) {
        fs_ = sampleRate;
        // Each ring holds its longest delay plus one chunk, so a chunk's writes never land on
        // samples the same chunk still reads.
        pre_.assign(powerOfTwoAbove(std::size_t(std::ceil(
                                        std::max(MAX_EARLY_SECONDS, MAX_LATE_SECONDS) * fs_)) +
                                    MAX_CHUNK + 2),
                    0.0f);
        preMask_ = pre_.size() - 1;
        lineSize_ =
            powerOfTwoAbove(std::size_t(std::ceil(LINE_SECONDS[LINES - 1] * fs_)) + MAX_CHUNK + 2);
        lines_.assign(lineSize_ * LINES, 0.0f);
        for (int d = 0; d < DIFFUSERS; ++d) {
            diffLen_[d] = std::max(1, int(std::lround(DIFFUSER_SECONDS[d] * fs_)));
            diff_[d].assign(powerOfTwoAbove(std::size_t(diffLen_[d]) + MAX_CHUNK + 1), 0.0f);
        }
        // No chunk may be longer than a delay inside a loop: the diffusers and the shortest
        // delay line (density 0).
        chunk_ = MAX_CHUNK;
        for (int d = 0; d < DIFFUSERS; ++d)
            chunk_ = std::min(chunk_, diffLen_[d]);
        chunk_ = std::max(1, std::min(chunk_, int(std::floor(LINE_SECONDS[0] * 0.25 * fs_))));
        resetState();
    }

    void resetState() {
        std::fill(pre_.begin(), pre_.end(), 0.0f);
        std::fill(lines_.begin(), lines_.end(), 0.0f);
        for (auto& d : diff_)
            std::fill(d.begin(), d.end(), 0.0f);
        std::fill(std::begin(damp_), std::end(damp_), 0.0f);
        std::fill(std::begin(lastOut_), std::end(lastOut_), 0.0f);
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
        for (float w : EARLY_WEIGHTS)
            norm += w * w;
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
        const double w =
            2.0 * PI * std::min<double>(s.get(ReverbParameter::HFReference), 0.45 * fs) / fs;
        const double wMid = w / 10.0;
        int previous = 0;
        for (int i = 0; i < LINES; ++i) {
            int len =
                nextPrime(std::max(previous + 1, int(std::lround(LINE_SECONDS[i] * scale * fs))));
            len = std::min<int>(len, int(lineSize_) - 1);
            previous = len;
            c.lineLength[i] = len;
            const double g = std::pow(10.0, -3.0 * len / (fs * t60));
            const double gHigh = std::pow(10.0, -3.0 * len / (fs * t60High));
            // DC gain g always. Ratios below 1: a one-pole low-pass g (1 - p) / (1 - p z^-1)
            // whose gain at HF Reference is gHigh (HF dies sooner). Above 1: a first-order high
            // shelf rising from g to gHigh (< 1, so the loop stays stable), with its corner an
            // octave below HF Reference so that most of the rise is reached there.
            double p = 0.0, b0 = g, b1 = 0.0;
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
                    return g * (1.0 - pole) /
                           std::sqrt(1.0 - 2.0 * pole * std::cos(wMid) + pole * pole);
                };
                if (gainAt(p) < floorGain) {
                    double lo = 0.0, hi = p;
                    for (int k = 0; k < 40; ++k) {
                        const double mid = 0.5 * (lo + hi);
                        (gainAt(mid) >= floorGain ? lo : hi) = mid;
                    }
                    p = lo;
                }
                b0 = g * (1.0 - p);
            } else if (r > 1.0) {
                const double a = gHigh / g;
                const double k = std::tan(0.25 * w); // bilinear, corner at half HF Reference
                p = (1.0 - k) / (1.0 + k);
                b0 = g * (a + k) / (1.0 + k);
                b1 = g * (k - a) / (1.0 + k);
            }
            c.linePole[i] = float(p);
            c.lineGain[i] = float(b0);
            c.lineZero[i] = float(b1);
            c.shelves = c.shelves || b1 != 0.0;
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
        const ReverbCoefficients* old = nullptr;
        if (middle_.load(std::memory_order_acquire) & NEW) {
            // The slot given back may be rewritten by the main thread at once: keep a copy of
            // the delays in force, to fade from them.
            previous_ = slots_[front_];
            front_ = middle_.exchange(front_, std::memory_order_acq_rel) & INDEX;
            if (primed_ && delaysDiffer(previous_, slots_[front_]))
                old = &previous_;
        }
        const ReverbCoefficients& c = slots_[front_];
        if (!primed_) {
            dry_ = c.dry;
            early_ = c.early;
            late_ = c.late;
            primed_ = true;
        }
        // The output gains glide across the whole block.
        const float inv = frames > 0 ? 1.0f / float(frames) : 0.0f;
        Glide g{dry_,
                early_,
                late_,
                (c.dry - dry_) * inv,
                (c.early - early_) * inv,
                (c.late - late_) * inv};
        // New delays fade in across the block while the old ones fade out, so moving a delay
        // or the density does not click.
        for (int done = 0; done < frames;) {
            const int n = std::min(chunk_, frames - done);
            const Fade fade{old, float(done + 1) * inv, inv};
            processChunk(c, fade, data + std::size_t(done) * channels, n, channels, g);
            done += n;
        }
        dry_ = c.dry;
        early_ = c.early;
        late_ = c.late;
    }

    int chunk() const { return chunk_; }

  private:
    // Delays of the previous coefficients (null: none changed) and the weight of the new ones,
    // w0 at the chunk's first sample, rising by dw per sample.
    struct Fade {
        const ReverbCoefficients* old;
        float w0, dw;
    };

    static bool delaysDiffer(const ReverbCoefficients& a, const ReverbCoefficients& b) noexcept {
        if (a.lateDelay != b.lateDelay)
            return true;
        for (int t = 0; t < TAPS; ++t)
            if (a.earlyDelay[t] != b.earlyDelay[t])
                return true;
        for (int i = 0; i < LINES; ++i)
            if (a.lineLength[i] != b.lineLength[i])
                return true;
        return false;
    }

    // acc[k] += (gain + step * k) * ring[(start + k) & mask].
    static void addRingRamp(const float* ring, std::size_t mask, std::size_t start, int n,
                            float gain, float step, float* __restrict acc) noexcept {
        for (int k = 0; k < n; ++k)
            acc[k] += (gain + step * float(k)) * ring[(start + std::size_t(k)) & mask];
    }

    // to[k] = from[k] + w_k (to[k] - from[k]): from the old delay's read to the new one's.
    static void blend(float* __restrict to, const float* __restrict from, int n,
                      const Fade& f) noexcept {
        for (int k = 0; k < n; ++k)
            to[k] = from[k] + (f.w0 + f.dw * float(k)) * (to[k] - from[k]);
    }

    struct Glide {
        float dry, early, late, dDry, dEarly, dLate;
    };

    // out[k] = ring[(start + k) & mask], k < n, as at most two contiguous runs.
    static void readRing(const float* ring, std::size_t mask, std::size_t start, int n,
                         float* out) noexcept {
        const std::size_t s = start & mask;
        const std::size_t first = std::min<std::size_t>(std::size_t(n), mask + 1 - s);
        std::copy_n(ring + s, first, out);
        std::copy_n(ring, std::size_t(n) - first, out + first);
    }
    static void writeRing(float* ring, std::size_t mask, std::size_t start, int n,
                          const float* in) noexcept {
        const std::size_t s = start & mask;
        const std::size_t first = std::min<std::size_t>(std::size_t(n), mask + 1 - s);
        std::copy_n(in, first, ring + s);
        std::copy_n(in + first, std::size_t(n) - first, ring);
    }
    // acc[k] += gain * ring[(start + k) & mask].
    static void addRing(const float* ring, std::size_t mask, std::size_t start, int n, float gain,
                        float* __restrict acc) noexcept {
        const std::size_t s = start & mask;
        const std::size_t first = std::min<std::size_t>(std::size_t(n), mask + 1 - s);
        const float* a = ring + s;
        for (std::size_t k = 0; k < first; ++k)
            acc[k] += gain * a[k];
        for (std::size_t k = first; k < std::size_t(n); ++k)
            acc[k] += gain * ring[k - first];
    }

    // One chunk no longer than the shortest delay in any loop, so that every delayed read of
    // the chunk comes from samples written before it, and each stage runs over the whole chunk.
    TONVALE_SIMD_CLONES void processChunk(const ReverbCoefficients& c, const Fade& fade, float* io,
                                          int n, int channels, Glide& g) noexcept {
        alignas(32) float x[MAX_CHUNK], shaped[MAX_CHUNK],
            eL[MAX_CHUNK] = {}, eR[MAX_CHUNK] = {}, in[MAX_CHUNK], del[MAX_CHUNK], v[MAX_CHUNK],
            lL[MAX_CHUNK], lR[MAX_CHUNK];
        alignas(32) float y[LINES][MAX_CHUNK];

        if (channels == 2) {
            for (int k = 0; k < n; ++k)
                x[k] = 0.5f * (io[2 * k] + io[2 * k + 1]);
        } else {
            std::copy_n(io, n, x);
        }
        // Room HF and Room LF shelves (one-pole splits), then into the pre-delay line.
        float hi = lpHigh_, lo = lpLow_;
        const float hfB = 1.0f - c.hfA, lfB = 1.0f - c.lfA;
        for (int k = 0; k < n; ++k) {
            hi = hfB * hi + c.hfA * x[k]; // one multiply-add on each recursion
            const float s = c.hfGain * x[k] + (1.0f - c.hfGain) * hi;
            lo = lfB * lo + c.lfA * s;
            shaped[k] = s + (c.lfGain - 1.0f) * lo;
        }
        lpHigh_ = hi;
        lpLow_ = lo;
        float* pre = pre_.data();
        writeRing(pre, preMask_, write_, n, shaped);

        if (!fade.old) {
            for (int t = 0; t < TAPS; ++t)
                addRing(pre, preMask_, write_ - std::size_t(c.earlyDelay[t]), n, c.earlyGain[t],
                        (t & 1) ? eR : eL);
        } else {
            for (int t = 0; t < TAPS; ++t) {
                const float gt = c.earlyGain[t];
                float* acc = (t & 1) ? eR : eL;
                addRingRamp(pre, preMask_, write_ - std::size_t(c.earlyDelay[t]), n, gt * fade.w0,
                            gt * fade.dw, acc);
                addRingRamp(pre, preMask_, write_ - std::size_t(fade.old->earlyDelay[t]), n,
                            gt * (1.0f - fade.w0), -gt * fade.dw, acc);
            }
        }

        readRing(pre, preMask_, write_ - std::size_t(c.lateDelay), n, in);
        if (fade.old) {
            readRing(pre, preMask_, write_ - std::size_t(fade.old->lateDelay), n, del);
            blend(in, del, n, fade);
        }
        for (int d = 0; d < DIFFUSERS; ++d) {
            float* ring = diff_[d].data();
            const std::size_t mask = diff_[d].size() - 1;
            readRing(ring, mask, write_ - std::size_t(diffLen_[d]), n, del);
            for (int k = 0; k < n; ++k) {
                v[k] = in[k] + c.diffusion * del[k];
                in[k] = del[k] - c.diffusion * v[k];
            }
            writeRing(ring, mask, write_, n, v);
        }

        // The delay network, stage by stage over the chunk: line outputs, damping (the only
        // recursion, eight lines interleaved), Householder feedback, output mixes, line inputs.
        const std::size_t lineMask = lineSize_ - 1;
        float* lines = lines_.data();
        for (int i = 0; i < LINES; ++i) {
            const float* line = lines + std::size_t(i) * lineSize_;
            readRing(line, lineMask, write_ - std::size_t(c.lineLength[i]), n, y[i]);
            if (fade.old) {
                readRing(line, lineMask, write_ - std::size_t(fade.old->lineLength[i]), n, del);
                blend(y[i], del, n, fade);
            }
        }
        float damp[LINES], last[LINES];
        std::copy_n(damp_, LINES, damp);
        std::copy_n(lastOut_, LINES, last);
        if (!c.shelves) { // the usual case: low-passes only, one multiply-add less
            if (n > 0)
                for (int i = 0; i < LINES; ++i)
                    last[i] = y[i][n - 1];
            for (int k = 0; k < n; ++k) {
                for (int i = 0; i < LINES; ++i) {
                    damp[i] = c.lineGain[i] * y[i][k] + c.linePole[i] * damp[i];
                    y[i][k] = damp[i];
                }
            }
        } else {
            for (int k = 0; k < n; ++k) {
                for (int i = 0; i < LINES; ++i) {
                    const float out = y[i][k];
                    damp[i] =
                        c.lineGain[i] * out + c.lineZero[i] * last[i] + c.linePole[i] * damp[i];
                    last[i] = out;
                    y[i][k] = damp[i];
                }
            }
        }
        std::copy_n(damp, LINES, damp_);
        std::copy_n(last, LINES, lastOut_);
        alignas(32) float feedback[MAX_CHUNK];
        std::copy_n(y[0], n, feedback);
        for (int i = 1; i < LINES; ++i)
            for (int k = 0; k < n; ++k)
                feedback[k] += y[i][k];
        for (int k = 0; k < n; ++k)
            feedback[k] = feedback[k] * (2.0f / LINES) - in[k];
        for (int i = 0; i < LINES; ++i) {
            float* line = y[i];
            for (int k = 0; k < n; ++k)
                line[k] -= feedback[k];
            writeRing(lines + std::size_t(i) * lineSize_, lineMask, write_, n, line);
        }
        // The two output patterns (OUT_LEFT, OUT_RIGHT) written out, one pass each.
        for (int k = 0; k < n; ++k) {
            lL[k] = (y[0][k] + y[1][k]) + (y[2][k] + y[3][k]) + (y[4][k] - y[5][k]) +
                    (y[6][k] - y[7][k]);
            lR[k] = (y[0][k] - y[1][k]) + (y[2][k] + y[3][k]) + (y[5][k] - y[4][k]) +
                    (y[6][k] + y[7][k]);
        }

        if (channels == 2) {
            for (int k = 0; k < n; ++k) {
                g.dry += g.dDry;
                g.early += g.dEarly;
                g.late += g.dLate;
                io[2 * k] = g.dry * io[2 * k] + g.early * eL[k] + g.late * lL[k];
                io[2 * k + 1] = g.dry * io[2 * k + 1] + g.early * eR[k] + g.late * lR[k];
            }
        } else {
            for (int k = 0; k < n; ++k) {
                g.dry += g.dDry;
                g.early += g.dEarly;
                g.late += g.dLate;
                io[k] = g.dry * x[k] + g.early * 0.5f * (eL[k] + eR[k]) +
                        g.late * 0.5f * (lL[k] + lR[k]);
            }
        }
        write_ += std::size_t(n);
    }

  public:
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
    float lastOut_[LINES] = {}; // each line's previous output, for the shelf's zero
    float lpHigh_ = 0.0f, lpLow_ = 0.0f;
    std::size_t write_ = 0;
    int chunk_ = 1;
    float dry_ = 1.0f, early_ = 0.0f, late_ = 0.0f;
    bool primed_ = false;

    ReverbCoefficients slots_[3];
    ReverbCoefficients previous_; // audio thread: the coefficients before the last exchange
    int back_ = 0;                // main thread's slot
    std::atomic<int> middle_{1};  // last published slot (| NEW until taken)
    int front_ = 2;               // audio thread's slot
};

ReverbFilter::ReverbFilter()
    : settings_(ReverbSettings::defaults()), core_(std::make_unique<ReverbCore>()) {
    core_->prepare(48000);
    publish();
}

ReverbFilter::~ReverbFilter() = default;

const std::array<std::string_view, ReverbFilter::PRESET_COUNT>& ReverbFilter::presetNames() {
    return ReverbPresets::names();
}

ReverbSettings ReverbFilter::presetSettings(int preset) {
    return ReverbPresets::settings(preset);
}

void ReverbFilter::setPreset(int preset) {
    if (preset < 0 || preset >= PRESET_COUNT)
        return;
    preset_ = preset;
    if (preset != PRESET_USER) {
        settings_ = ReverbPresets::settings(preset);
        publish();
    }
}

void ReverbFilter::setParameter(ReverbParameter p, float value) {
    const int i = static_cast<int>(p);
    if (i < 0 || i >= REVERB_PARAMETER_COUNT)
        return;
    const float v = ReverbSettings::clamp(p, value);
    if (v == settings_.get(p))
        return;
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

void ReverbFilter::publish() {
    core_->publish(core_->compute(settings_));
}

void ReverbFilter::prepare(int sampleRate, int channels, int maxFrames) {
    if (sampleRate < 1)
        return;
    if (sampleRate != core_->sampleRate())
        core_->prepare(sampleRate);
    else
        core_->resetState();
    publish();
}

void ReverbFilter::process(float* data, int frames, int channels) noexcept {
    if (channels < 1 || channels > 2 || frames <= 0)
        return;
    core_->process(data, frames, channels);
}

void ReverbFilter::reset() {
    core_->resetState();
}

} // namespace tonvale::audio
