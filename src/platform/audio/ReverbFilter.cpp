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
// Work runs in chunks no longer than the shortest delay inside a loop, stage by stage over the
// chunk, so every stage is a plain loop over contiguous samples: each ring is followed by a
// copy of its start, so a chunk's reads and writes never wrap, and the only recursions (the
// shelves' splits and the lines' damping) run eight samples at a time (onePoleScan8,
// runLines8). Processors without AVX2 (and ARM) run the same arithmetic in four-float
// registers (onePoleScan4, runLines4): eight floats split over two SSE or NEON registers spill
// and turn the lane-crossing shuffles into scalar moves. Both give the same output bit for bit.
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
#include <cstdint>
#include <cstring>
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
// Output patterns: see runLines8. Late output scale: 8 lines summed with weights +-1.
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

// Eight floats side by side: one AVX register in the AVX2 build. The AVX2 recursions below run
// eight samples at a time in these.
// The helpers taking and returning them are always inlined, so the warning that such a value
// would be passed differently with and without AVX does not apply.
using Float8 = float __attribute__((vector_size(32)));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

[[gnu::always_inline]] inline Float8 load8(const float* p) {
    Float8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void store8(float* p, Float8 v) {
    std::memcpy(p, &v, sizeof v);
}
[[gnu::always_inline]] inline Float8 splat8(float x) {
    return Float8{} + x;
}

// Four floats: one SSE or NEON register, for the baseline build.
using Float4 = float __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void store4(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof v);
}
[[gnu::always_inline]] inline Float4 splat4(float x) {
    return Float4{} + x;
}

// p^1 .. p^8 for onePoleScan8, computed in double so that the eighth power is as exact as the
// first.
void polePowers(double p, float* out) {
    double q = p;
    for (int l = 0; l < 8; ++l, q *= p)
        out[l] = float(q);
}

// y[k] = p y[k-1] + v[k] in place over n samples, from y[-1] = state; returns y[n-1]. A first-
// order recursion costs a multiply and an add of latency per sample when run one sample after
// the other; here eight samples go at once: three shifted adds give lane l the sum of
// p^m v[l-m] over the group, and p^(l+1) times the previous group's last output completes it.
// The sum is the same, in another order, so it differs from the plain loop only by rounding.
[[gnu::always_inline]] inline float onePoleScan8(float* v, int n, float state,
                                                 const float* powers) {
    const Float8 zero{};
    const Float8 p1 = splat8(powers[0]), p2 = splat8(powers[1]), p4 = splat8(powers[3]);
    const Float8 carry = load8(powers);
    Float8 last = splat8(state);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        Float8 x = load8(v + k);
        x += p1 * __builtin_shufflevector(x, zero, 8, 0, 1, 2, 3, 4, 5, 6);
        x += p2 * __builtin_shufflevector(x, zero, 8, 8, 0, 1, 2, 3, 4, 5);
        x += p4 * __builtin_shufflevector(x, zero, 8, 8, 8, 8, 0, 1, 2, 3);
        x += carry * last;
        store8(v + k, x);
        last = __builtin_shufflevector(x, x, 7, 7, 7, 7, 7, 7, 7, 7);
    }
    float y = last[0];
    for (; k < n; ++k) {
        y = powers[0] * y + v[k];
        v[k] = y;
    }
    return y;
}

