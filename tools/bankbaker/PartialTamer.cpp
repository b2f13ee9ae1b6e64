#include "PartialTamer.h"

#include "SampleShaper.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <utility>

namespace tonvale::bankbaker {

namespace {

constexpr double PI = std::numbers::pi;

// The spectrum that finds the partials covers the heard stretch (13230 frames); 2^15 points
// put its bins 1.35 Hz apart, a notch's centre within 0.05 % of its partial at 1.4 kHz.
constexpr std::size_t FFT_SIZE = std::size_t(1) << 15;

// A notch's band: +-3 % at its -3 dB points, wide enough to take a roll's hump of lines
// (strokes at uneven times spread each partial by about 1 %), narrow enough to leave the
// next partial alone (the closest in the tamed banks are 20 % apart).
constexpr double NOTCH_Q = 16.0;

// The fundamental's level comes through two band-passes of this Q in a row: they settle
// within about 10 ms on the lowest bars and still shut out a partial 24 dB louder at 1.4
// times the fundamental's frequency by 22 dB.
constexpr double FUNDAMENTAL_Q = 5.0;

// Only peaks at least this far above the fundamental are partials of their own; nearer
// ones are the fundamental's own side lines.
constexpr double LOWEST_PARTIAL_RATIO = 1.4;

// Peaks closer than this (a ratio) are one partial to a notch.
constexpr double SAME_PARTIAL_RATIO = 1.04;

// A partial whose weighed level (blurRatio) over the heard stretch lies this far under the
// fundamental's needs no notch at any moment of it (the margin's own 6 dB and as much again
// for its swell).
constexpr double CANDIDATE_FLOOR_DB = -12.0;

// The glockenspiel's lower bars ring five partials that need a notch; more would cost time
// for partials far under their margins.
constexpr std::size_t MAX_PARTIALS = 8;

// A partial whose repeats drift from the fundamental's by less than this share of a cycle in
// each period of it (the glockenspiel's 7.95 times the fundamental drifts 0.05) is a harmonic.
constexpr double HARMONIC_SLACK = 0.06;

// A partial 1 % off a notch's centre keeps a third of itself through one pass; three passes
// bring it within the 1 dB a pass stops at.
constexpr int NOTCH_PASSES = 3;

// The strike itself keeps its brightness: the notches close over the first 30 ms, from
// ATTACK_DB more than the margin allows (no cut at all for any partial the SoundFont rings)
// to the margin itself. A pitch tracker's frames over those 30 ms are a few in fifty.
constexpr double ATTACK_SECONDS = 0.03;
constexpr double ATTACK_DB = 40.0;

// The most the fundamental is lifted: a fourfold amplitude.
constexpr double MAX_LIFT_DB = 12.0;

// The deepest a notch goes: enough for the loudest partial the SoundFont rings (24 dB over
// the fundamental at 5.3 times it) to come to its 20.5 dB margin under a fundamental lifted
// by 12 dB, 32.5 dB in all, with room to spare.
constexpr double DEEPEST_CUT_DB = -40.0;

// Levels are measured over 10 ms blocks and smoothed over three of them.
constexpr std::size_t BLOCK = SAMPLE_RATE / 100;

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    std::vector<std::complex<double>> twiddle(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) {
        twiddle[k] = std::polar(1.0, -2.0 * PI * double(k) / double(n));
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t stride = n / len;
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * twiddle[k * stride];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The first `frames` of `x` through a band-pass with 0 dB and no phase shift at `hz`:
// subtracting a share of its output from the input is a notch of that depth.
std::vector<float> bandPass(const std::vector<float>& x, std::size_t frames, double hz, double q) {
    const double w0 = 2.0 * PI * hz / SAMPLE_RATE;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<float> y(std::min(frames, x.size()));
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double out = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = out;
        y[i] = float(out);
    }
    return y;
}

// RMS of each 10 ms block, smoothed over its neighbours.
std::vector<double> envelope(const std::vector<float>& y) {
    const std::size_t blocks = (y.size() + BLOCK - 1) / BLOCK;
    std::vector<double> power(blocks, 0.0);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t end = std::min(y.size(), (b + 1) * BLOCK);
        double sum = 0;
        for (std::size_t i = b * BLOCK; i < end; ++i) {
            sum += double(y[i]) * y[i];
        }
        power[b] = sum / double(end - b * BLOCK);
    }
    std::vector<double> level(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t lo = b > 0 ? b - 1 : 0, hi = std::min(blocks - 1, b + 1);
        double sum = 0;
        for (std::size_t k = lo; k <= hi; ++k) {
            sum += power[k];
        }
        level[b] = std::sqrt(sum / double(hi - lo + 1));
    }
    return level;
}

// A partial r times the fundamental's frequency moves the waveform's repeats r times as fast
// as the fundamental does: an inharmonic one is held r times lower than the margin, so that
// none of them blurs the period. A harmonic (within HARMONIC_SLACK of a cycle per period of
// the fundamental) repeats with the fundamental and blurs nothing: the xylophone's tuned
// twelfth keeps its level.
double blurRatio(double ratio) {
    return std::fabs(ratio - std::round(ratio)) < HARMONIC_SLACK ? 1.0 : ratio;
}

struct Peak {
    double hz;
    double magnitude; // times its blurRatio
};

// The partials over the heard stretch that may rise near what they are allowed, the most
// blurring first, and the fundamental's own magnitude on the same scale.
std::vector<Peak> findPartials(const std::vector<float>& samples, double fundamentalHz,
                               double heardSeconds, double& fundamentalMagnitude) {
    const std::size_t n =
        std::min({samples.size(), FFT_SIZE, std::size_t(heardSeconds * SAMPLE_RATE)});
    std::vector<std::complex<double>> spectrum(FFT_SIZE);
    for (std::size_t i = 0; i < n; ++i) {
        spectrum[i] = (0.5 - 0.5 * std::cos(2.0 * PI * double(i) / double(n - 1))) * samples[i];
    }
    fft(spectrum);
    const double binHz = double(SAMPLE_RATE) / double(FFT_SIZE);
    std::vector<double> mag(FFT_SIZE / 2);
    for (std::size_t k = 0; k < mag.size(); ++k) {
        mag[k] = std::abs(spectrum[k]);
    }
    const auto bin = [&](double hz) { return std::min(mag.size() - 1, std::size_t(hz / binHz)); };
    fundamentalMagnitude = 0;
    const double quarterTone = std::pow(2.0, 0.5 / 12.0);
    for (std::size_t k = bin(fundamentalHz / quarterTone); k <= bin(fundamentalHz * quarterTone);
         ++k) {
        fundamentalMagnitude = std::max(fundamentalMagnitude, mag[k]);
    }
    const double floor = fundamentalMagnitude * std::pow(10.0, CANDIDATE_FLOOR_DB / 20.0);
    std::vector<Peak> peaks;
    // Up to 16 kHz: a notch's band must stay clear of the Nyquist frequency.
    for (std::size_t k = std::max<std::size_t>(1, bin(fundamentalHz * LOWEST_PARTIAL_RATIO));
         k < bin(16000.0); ++k) {
        // Weighed as the margin is (blurRatio).
        const double weighed = mag[k] * blurRatio(double(k) * binHz / fundamentalHz);
        if (weighed > floor && mag[k] > mag[k - 1] && mag[k] >= mag[k + 1]) {
            peaks.push_back({double(k) * binHz, weighed});
        }
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const Peak& a, const Peak& b) { return a.magnitude > b.magnitude; });
    std::vector<Peak> partials;
    for (const Peak& p : peaks) {
        const bool taken = std::any_of(partials.begin(), partials.end(), [&](const Peak& q) {
            return std::max(p.hz / q.hz, q.hz / p.hz) < SAME_PARTIAL_RATIO;
        });
        if (!taken && partials.size() < MAX_PARTIALS) {
            partials.push_back(p);
        }
    }
    return partials;
}

