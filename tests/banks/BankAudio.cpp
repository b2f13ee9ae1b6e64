/*
 * Decodes 16-bit PCM WAV files into floats and measures the level and pitch of such samples. Both
 * public pitch functions go through one routine: it windows a stretch of the signal, transforms it
 * with the local FFT, picks the lowest strong peak and then refines that peak's position. Apart
 * from their default floor they differ only in that last step. No state is kept between calls, so
 * the order of calls is free.
 */
#include "BankAudio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace tonvale::banktest {

namespace {

std::uint32_t le32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift: a promoted int would overflow when the
    // top byte is 0x80 or more.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// Forward transform in place, without scaling. The length must be a power of two, since both the
// reordering and the butterflies work by halves.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // j runs through the indices with their bits reversed, carrying from the top bit downwards.
    // With n = 8, i = 3 meets j = 6 and swaps; at i = 6, j is 3, and the i < j test keeps the pair
    // from being swapped back.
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
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

WavData readWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
        throw std::runtime_error(path.string() + ": not a RIFF WAVE file");
    }
    WavData wav;
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + std::ptrdiff_t(at),
                             bytes.begin() + std::ptrdiff_t(at + 4));
        const std::size_t size = le32(&bytes[at + 4]);
        const std::size_t body = at + 8;
        if (body + size > bytes.size()) {
            throw std::runtime_error(path.string() + ": chunk " + id + " runs past the end");
        }
        if (id == "fmt " && size >= 16) {
            wav.formatCode = le16(&bytes[body]);
            wav.channels = le16(&bytes[body + 2]);
            wav.sampleRate = int(le32(&bytes[body + 4]));
            wav.bitsPerSample = le16(&bytes[body + 14]);
            haveFormat = true;
        } else if (id == "data") {
            // The format chunk has to come before the data, because samples are decoded as soon as
            // the data chunk is met. A format chunk shorter than 16 bytes does not count as one.
            if (!haveFormat || wav.formatCode != 1 || wav.bitsPerSample != 16) {
                throw std::runtime_error(path.string() + ": not 16-bit PCM");
            }
            wav.samples.resize(size / 2);
            for (std::size_t i = 0; i < wav.samples.size(); ++i) {
                // The signed cast restores negative values: bytes 00 80 read as 32768, become
                // -32768 and give -1.0.
                wav.samples[i] = float(std::int16_t(le16(&bytes[body + 2 * i]))) / 32768.0f;
            }
            return wav;
        }
        // An odd-sized chunk is followed by a pad byte that its size leaves out: 5 bytes starting
        // at 44 put the next header at 50.
        at = body + size + (size & 1);
    }
    throw std::runtime_error(path.string() + ": no data chunk");
}

double rmsDb(const std::vector<float>& s, std::size_t begin, std::size_t end) {
    end = std::min(end, s.size());
    if (end <= begin) {
        return -200.0;
    }
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        sum += double(s[i]) * s[i];
    }
    const double rms = std::sqrt(sum / double(end - begin));
    // An RMS of 1e-10 is -200 dB, so the fixed value for silence joins the computed range without
    // a jump.
    return rms > 1e-10 ? 20.0 * std::log10(rms) : -200.0;
}

