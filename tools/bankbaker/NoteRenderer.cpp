#include "NoteRenderer.h"

#include "SampleShaper.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>
#include <random>
#include <stdexcept>

namespace tonvale::bankbaker {

namespace {

// Strokes of a roll take turns over this many channels, so that a stroke never meets the
// still-ringing voice of an earlier one on its channel (the synth would cut it short).
constexpr int ROLL_CHANNELS = 64;

// How long the mallet's next stroke takes to damp the ring of the previous one (the
// SoundFont's release time: 100 dB of fall). Short enough that strokes do not pile up and
// beat against each other, long enough that the ring is not cut.
constexpr double DAMP_SECONDS = 0.3;

} // namespace

NoteRenderer::NoteRenderer(const std::filesystem::path& soundFont) {
    // The library's own messages would drown the tool's report; errors still reach us as
    // return values. The log set-up is process-wide, and renderers start on several threads.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
    settings_ = new_fluid_settings();
    if (!settings_) {
        throw std::runtime_error("fluidsynth: cannot create settings");
    }
    fluid_settings_setnum(settings_, "synth.sample-rate", SAMPLE_RATE);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    fluid_settings_setint(settings_, "synth.midi-channels", ROLL_CHANNELS);
    fluid_settings_setint(settings_, "synth.polyphony", 1024);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    // Only the samples of the programs in use are read from the 140 MB file.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    home_ = new_fluid_synth(settings_);
    if (!home_) {
        delete_fluid_settings(settings_);
        throw std::runtime_error("fluidsynth: cannot create a synthesizer");
    }
    const int id = fluid_synth_sfload(home_, soundFont.c_str(), 1);
    soundFont_ = id == FLUID_FAILED ? nullptr : fluid_synth_get_sfont_by_id(home_, id);
    if (!soundFont_) {
        delete_fluid_synth(home_);
        delete_fluid_settings(settings_);
        throw std::runtime_error("fluidsynth: cannot load the SoundFont " + soundFont.string());
    }
}

NoteRenderer::~NoteRenderer() {
    delete_fluid_synth(home_);
    delete_fluid_settings(settings_);
}

std::vector<float> NoteRenderer::renderStrike(int program, int key, int velocity, double seconds,
                                              double cents) {
    return render(program, key, {{0, velocity}}, std::size_t(seconds * SAMPLE_RATE), cents);
}

std::vector<float> NoteRenderer::renderRoll(int program, int key, int velocity, double holdSeconds,
                                            double seconds, std::uint32_t seed, double cents) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.08, 0.08);
    std::uniform_int_distribution<int> wobble(-3, 3);
    const double interval = SAMPLE_RATE / rollRate(key);
    std::vector<Stroke> strokes;
    for (int k = 0;; ++k) {
        // Strokes fall a little early or late; the first one starts the sample.
        const double at = k == 0 ? 0.0 : (k + jitter(random)) * interval;
        if (at >= holdSeconds * SAMPLE_RATE) {
            break;
        }
        // Two mallets: one hand a touch stronger than the other, each stroke a little uneven.
        const int hand = (k % 2 == 0) ? 4 : -4;
        strokes.push_back({std::size_t(at), std::clamp(velocity + hand + wobble(random), 1, 127)});
    }
    return render(program, key, strokes, std::size_t(seconds * SAMPLE_RATE), cents);
}