// The level a partial is brought to, block by block, from its own `level`: no more than
// `allowed` through the heard stretch (its first `heardBlocks`); after it, the cut there
// relaxes by equal steps in dB to nothing over `relaxBlocks`, still under `allowed`, and
// never so fast that the partial stops dying away: it falls at least as fast as the
// `fundamental` until its own decay meets it.
std::vector<double> targetLevel(const std::vector<double>& level,
                                const std::vector<double>& allowed,
                                const std::vector<double>& fundamental, std::size_t heardBlocks,
                                std::size_t relaxBlocks) {
    const std::size_t blocks = std::min(level.size(), allowed.size());
    std::vector<double> target(blocks);
    double heardCut = 1.0; // the cut in the last block of the heard stretch
    for (std::size_t b = 0; b < blocks; ++b) {
        target[b] = std::min(level[b], allowed[b]);
        if (b < heardBlocks) {
            heardCut = level[b] > 0 ? target[b] / level[b] : 1.0;
            continue;
        }
        const double relaxed = std::min(1.0, double(b - heardBlocks + 1) / double(relaxBlocks));
        const double fall = b > 0 && fundamental[b - 1] > 0
                                ? std::min(1.0, fundamental[b] / fundamental[b - 1])
                                : 1.0;
        target[b] = std::min({target[b], level[b] * std::pow(heardCut, 1.0 - relaxed),
                              b > 0 ? target[b - 1] * fall : target[b]});
    }
    return target;
}