namespace {

enum class Refinement { Parabolic, Centroid };

// Takes the signal as a single channel, one value per sample period. A stretch under 512 samples,
// or one without a peak above the floor, gives 0.
double lowestPartialHz(const std::vector<float>& s, int sampleRate, double offsetSeconds,
                       double seconds, double floorDb, Refinement refinement) {
    const std::size_t begin = std::min(s.size(), std::size_t(offsetSeconds * sampleRate));
    const std::size_t count = std::min(s.size() - begin, std::size_t(seconds * sampleRate));
    if (count < 512) {
        return 0.0;
    }
    // Zero-padded well past the window, so that bins are a fraction of a hertz apart.
    const std::size_t n = 1u << 18;
    std::vector<std::complex<double>> bins(n);
    for (std::size_t i = 0; i < count; ++i) {
        // Blackman-Harris: its side lobes lie 92 dB down, far below any partial that matters,
        // so that a short window's leakage never passes for a lower partial.
        const double x = 2.0 * std::numbers::pi * double(i) / double(count - 1);
        const double window =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        bins[i] = window * s[begin + i];
    }
    fft(bins);
    const double binHz = double(sampleRate) / double(n);
    // A quarter-octave below the lowest bar: the mallet's thump lies lower still.
    const std::size_t lo = std::size_t(100.0 / binHz);
    const std::size_t hi = std::size_t(10000.0 / binHz);
    // Room for one bin beyond hi; the loop also fills the one below lo, so that isPeak can compare
    // both neighbours at either edge. Those two outer bins don't count towards the strongest.
    std::vector<double> mag(hi + 2);
    double strongest = 0;
    for (std::size_t k = lo - 1; k <= hi + 1; ++k) {
        mag[k] = std::abs(bins[k]);
        if (k >= lo && k <= hi) {
            strongest = std::max(strongest, mag[k]);
        }
    }
    if (strongest <= 0) {
        return 0.0;
    }
    const double floor = strongest * std::pow(10.0, floorDb / 20.0);
    // A flat top counts once, at its right end: in 1, 3, 3, 2 only the second 3 passes.
    auto isPeak = [&](std::size_t k) { return mag[k] >= mag[k - 1] && mag[k] > mag[k + 1]; };
    std::size_t lowest = 0;
    for (std::size_t k = lo; k <= hi && !lowest; ++k) {
        if (mag[k] > floor && isPeak(k)) {
            lowest = k;
        }
    }
    if (!lowest) {
        return 0.0;
    }
    // The strongest line within a semitone of the lowest strong one.
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    std::size_t best = lowest;
    const auto last = std::min(hi, std::size_t(double(lowest) * semitone));
    for (std::size_t k = lowest; k <= last; ++k) {
        if (mag[k] > mag[best] && isPeak(k)) {
            best = k;
        }
    }
    if (refinement == Refinement::Centroid) {
        const double quarterTone = std::pow(2.0, 0.5 / 12.0);
        const auto from = std::max(lo, std::size_t(double(best) / quarterTone));
        const auto to = std::min(hi, std::size_t(double(best) * quarterTone));
        double power = 0, moment = 0;
        for (std::size_t k = from; k <= to; ++k) {
            power += mag[k] * mag[k];
            moment += double(k) * mag[k] * mag[k];
        }
        // Mean bin weighted by power: magnitudes 2 at bin 1000 and 1 at bin 1003 give (4 * 1000 +
        // 1003) / 5 = 1000.6.
        return moment / power * binHz;
    }
    // The tiny offset keeps the logarithm finite for an empty bin. The parabola's top leans
    // towards the larger neighbour: with a one below b and c three below, denom is -4 and the
    // shift -0.25 bins.
    const double a = std::log(mag[best - 1] + 1e-30), b = std::log(mag[best] + 1e-30),
                 c = std::log(mag[best + 1] + 1e-30);
    const double denom = a - 2.0 * b + c;
    const double shift = denom < 0 ? 0.5 * (a - c) / denom : 0.0;
    return (double(best) + shift) * binHz;
}

} // namespace

double fundamentalHz(const std::vector<float>& s, int sampleRate, double offsetSeconds,
                     double seconds, double floorDb) {
    return lowestPartialHz(s, sampleRate, offsetSeconds, seconds, floorDb, Refinement::Parabolic);
}

double rollFundamentalHz(const std::vector<float>& s, int sampleRate, double offsetSeconds,
                         double seconds, double floorDb) {
    return lowestPartialHz(s, sampleRate, offsetSeconds, seconds, floorDb, Refinement::Centroid);
}

double centsBetween(double hz, double referenceHz) {
    // Positive when hz is the higher one: 880 against 440 gives 1200. A pitch of 0, meaning
    // nothing was found, gives minus infinity.
    return 1200.0 * std::log2(hz / referenceHz);
}

} // namespace tonvale::banktest