std::vector<float> NoteRenderer::render(int program, int key, const std::vector<Stroke>& strokes,
                                        std::size_t frames, double cents) {
    // The home synthesizer holds the program, so its samples stay loaded between renders.
    if (fluid_synth_program_select(home_, 0, fluid_sfont_get_id(soundFont_), 0, program) !=
        FLUID_OK) {
        throw std::runtime_error("fluidsynth: the SoundFont has no program " +
                                 std::to_string(program));
    }
    struct Synth {
        fluid_synth_t* synth;
        fluid_sfont_t* font;
        ~Synth() {
            // The SoundFont belongs to the home synthesizer.
            fluid_synth_remove_sfont(synth, font);
            delete_fluid_synth(synth);
        }
    };
    fluid_synth_t* fresh = new_fluid_synth(settings_);
    if (!fresh) {
        throw std::runtime_error("fluidsynth: cannot create a synthesizer");
    }
    const int fontId = fluid_synth_add_sfont(fresh, soundFont_);
    const Synth owner{fresh, soundFont_};
    fluid_synth_t* synth = owner.synth;
    // The highest-order interpolation keeps pitched-away samples clean.
    fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_HIGHEST);
    const int channels = strokes.size() > 1 ? ROLL_CHANNELS : 1;
    for (int ch = 0; ch < channels; ++ch) {
        // Channel 9 is the drum channel in General MIDI; selecting by font and bank overrides it.
        if (fontId == FLUID_FAILED ||
            fluid_synth_program_select(synth, ch, fontId, 0, program) != FLUID_OK) {
            throw std::runtime_error("fluidsynth: the SoundFont has no program " +
                                     std::to_string(program));
        }
        // The default bend range is two semitones either way: 8192 steps per 200 cents.
        const int bend = std::clamp(8192 + int(std::lround(cents / 200.0 * 8192.0)), 0, 16383);
        fluid_synth_pitch_bend(synth, ch, bend);
        // Offset on the instrument's release, which for mallets is the minimum (-12000 cents);
        // only a roll ever releases a note.
        if (channels > 1) {
            fluid_synth_set_gen(synth, ch, GEN_VOLENVRELEASE,
                                float(1200.0 * std::log2(DAMP_SECONDS) + 12000.0));
        }
    }
    std::vector<float> left(frames), right(frames);
    std::size_t done = 0;
    auto renderTo = [&](std::size_t until) {
        until = std::min(until, frames);
        if (until > done) {
            fluid_synth_write_float(synth, int(until - done), left.data(), int(done), 1,
                                    right.data(), int(done), 1);
            done = until;
        }
    };
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        renderTo(strokes[i].frame);
        if (i > 0) {
            fluid_synth_noteoff(synth, int((i - 1) % std::size_t(channels)), key);
        }
        fluid_synth_noteon(synth, int(i % std::size_t(channels)), key, strokes[i].velocity);
    }
    renderTo(frames);
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        mono[i] = 0.5f * (left[i] + right[i]);
    }
    return mono;
}

double rollRate(int key) {
    return 9.0 + 4.0 * std::clamp((key - 48) / 60.0, 0.0, 1.0);
}

double tuningCents(const std::vector<float>& samples, double expectedHz) {
    const std::size_t begin = std::min(samples.size(), std::size_t(0.02 * SAMPLE_RATE));
    const std::size_t end = std::min(samples.size(), begin + std::size_t(0.3 * SAMPLE_RATE));
    const std::size_t n = end - begin;
    if (n < 256) {
        return 0.0;
    }
    std::vector<double> windowed(n);
    for (std::size_t i = 0; i < n; ++i) {
        windowed[i] = (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1))) *
                      samples[begin + i];
    }
    // One bin of the windowed spectrum at any frequency, by a rotating phasor.
    auto magnitude = [&](double cents) {
        const double w =
            2.0 * std::numbers::pi * expectedHz * std::pow(2.0, cents / 1200.0) / SAMPLE_RATE;
        const std::complex<double> step(std::cos(w), -std::sin(w));
        std::complex<double> phasor(1.0), sum(0.0);
        for (std::size_t i = 0; i < n; ++i) {
            sum += windowed[i] * phasor;
            phasor *= step;
        }
        return std::log(std::abs(sum) + 1e-30);
    };
    int best = 0;
    double bestMag = -1e300;
    std::vector<double> mags(201);
    for (int c = -100; c <= 100; ++c) {
        mags[std::size_t(c + 100)] = magnitude(c);
        if (mags[std::size_t(c + 100)] > bestMag) {
            bestMag = mags[std::size_t(c + 100)];
            best = c;
        }
    }
    if (best == -100 || best == 100) {
        return best;
    }
    const double a = mags[std::size_t(best + 99)], b = mags[std::size_t(best + 100)],
                 c = mags[std::size_t(best + 101)];
    const double denom = a - 2 * b + c;
    return best + (denom < 0 ? 0.5 * (a - c) / denom : 0.0);
}

} // namespace tonvale::bankbaker