// One pass of a notch that brings the level of `band` (the samples through the notch's
// band-pass), block by block, down to `target` (no further than it reaches); returns the
// number of blocks up to the last one it cut, 0 when the band was already there. A partial a
// little off the notch's centre comes out of its band-pass turned in phase and escapes part
// of the cut (a third of it at 1 % off): passes repeat on what is left.
std::size_t notch(std::vector<float>& samples, std::vector<float> band,
                  const std::vector<double>& target, std::size_t attackBlocks) {
    // Where the partial meets its target for good the notch has closed: nothing to do past it.
    band.resize(std::min(band.size(), (target.size() + 1) * BLOCK));
    const auto level = envelope(band);
    const std::size_t blocks = std::min(level.size(), target.size());
    const double deepest = std::pow(10.0, DEEPEST_CUT_DB / 20.0);
    std::vector<double> gain(blocks, 1.0);
    std::size_t cutBlocks = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        // Within 1 dB is close enough: the next pass would only chase the measure's noise.
        if (level[b] > target[b] * 1.122) {
            gain[b] = std::max(deepest, target[b] / level[b]);
            cutBlocks = b + 1;
        }
    }
    if (cutBlocks == 0) {
        return 0;
    }
    // After the strike, the deeper of each block's gain and its neighbours', so that the
    // notch is in place before a swell of the partial rather than after it.
    std::vector<double> held = gain;
    for (std::size_t b = attackBlocks + 1; b < blocks; ++b) {
        held[b] = std::min({gain[b], gain[b - 1], gain[std::min(blocks - 1, b + 1)]});
    }
    // Per frame, interpolated between block centres.
    const auto cut = [&](std::size_t i, double g) {
        samples[i] = float(samples[i] - (1.0 - g) * band[i]);
    };
    std::size_t i = 0;
    for (; i < std::min(band.size(), BLOCK / 2); ++i) {
        cut(i, held[0]);
    }
    for (std::size_t k = 0; i < band.size(); ++k) {
        const double from = held[std::min(k, blocks - 1)], to = held[std::min(k + 1, blocks - 1)];
        const std::size_t end = std::min(band.size(), i + BLOCK);
        for (std::size_t j = 0; i < end; ++i, ++j) {
            cut(i, from + (to - from) * double(j) / double(BLOCK));
        }
    }
    return cutBlocks;
}

} // namespace