// Eight rows of eight floats become eight columns: r[i][j] moves to r[j][i].
[[gnu::always_inline]] inline void transpose8(Float8* r) {
    const Float8 t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 t4 = __builtin_shufflevector(r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t5 = __builtin_shufflevector(r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 t6 = __builtin_shufflevector(r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t7 = __builtin_shufflevector(r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 s0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const Float8 s1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 s2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const Float8 s3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 s4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
    const Float8 s5 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 s6 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
    const Float8 s7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
    r[0] = __builtin_shufflevector(s0, s4, 0, 1, 2, 3, 8, 9, 10, 11);
    r[1] = __builtin_shufflevector(s1, s5, 0, 1, 2, 3, 8, 9, 10, 11);
    r[2] = __builtin_shufflevector(s2, s6, 0, 1, 2, 3, 8, 9, 10, 11);
    r[3] = __builtin_shufflevector(s3, s7, 0, 1, 2, 3, 8, 9, 10, 11);
    r[4] = __builtin_shufflevector(s0, s4, 4, 5, 6, 7, 12, 13, 14, 15);
    r[5] = __builtin_shufflevector(s1, s5, 4, 5, 6, 7, 12, 13, 14, 15);
    r[6] = __builtin_shufflevector(s2, s6, 4, 5, 6, 7, 12, 13, 14, 15);
    r[7] = __builtin_shufflevector(s3, s7, 4, 5, 6, 7, 12, 13, 14, 15);
}

// The delay network's chunk after the line reads. Damping first, d[k] = p d[k-1] + g y[k] per
// line from from[i], with state holding each line's d[-1] (left at d[n-1]); then the
// Householder feedback d - (2/8 sum(d) - diffused) written to into[i], and the two output
// patterns over what was written (left {+ + + + + - + -}, right {+ - + + - + + +}: each
// correlates with the all-ones input, so the late part starts at once, and they are orthogonal
// to each other, so left and right decorrelate).
//
// Eight samples at a time the group is turned so that one vector holds the eight lines at one
// sample: the damping is then one vector multiply-add per sample, run from zero within each
// half group (off the critical path), and the value before each half enters through
// powersT[j] = p^(j+1) per line, the only link from group to group. Turned back, the group's
// feedback and mixes run in registers. The same sums as one sample after the other, in another
// order: equal up to rounding.
[[gnu::always_inline]] inline void runLines8(const float* const* from, const float* diffused, int n,
                                             const float* gain, const float* pole,
                                             const float (*powersT)[8], float* state,
                                             float* const* into, float* outL, float* outR) {
    constexpr float HOUSEHOLDER = 2.0f / 8.0f;
    const Float8 g = load8(gain), p = load8(pole);
    Float8 d = load8(state);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        Float8 r[8];
        for (int i = 0; i < 8; ++i)
            r[i] = load8(from[i] + k);
        transpose8(r);
        // Two runs of four from zero, side by side; the first half takes the previous group's
        // last value, the second half the first half's last.
        Float8 e = g * r[0], h = g * r[4];
        r[0] = e;
        r[4] = h;
        for (int j = 1; j < 4; ++j) {
            e = g * r[j] + p * e;
            h = g * r[j + 4] + p * h;
            r[j] = e;
            r[j + 4] = h;
        }
        for (int j = 0; j < 4; ++j)
            r[j] += load8(powersT[j]) * d;
        for (int j = 4; j < 8; ++j)
            r[j] += load8(powersT[j - 4]) * r[3];
        d = r[7];
        transpose8(r);
        const Float8 f = (((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]))) *
                             HOUSEHOLDER -
                         load8(diffused + k);
        for (int i = 0; i < 8; ++i) {
            r[i] -= f;
            store8(into[i] + k, r[i]);
        }
        store8(outL + k, (r[0] + r[1]) + (r[2] + r[3]) + (r[4] - r[5]) + (r[6] - r[7]));
        store8(outR + k, (r[0] - r[1]) + (r[2] + r[3]) + (r[5] - r[4]) + (r[6] + r[7]));
    }
    for (; k < n; ++k) {
        float w[8];
        for (int i = 0; i < 8; ++i)
            w[i] = d[i] = gain[i] * from[i][k] + pole[i] * d[i];
        const float f = (((w[0] + w[1]) + (w[2] + w[3])) + ((w[4] + w[5]) + (w[6] + w[7]))) *
                            HOUSEHOLDER -
                        diffused[k];
        for (int i = 0; i < 8; ++i) {
            w[i] -= f;
            into[i][k] = w[i];
        }
        outL[k] = (w[0] + w[1]) + (w[2] + w[3]) + (w[4] - w[5]) + (w[6] - w[7]);
        outR[k] = (w[0] - w[1]) + (w[2] + w[3]) + (w[5] - w[4]) + (w[6] + w[7]);
    }
    store8(state, d);
}

// onePoleScan8 in four-float registers: each group of eight is held as its low and high
// halves, and every step of the eight-lane scan is done on both, in the same order and with
// the same zeros shifted in, so the result is the same bit for bit.
[[gnu::always_inline]] inline float onePoleScan4(float* v, int n, float state,
                                                 const float* powers) {
    const Float4 zero{};
    const Float4 p1 = splat4(powers[0]), p2 = splat4(powers[1]), p4 = splat4(powers[3]);
    const Float4 carryLo = load4(powers), carryHi = load4(powers + 4);
    Float4 last = splat4(state);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        Float4 lo = load4(v + k), hi = load4(v + k + 4);
        // The high half's shifted operands take the low half's lanes before the low half moves.
        hi += p1 * __builtin_shufflevector(lo, hi, 3, 4, 5, 6);
        lo += p1 * __builtin_shufflevector(zero, lo, 3, 4, 5, 6);
        hi += p2 * __builtin_shufflevector(lo, hi, 2, 3, 4, 5);
        lo += p2 * __builtin_shufflevector(zero, lo, 2, 3, 4, 5);
        hi += p4 * lo;
        lo += p4 * zero;
        lo += carryLo * last;
        hi += carryHi * last;
        store4(v + k, lo);
        store4(v + k + 4, hi);
        last = __builtin_shufflevector(hi, hi, 3, 3, 3, 3);
    }
    float y = last[0];
    for (; k < n; ++k) {
        y = powers[0] * y + v[k];
        v[k] = y;
    }
    return y;
}

// Four rows of four floats become four columns: r[i][j] moves to r[j][i].
[[gnu::always_inline]] inline void transpose4(Float4* r) {
    const Float4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Float4 t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Float4 t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// runLines8 in four-float registers, four samples at a time: lines 0-3 and lines 4-7 are each
// turned so that one register holds four lines at one sample. A group of four is one half group
// of runLines8, with the same operations in the same order (the damping run from zero, then the
// value before the group through powersT), and the samples after the last whole group of eight
// take the same one-at-a-time loop: the output is the same bit for bit.
[[gnu::always_inline]] inline void runLines4(const float* const* from, const float* diffused, int n,
                                             const float* gain, const float* pole,
                                             const float (*powersT)[8], float* state,
                                             float* const* into, float* outL, float* outR) {
    constexpr float HOUSEHOLDER = 2.0f / 8.0f;
    const Float4 gA = load4(gain), gB = load4(gain + 4), pA = load4(pole), pB = load4(pole + 4);
    Float4 dA = load4(state), dB = load4(state + 4);
    const int whole = n - n % 8;
    int k = 0;
    for (; k < whole; k += 4) {
        Float4 r[8];
        for (int i = 0; i < 8; ++i)
            r[i] = load4(from[i] + k);
        transpose4(r);
        transpose4(r + 4);
        Float4 a = gA * r[0], b = gB * r[4];
        r[0] = a;
        r[4] = b;
        for (int j = 1; j < 4; ++j) {
            a = gA * r[j] + pA * a;
            b = gB * r[j + 4] + pB * b;
            r[j] = a;
            r[j + 4] = b;
        }
        for (int j = 0; j < 4; ++j) {
            r[j] += load4(powersT[j]) * dA;
            r[j + 4] += load4(powersT[j] + 4) * dB;
        }
        dA = r[3];
        dB = r[7];
        transpose4(r);
        transpose4(r + 4);
        const Float4 f =
            (((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]))) * HOUSEHOLDER -
            load4(diffused + k);
        for (int i = 0; i < 8; ++i) {
            r[i] -= f;
            store4(into[i] + k, r[i]);
        }
        store4(outL + k, (r[0] + r[1]) + (r[2] + r[3]) + (r[4] - r[5]) + (r[6] - r[7]));
        store4(outR + k, (r[0] - r[1]) + (r[2] + r[3]) + (r[5] - r[4]) + (r[6] + r[7]));
    }
    store4(state, dA);
    store4(state + 4, dB);
    for (; k < n; ++k) {
        float w[8];
        for (int i = 0; i < 8; ++i)
            w[i] = state[i] = gain[i] * from[i][k] + pole[i] * state[i];
        const float f =
            (((w[0] + w[1]) + (w[2] + w[3])) + ((w[4] + w[5]) + (w[6] + w[7]))) * HOUSEHOLDER -
            diffused[k];
        for (int i = 0; i < 8; ++i) {
            w[i] -= f;
            into[i][k] = w[i];
        }
        outL[k] = (w[0] + w[1]) + (w[2] + w[3]) + (w[4] - w[5]) + (w[6] - w[7]);
        outR[k] = (w[0] - w[1]) + (w[2] + w[3]) + (w[5] - w[4]) + (w[6] + w[7]);
    }
}

// True when all n floats are +0 (bit for bit, so a -0 counts as sound).
[[gnu::always_inline]] inline bool allZero(const float* p, int n) {
    std::uint32_t bits = 0;
    for (int k = 0; k < n; ++k) {
        std::uint32_t b;
        std::memcpy(&b, p + k, sizeof b);
        bits |= b;
    }
    return bits == 0;
}

// A level whose square is below the smallest normal float (1.2e-38): the energy of a tail
// this quiet is already flushed to zero, 380 dB below full scale.
constexpr float QUIET_LEVEL = 1e-19f;

// True when every one of the n floats is smaller in size than QUIET_LEVEL (compared as bit
// patterns without the sign, which order like the magnitudes).
[[gnu::always_inline]] inline bool allQuiet(const float* p, int n) {
    std::uint32_t floor;
    std::memcpy(&floor, &QUIET_LEVEL, sizeof floor);
    std::uint32_t loudest = 0;
    for (int k = 0; k < n; ++k) {
        std::uint32_t b;
        std::memcpy(&b, p + k, sizeof b);
        loudest = std::max(loudest, b & 0x7fffffffu);
    }
    return loudest < floor;
}

// One all-pass diffuser over a chunk: v = x + a d, out = d - a v, with d the diffuser's
// delayed v and v written back into it.
[[gnu::always_inline]] inline void diffuse(const float* __restrict x, const float* __restrict delayed, float a,
             float* __restrict into, float* __restrict out, int n) {
    for (int k = 0; k < n; ++k) {
        const float v = x[k] + a * delayed[k];
        into[k] = v;
        out[k] = delayed[k] - a * v;
    }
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
    // Powers of the recursions' poles for onePoleScan8 / 4: the Room HF and Room LF splits, and
    // the lines.
    float hfPowers[8] = {}, lfPowers[8] = {};
    // For runLines8 / 4: each line's input gain (lineGain, or 1 where the shelves apply it
    // first), and linePowersT[j][i] = linePole[i]^(j+1).
    float lineScale[LINES] = {};
    float linePowersT[8][LINES] = {};
};

class ReverbCore {
  public:
    // Main thread.
    void prepare(int sampleRate) {
        fs_ = sampleRate;
        // Each ring holds its longest delay plus one chunk, so a chunk's writes never land on
        // samples the same chunk still reads; MIRROR more samples after it repeat its start, so
        // that every chunk reads and writes one contiguous run.
        preSize_ = powerOfTwoAbove(
            std::size_t(std::ceil(std::max(MAX_EARLY_SECONDS, MAX_LATE_SECONDS) * fs_)) +
            MAX_CHUNK + 2);
        pre_.assign(preSize_ + MIRROR, 0.0f);
        lineSize_ =
            powerOfTwoAbove(std::size_t(std::ceil(LINE_SECONDS[LINES - 1] * fs_)) + MAX_CHUNK + 2);
        lines_.assign((lineSize_ + MIRROR) * LINES, 0.0f);
        for (int d = 0; d < DIFFUSERS; ++d) {
            diffLen_[d] = std::max(1, int(std::lround(DIFFUSER_SECONDS[d] * fs_)));
            diffSize_[d] = powerOfTwoAbove(std::size_t(diffLen_[d]) + MAX_CHUNK + 1);
            diff_[d].assign(diffSize_[d] + MIRROR, 0.0f);
        }
        // No chunk may be longer than a delay inside a loop: the diffusers and the shortest
        // delay line (density 0).
        chunk_ = MAX_CHUNK;
        for (int d = 0; d < DIFFUSERS; ++d)
            chunk_ = std::min(chunk_, diffLen_[d]);
        chunk_ = std::max(1, std::min(chunk_, int(std::floor(LINE_SECONDS[0] * 0.25 * fs_))));
        quietSpan_ = std::max(preSize_, lineSize_);
        for (std::size_t size : diffSize_)
            quietSpan_ = std::max(quietSpan_, size);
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
        quiet_ = quietSpan_;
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
        polePowers(double(1.0f - c.hfA), c.hfPowers);
        polePowers(double(1.0f - c.lfA), c.lfPowers);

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
            float powers[8];
            polePowers(double(c.linePole[i]), powers);
            for (int j = 0; j < 8; ++j)
                c.linePowersT[j][i] = powers[j];
            c.shelves = c.shelves || b1 != 0.0;
        }
        for (int i = 0; i < LINES; ++i)
            c.lineScale[i] = c.shelves ? 1.0f : c.lineGain[i];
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
            float* io = data + std::size_t(done) * channels;
            const bool silent = allZero(io, n * channels);
            if (silent && idle()) {
                // Nothing comes in and nothing is left to sound: processing would give back the
                // input's zeros, so an idle reverb costs this check.
                g.dry += g.dDry * float(n);
                g.early += g.dEarly * float(n);
                g.late += g.dLate * float(n);
                write_ += std::size_t(n);
            } else {
                processChunk(c, fade, io, n, channels, g, silent);
            }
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

    // The run of samples of a ring from `pos` on: contiguous for up to MIRROR samples, whatever
    // the position, because the mirror after the ring repeats its start.
    static float* at(float* ring, std::size_t size, std::size_t pos) noexcept {
        return ring + (pos & (size - 1));
    }
    // After up to MIRROR samples were written at at(ring, size, pos): what ran into the mirror
    // belongs at the start, and what was written at the start is repeated in the mirror.
    static void commit(float* ring, std::size_t size, std::size_t pos, int n) noexcept {
        const std::size_t s = pos & (size - 1), end = s + std::size_t(n);
        if (end > size)
            std::copy(ring + size, ring + end, ring);
        if (s < MIRROR)
            std::copy(ring + s, ring + std::min<std::size_t>(end, MIRROR), ring + size + s);
    }

    // acc[k] += (gain + step * k) * from[k].
    static void addRamp(const float* from, int n, float gain, float step,
                        float* __restrict acc) noexcept {
        for (int k = 0; k < n; ++k)
            acc[k] += (gain + step * float(k)) * from[k];
    }

    // out[k] = before[k] + w_k (now[k] - before[k]): from the old delay's read to the new one's.
    static void blend(const float* now, const float* before, int n, const Fade& f,
                      float* __restrict out) noexcept {
        for (int k = 0; k < n; ++k)
            out[k] = before[k] + (f.w0 + f.dw * float(k)) * (now[k] - before[k]);
    }

    struct Glide {
        float dry, early, late, dDry, dEarly, dLate;
    };

    // One chunk no longer than the shortest delay in any loop, so that every delayed read of
    // the chunk comes from samples written before it, and each stage runs over the whole chunk.
    // `silent`: the chunk's input is all zeros. The loader picks the AVX2 version where the
    // processor has it; the baseline one keeps to four-float registers unless the whole build
    // targets AVX2.
#if TONVALE_SIMD_VERSIONS
    TONVALE_AVX2_VERSION void processChunk(const ReverbCoefficients& c, const Fade& fade, float* io,
                                           int n, int channels, Glide& g, bool silent) noexcept {
        processChunkIn<8>(c, fade, io, n, channels, g, silent);
    }
#endif
    TONVALE_BASELINE_VERSION void processChunk(const ReverbCoefficients& c, const Fade& fade,
                                               float* io, int n, int channels, Glide& g,
                                               bool silent) noexcept {
#if defined(__AVX2__)
        processChunkIn<8>(c, fade, io, n, channels, g, silent);
#else
        processChunkIn<4>(c, fade, io, n, channels, g, silent);
#endif
    }

    // WIDTH: the floats in a register, 8 (AVX) or 4 (SSE, NEON). Inlined into each version, so
    // that it is built for that version's processor.
    template <int WIDTH>
    [[gnu::always_inline]] inline void processChunkIn(const ReverbCoefficients& c, const Fade& fade,
                                                      float* io, int n, int channels, Glide& g,
                                                      bool silent) noexcept {
        alignas(32) float x[MAX_CHUNK], eL[MAX_CHUNK], eR[MAX_CHUNK], in[MAX_CHUNK],
            v[MAX_CHUNK], lL[MAX_CHUNK], lR[MAX_CHUNK];
        alignas(32) float y[LINES][MAX_CHUNK], damped[LINES][MAX_CHUNK];

        if (channels == 2) {
            for (int k = 0; k < n; ++k)
                x[k] = 0.5f * (io[2 * k] + io[2 * k + 1]);
        } else {
            std::copy_n(io, n, x);
        }
        // Room HF and Room LF shelves (one-pole splits), written straight into the pre-delay
        // line. A shelf at unity passes the signal unchanged, so its split is skipped (most
        // presets leave Room LF at 0 mB) and its state starts afresh when it is used again.
        float* pre = pre_.data();
        float* shaped = at(pre, preSize_, write_);
        if (c.hfGain != 1.0f) {
            for (int k = 0; k < n; ++k)
                v[k] = c.hfA * x[k];
            if constexpr (WIDTH == 8)
                lpHigh_ = onePoleScan8(v, n, lpHigh_, c.hfPowers);
            else
                lpHigh_ = onePoleScan4(v, n, lpHigh_, c.hfPowers);
            for (int k = 0; k < n; ++k)
                shaped[k] = c.hfGain * x[k] + (1.0f - c.hfGain) * v[k];
        } else {
            std::copy_n(x, n, shaped);
            lpHigh_ = 0.0f;
        }
        if (c.lfGain != 1.0f) {
            for (int k = 0; k < n; ++k)
                v[k] = c.lfA * shaped[k];
            if constexpr (WIDTH == 8)
                lpLow_ = onePoleScan8(v, n, lpLow_, c.lfPowers);
            else
                lpLow_ = onePoleScan4(v, n, lpLow_, c.lfPowers);
            for (int k = 0; k < n; ++k)
                shaped[k] += (c.lfGain - 1.0f) * v[k];
        } else {
            lpLow_ = 0.0f;
        }
        commit(pre, preSize_, write_, n);
        const auto preAt = [&](int delay) { return at(pre, preSize_, write_ - std::size_t(delay)); };

        if (!fade.old) {
            for (int t = 0; t < TAPS; ++t) {
                const float* from = preAt(c.earlyDelay[t]);
                const float gt = c.earlyGain[t];
                float* acc = (t & 1) ? eR : eL;
                if (t < 2) {
                    for (int k = 0; k < n; ++k)
                        acc[k] = gt * from[k];
                } else {
                    for (int k = 0; k < n; ++k)
                        acc[k] += gt * from[k];
                }
            }
        } else {
            std::fill_n(eL, n, 0.0f);
            std::fill_n(eR, n, 0.0f);
            for (int t = 0; t < TAPS; ++t) {
                const float gt = c.earlyGain[t];
                float* acc = (t & 1) ? eR : eL;
                addRamp(preAt(c.earlyDelay[t]), n, gt * fade.w0, gt * fade.dw, acc);
                addRamp(preAt(fade.old->earlyDelay[t]), n, gt * (1.0f - fade.w0), -gt * fade.dw,
                        acc);
            }
        }

        const float* late = preAt(c.lateDelay);
        if (fade.old) {
            blend(late, preAt(fade.old->lateDelay), n, fade, in);
            late = in;
        }
        // Ping-pong between two buffers, so that no diffuser reads what it writes.
        float* diffused = fade.old ? v : in;
        for (int d = 0; d < DIFFUSERS; ++d) {
            float* ring = diff_[d].data();
            diffuse(late, at(ring, diffSize_[d], write_ - std::size_t(diffLen_[d])), c.diffusion,
                    at(ring, diffSize_[d], write_), diffused, n);
            commit(ring, diffSize_[d], write_, n);
            late = diffused;
            diffused = diffused == in ? v : in;
        }

        // The delay network: the lines' outputs (or the shelves' sums of them), then runLines8 / 4.
        float* lines = lines_.data();
        const std::size_t stride = lineSize_ + MIRROR;
        const float* from[LINES];
        for (int i = 0; i < LINES; ++i) {
            float* ring = lines + std::size_t(i) * stride;
            const float* out = at(ring, lineSize_, write_ - std::size_t(c.lineLength[i]));
            if (fade.old) {
                blend(out, at(ring, lineSize_, write_ - std::size_t(fade.old->lineLength[i])), n,
                      fade, y[i]);
                out = y[i];
            }
            from[i] = out;
            if (c.shelves) { // b0 y[k] + b1 y[k-1] first; runLines8 / 4 then scale by 1
                float* u = damped[i];
                const float b0 = c.lineGain[i], b1 = c.lineZero[i];
                u[0] = b0 * out[0] + b1 * lastOut_[i];
                for (int k = 1; k < n; ++k)
                    u[k] = b0 * out[k] + b1 * out[k - 1];
                from[i] = u;
            }
            lastOut_[i] = out[n - 1];
        }
        float* into[LINES];
        for (int i = 0; i < LINES; ++i)
            into[i] = at(lines + std::size_t(i) * stride, lineSize_, write_);
        if constexpr (WIDTH == 8)
            runLines8(from, late, n, c.lineScale, c.linePole, c.linePowersT, damp_, into, lL, lR);
        else
            runLines4(from, late, n, c.lineScale, c.linePole, c.linePowersT, damp_, into, lL, lR);
        for (int i = 0; i < LINES; ++i)
            commit(lines + std::size_t(i) * stride, lineSize_, write_, n);

        // The gains as locals, so that the stores to io cannot alias them and the loop
        // vectorizes; a gain that does not glide stays exactly its value.
        const float dry = g.dry, early = g.early, lateGain = g.late;
        const float dDry = g.dDry, dEarly = g.dEarly, dLate = g.dLate;
        if (channels == 2 && dDry == 0.0f && dEarly == 0.0f && dLate == 0.0f) {
            for (int k = 0; k < n; ++k) {
                io[2 * k] = dry * io[2 * k] + early * eL[k] + lateGain * lL[k];
                io[2 * k + 1] = dry * io[2 * k + 1] + early * eR[k] + lateGain * lR[k];
            }
        } else if (channels == 2) {
            for (int k = 0; k < n; ++k) {
                const float t = float(k + 1);
                const float gd = dry + dDry * t, ge = early + dEarly * t, gl = lateGain + dLate * t;
                io[2 * k] = gd * io[2 * k] + ge * eL[k] + gl * lL[k];
                io[2 * k + 1] = gd * io[2 * k + 1] + ge * eR[k] + gl * lR[k];
            }
        } else {
            for (int k = 0; k < n; ++k) {
                const float t = float(k + 1);
                const float gd = dry + dDry * t, ge = early + dEarly * t, gl = lateGain + dLate * t;
                io[k] = gd * x[k] + ge * 0.5f * (eL[k] + eR[k]) + gl * 0.5f * (lL[k] + lR[k]);
            }
        }
        g.dry = dry + dDry * float(n);
        g.early = early + dEarly * float(n);
        g.late = lateGain + dLate * float(n);
        // Zeros in and only quiet samples written: once that has lasted a whole ring, all that
        // is left of the tail is below QUIET_LEVEL, and it is cleared so that the reverb idles
        // from exact zeros.
        bool quiet = silent && allQuiet(shaped, n);
        for (int d = 0; d < DIFFUSERS && quiet; ++d)
            quiet = allQuiet(at(diff_[d].data(), diffSize_[d], write_), n);
        for (int i = 0; i < LINES && quiet; ++i)
            quiet = allQuiet(into[i], n);
        write_ += std::size_t(n);
        quiet_ = quiet ? quiet_ + std::size_t(n) : 0;
        if (quiet_ >= quietSpan_)
            clearTail();
    }

    // Every ring and state holds zeros: what a silent input then gives back is its zeros.
    bool idle() const noexcept { return quiet_ >= quietSpan_; }

    // Audio thread, once as the tail falls below QUIET_LEVEL: a few hundred kilobytes of
    // zeros, so that idling leaves nothing behind to resume.
    void clearTail() noexcept {
        std::fill(pre_.begin(), pre_.end(), 0.0f);
        std::fill(lines_.begin(), lines_.end(), 0.0f);
        for (auto& d : diff_)
            std::fill(d.begin(), d.end(), 0.0f);
        std::fill(std::begin(damp_), std::end(damp_), 0.0f);
        std::fill(std::begin(lastOut_), std::end(lastOut_), 0.0f);
        lpHigh_ = lpLow_ = 0.0f;
    }

  public:
    int sampleRate() const { return fs_; }

  private:
    static constexpr int NEW = 4;
    static constexpr int INDEX = 3;

    // Samples after each ring that repeat its start (one chunk).
    static constexpr std::size_t MIRROR = MAX_CHUNK;

    int fs_ = 0;
    std::vector<float> pre_;
    std::size_t preSize_ = 1;
    std::vector<float> lines_; // LINES rings of lineSize_, each followed by its mirror
    std::size_t lineSize_ = 1;
    std::vector<float> diff_[DIFFUSERS];
    std::size_t diffSize_[DIFFUSERS] = {1, 1, 1};
    int diffLen_[DIFFUSERS] = {};
    float damp_[LINES] = {};
    float lastOut_[LINES] = {}; // each line's previous output, for the shelf's zero
    float lpHigh_ = 0.0f, lpLow_ = 0.0f;
    std::size_t write_ = 0;
    std::size_t quiet_ = 0;     // samples since sound came in or anything above QUIET_LEVEL was written
    std::size_t quietSpan_ = 1; // the longest ring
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