std::vector<TamedPartial> tamePartials(std::vector<float>& samples, double fundamentalHz,
                                       double marginDb, double heardSeconds, double relaxSeconds) {
    std::vector<TamedPartial> tamed;
    if (samples.size() < BLOCK * 4 || fundamentalHz <= 0) {
        return tamed;
    }
    double fundamentalMagnitude = 0;
    const auto partials = findPartials(samples, fundamentalHz, heardSeconds, fundamentalMagnitude);
    if (partials.empty() || fundamentalMagnitude <= 0) {
        return tamed;
    }
    const std::vector<float> fundamentalBand =
        bandPass(samples, samples.size(), fundamentalHz, FUNDAMENTAL_Q);
    const auto fundamental =
        envelope(bandPass(fundamentalBand, fundamentalBand.size(), fundamentalHz, FUNDAMENTAL_Q));
    const std::size_t blocks = fundamental.size();
    // The margin per block: full through the heard stretch, falling to nothing over the relax.
    std::vector<double> allowed(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const double t = (double(b) + 0.5) * BLOCK / SAMPLE_RATE;
        const double relaxed = std::clamp((t - heardSeconds) / relaxSeconds, 0.0, 1.0);
        allowed[b] = fundamental[b] * std::pow(10.0, -marginDb * (1.0 - relaxed) / 20.0);
    }
    // Through the heard stretch, an inharmonic partial is held lower again (blurRatio).
    const auto allowedFor = [&](double hz) {
        std::vector<double> a(blocks);
        const double ratio = blurRatio(hz / fundamentalHz);
        for (std::size_t b = 0; b < blocks; ++b) {
            const double t = (double(b) + 0.5) * BLOCK / SAMPLE_RATE;
            const double held = 1.0 - std::clamp((t - heardSeconds) / relaxSeconds, 0.0, 1.0);
            // The mallet's ping: the notch closes over the first ATTACK_SECONDS.
            const double open = std::max(0.0, 1.0 - t / ATTACK_SECONDS);
            a[b] = allowed[b] / std::pow(ratio, held) * std::pow(10.0, ATTACK_DB * open / 20.0);
        }
        return a;
    };
    const auto attackBlocks = std::size_t(ATTACK_SECONDS * SAMPLE_RATE / BLOCK);
    double worst = 1.0; // loudest partial against what it is allowed, over the heard stretch
    const auto heardBlocks = std::min(blocks, std::size_t(heardSeconds * SAMPLE_RATE / BLOCK));
    const std::size_t heardFrames = std::min(samples.size(), heardBlocks * BLOCK);
    for (const Peak& partial : partials) {
        const auto level = envelope(bandPass(samples, heardFrames, partial.hz, NOTCH_Q));
        const auto allowedHere = allowedFor(partial.hz);
        for (std::size_t b = 0; b < std::min(heardBlocks, level.size()); ++b) {
            if (allowedHere[b] > 0) {
                worst = std::max(worst, level[b] / allowedHere[b]);
            }
        }
    }
    // Half of the correction, up to MAX_LIFT_DB, lifts the fundamental; the notches make the
    // rest. Notches alone would take most of the bar's energy away with the partial and leave
    // the mallet's click to set the peak: the sample would clip at the bank's loudness.
    const double lift = std::pow(10.0, std::min(MAX_LIFT_DB, 10.0 * std::log10(worst)) / 20.0);
    for (double& a : allowed) {
        a *= lift;
    }
    // Lifted before the notches: the lift's band-pass lets a little of a loud partial through,
    // which the notches then take out with the rest.
    if (lift > 1.0) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = float(samples[i] + (lift - 1.0) * fundamentalBand[i]);
        }
    }
    // One notch after the other, loudest partial first, each on what the ones before left:
    // a notch beside a partial takes a share of it too, and notches set side by side on the
    // same input would take that share twice.
    // A partial under its margin all through the heard stretch is left alone for good.
    for (const Peak& partial : partials) {
        const auto allowedHere = allowedFor(partial.hz);
        const auto early = envelope(bandPass(samples, heardFrames, partial.hz, NOTCH_Q));
        bool loud = false;
        for (std::size_t b = 0; b < std::min(heardBlocks, early.size()); ++b) {
            loud = loud || early[b] > allowedHere[b] * 1.122;
        }
        if (!loud) {
            continue;
        }
        std::vector<float> band = bandPass(samples, samples.size(), partial.hz, NOTCH_Q);
        const auto level = envelope(band);
        const auto target =
            targetLevel(level, allowedHere, fundamental, heardBlocks,
                        std::max<std::size_t>(1, std::size_t(relaxSeconds * SAMPLE_RATE / BLOCK)));
        double deepestCut = 1.0;
        std::size_t lastCut = 0;
        for (std::size_t b = 0; b < target.size(); ++b) {
            if (level[b] > 0 && target[b] < level[b] / 1.122) {
                deepestCut = std::min(deepestCut, target[b] / level[b]);
                lastCut = b;
            }
        }
        if (deepestCut >= 1.0) {
            continue;
        }
        // Each pass reaches two blocks past the last one cut before it, where the gain is back
        // at 1 however it is interpolated and held.
        std::size_t reach = lastCut + 1;
        for (int pass = 0; pass < NOTCH_PASSES && reach > 0; ++pass) {
            const std::vector<double> until(target.begin(),
                                            target.begin() +
                                                std::ptrdiff_t(std::min(target.size(), reach + 2)));
            // The first pass cuts the band just measured; the next ones what it left.
            if (pass > 0) {
                band = bandPass(samples, (until.size() + 1) * BLOCK, partial.hz, NOTCH_Q);
            }
            reach = notch(samples, std::move(band), until, attackBlocks);
        }
        tamed.push_back({partial.hz, 20.0 * std::log10(deepestCut)});
    }
    std::sort(tamed.begin(), tamed.end(), [](const TamedPartial& a, const TamedPartial& b) {
        return a.deepestDb < b.deepestDb;
    });
    return tamed;
}

} // namespace tonvale::bankbaker
