// A full keyboard's worth of sound: 168 voices of 44.1 kHz mono samples mixed to stereo with
// the reverb on, for Tonvale's engine and for OpenAL Soft (loopback device, EAX reverb on an
// auxiliary slot, every source sent to it, its default resampler on 44.1 kHz buffers), at the
// output configurations the app runs: 44.1 kHz in 512-frame blocks, 48 kHz in 256 and 1024.
//
// Beside them, the machine's bound for the same work: the voices' 16-bit data (as the mixer
// holds them at that rate) read once, plus the reverb alone on a block.
//
// The sides run in one process, their repetitions alternated (the order rotates every round),
// each repetition a second of audio; every figure is wall time per block: the median over the
// repetitions with the quartiles and the extremes. Ratios are taken per round (the two sides of
// one round ran back to back) and summarised the same way. Then the latency from a play
// command to the first sounding output frame.
//
//   build/bench/audio/bench_audio [ROUNDS]      (default 21)

#include "KeyboardMix.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/ReverbFilter.h"
#include "platform/audio/SimdClones.h"

#include <benchmark/benchmark.h>

#ifdef TONVALE_BENCH_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tonvale::audio;
using namespace tonvale::audio::bench;

namespace {

constexpr double SECONDS_PER_REPETITION = 1.0;

// One side of the comparison: renders one block per call.
struct Side {
    std::string name;
    std::function<void()> block;
    std::vector<double> usPerBlock; // one per repetition
};

// The sum of `n` frames of every voice's data from `pos`: eight voices side by side, the
// fastest of the layouts tried (1, 4, 8 and 12 at a time; 12 is no faster than 8).
TONVALE_SIMD_CLONES int readOnce(const std::vector<std::shared_ptr<const Playable>>& data,
                                 std::size_t pos, int n) {
    constexpr std::size_t WAYS = 8;
    int sum = 0;
    std::size_t v = 0;
    for (; v + WAYS <= data.size(); v += WAYS) {
        const std::int16_t* src[WAYS];
        int m = n;
        for (std::size_t k = 0; k < WAYS; ++k) {
            src[k] = data[v + k]->left() + pos;
            m = std::min(m, int(data[v + k]->frames - pos));
        }
        for (int i = 0; i < m; ++i) {
            int t = 0;
            for (std::size_t k = 0; k < WAYS; ++k)
                t += src[k][i];
            sum += t;
        }
    }
    for (; v < data.size(); ++v) {
        const std::int16_t* src = data[v]->left() + pos;
        const int m = int(std::min<std::size_t>(std::size_t(n), data[v]->frames - pos));
        for (int i = 0; i < m; ++i)
            sum += src[i];
    }
    return sum;
}

// The bound: each voice's data for the block read once (a sum the compiler cannot drop, built
// for the same processor the mixer's loops are), then the reverb on a stereo block. Nothing a mixer
// does can cost less than reading its input and running its output filter.
class BoundSide {
  public:
    BoundSide(const Config& c, const std::vector<SamplePtr>& samples) : config_(c) {
        for (const auto& s : samples)
            data_.push_back(s->playableAt(c.rate));
        reverb_.prepare(c.rate, 2, c.block);
        reverb_.setPreset(1);
        const auto t = tone(3);
        source_.resize(t.size() * 2);
        for (std::size_t i = 0; i < t.size(); ++i)
            source_[2 * i] = source_[2 * i + 1] = 0.01f * t[i];
        out_.resize(std::size_t(c.block) * 2);
    }
    void read() {
        if (++blocks_ == restartEvery(config_)) {
            blocks_ = 0;
            pos_ = 0;
        }
        benchmark::DoNotOptimize(readOnce(data_, pos_, config_.block));
        pos_ += std::size_t(config_.block);
    }
    void reverb() {
        const std::size_t values = out_.size();
        if (reverbPos_ + values > source_.size())
            reverbPos_ = 0;
        std::copy_n(source_.data() + reverbPos_, values, out_.data());
        reverbPos_ += values;
        reverb_.process(out_.data(), config_.block, 2);
        benchmark::DoNotOptimize(out_.data());
        benchmark::ClobberMemory();
    }

  private:
    Config config_;
    std::vector<std::shared_ptr<const Playable>> data_;
    ReverbFilter reverb_;
    std::vector<float> source_, out_;
    std::size_t pos_ = 0, reverbPos_ = 0;
    int blocks_ = 0;
};

#ifdef TONVALE_BENCH_OPENAL
template <typename F> F proc(const char* name) {
    return reinterpret_cast<F>(alGetProcAddress(name));
}

class PeerSide {
  public:
    explicit PeerSide(const Config& c) : config_(c) {
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !render_)
            return;
        device_ = openLoopback(nullptr);
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT,
                                ALC_FLOAT_SOFT,
                                ALC_FREQUENCY,
                                c.rate,
                                ALC_MONO_SOURCES,
                                256,
                                ALC_MAX_AUXILIARY_SENDS,
                                1,
                                0};
        context_ = device_ ? alcCreateContext(device_, attrs) : nullptr;
        if (!context_ || !alcMakeContextCurrent(context_))
            return;
        auto genEffects = proc<LPALGENEFFECTS>("alGenEffects");
        auto effecti = proc<LPALEFFECTI>("alEffecti");
        auto effectf = proc<LPALEFFECTF>("alEffectf");
        auto genSlots = proc<LPALGENAUXILIARYEFFECTSLOTS>("alGenAuxiliaryEffectSlots");
        auto sloti = proc<LPALAUXILIARYEFFECTSLOTI>("alAuxiliaryEffectSloti");
        genEffects(1, &effect_);
        effecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        const EFXEAXREVERBPROPERTIES g = EFX_REVERB_PRESET_GENERIC;
        effectf(effect_, AL_EAXREVERB_DENSITY, g.flDensity);
        effectf(effect_, AL_EAXREVERB_DIFFUSION, g.flDiffusion);
        effectf(effect_, AL_EAXREVERB_GAIN, g.flGain);
        effectf(effect_, AL_EAXREVERB_GAINHF, g.flGainHF);
        effectf(effect_, AL_EAXREVERB_DECAY_TIME, g.flDecayTime);
        effectf(effect_, AL_EAXREVERB_DECAY_HFRATIO, g.flDecayHFRatio);
        effectf(effect_, AL_EAXREVERB_REFLECTIONS_GAIN, g.flReflectionsGain);
        effectf(effect_, AL_EAXREVERB_REFLECTIONS_DELAY, g.flReflectionsDelay);
        effectf(effect_, AL_EAXREVERB_LATE_REVERB_GAIN, g.flLateReverbGain);
        effectf(effect_, AL_EAXREVERB_LATE_REVERB_DELAY, g.flLateReverbDelay);
        genSlots(1, &slot_);
        sloti(slot_, AL_EFFECTSLOT_EFFECT, ALint(effect_));

        buffers_.resize(VOICES);
        sources_.resize(VOICES);
        alGenBuffers(VOICES, buffers_.data());
        alGenSources(VOICES, sources_.data());
        for (int i = 0; i < VOICES; ++i) {
            const auto d = tone(i);
            // Its users hand it the banks' 44.1 kHz data; the device resamples with its default.
            alBufferData(buffers_[i], AL_FORMAT_MONO_FLOAT32, d.data(),
                         ALsizei(d.size() * sizeof(float)), SOURCE_RATE);
            alSourcei(sources_[i], AL_BUFFER, ALint(buffers_[i]));
            alSourcei(sources_[i], AL_LOOPING, AL_TRUE);
            alSourcei(sources_[i], AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(sources_[i], AL_GAIN, 0.01f);
            alSource3i(sources_[i], AL_AUXILIARY_SEND_FILTER, ALint(slot_), 0, AL_FILTER_NULL);
        }
        alSourcePlayv(VOICES, sources_.data());
        ok_ = alGetError() == AL_NO_ERROR;
        out_.resize(std::size_t(c.block) * 2);
    }
    ~PeerSide() {
        if (!context_)
            return;
        alSourceStopv(VOICES, sources_.data());
        alDeleteSources(VOICES, sources_.data());
        alDeleteBuffers(VOICES, buffers_.data());
        proc<LPALDELETEAUXILIARYEFFECTSLOTS>("alDeleteAuxiliaryEffectSlots")(1, &slot_);
        proc<LPALDELETEEFFECTS>("alDeleteEffects")(1, &effect_);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }
    bool ok() const { return ok_; }
    void block() {
        render_(device_, out_.data(), config_.block);
        benchmark::DoNotOptimize(out_.data());
        benchmark::ClobberMemory();
    }

  private:
    Config config_;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint effect_ = 0, slot_ = 0;
    std::vector<ALuint> buffers_, sources_;
    std::vector<float> out_;
    bool ok_ = false;
};
#endif

struct Summary {
    double median, q1, q3, lo, hi;
};

Summary summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&v](double q) {
        const double x = q * double(v.size() - 1);
        const std::size_t i = std::size_t(x);
        const double f = x - double(i);
        return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
    };
    return {at(0.5), at(0.25), at(0.75), v.front(), v.back()};
}

void printLine(const char* what, const std::vector<double>& values, const char* unit) {
    const Summary s = summarise(values);
    std::printf("  %-34s %9.2f %-2s  [quartiles %.2f .. %.2f, range %.2f .. %.2f]\n", what,
                s.median, unit, s.q1, s.q3, s.lo, s.hi);
}

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        r.push_back(a[i] / b[i]);
    return r;
}

void compare(const Config& c, int rounds, const std::vector<SamplePtr>& samples) {
    using Clock = std::chrono::steady_clock;
    auto reverb = std::make_shared<ReverbFilter>();
    reverb->setPreset(1); // Generic
    KeyboardMix ours(c, samples, reverb);
    BoundSide bound(c, samples);
    std::vector<Side> sides;
    sides.push_back({"tonvale", [&ours] { ours.block(); }, {}});
    sides.push_back({"bound: voice data read once", [&bound] { bound.read(); }, {}});
    sides.push_back({"bound: reverb alone", [&bound] { bound.reverb(); }, {}});
#ifdef TONVALE_BENCH_OPENAL
    PeerSide peer(c);
    const bool havePeer = peer.ok();
    if (havePeer)
        sides.push_back({"openal_soft", [&peer] { peer.block(); }, {}});
    else
        std::printf("openal_soft: the loopback device did not open; measuring Tonvale alone\n");
#endif
    const int blocks = int(std::lround(SECONDS_PER_REPETITION * c.rate / c.block));
    // One round unmeasured, so that every side's data and code are warm.
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            Side& side = sides[(k + std::size_t(std::max(round, 0))) % sides.size()];
            const auto t0 = Clock::now();
            for (int b = 0; b < blocks; ++b)
                side.block();
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            if (round >= 0)
                side.usPerBlock.push_back(us / blocks);
        }
    }

    std::printf("\n%d Hz, %d-frame blocks, %d voices + reverb: %d rounds of %d blocks (wall "
                "time per block)\n",
                c.rate, c.block, VOICES, rounds, blocks);
    for (const Side& s : sides)
        printLine(s.name.c_str(), s.usPerBlock, "us");
    std::vector<double> boundUs;
    for (int r = 0; r < rounds; ++r)
        boundUs.push_back(sides[1].usPerBlock[std::size_t(r)] +
                          sides[2].usPerBlock[std::size_t(r)]);
    printLine("bound: read + reverb", boundUs, "us");
    printLine("tonvale / bound (goal: <= 1.5)", ratios(sides[0].usPerBlock, boundUs), "x");
#ifdef TONVALE_BENCH_OPENAL
    if (havePeer)
        printLine("openal_soft / tonvale (goal: >= 10)",
                  ratios(sides[3].usPerBlock, sides[0].usPerBlock), "x");
#endif
}

// Frames from a play command to the first non-zero output frame, through the manual pump.
int playLatencyFrames(const Config& c) {
    auto device = std::make_unique<ManualDevice>(c.rate, c.block);
    ManualDevice* pump = device.get();
    AudioEngine engine(std::move(device), {c.rate, c.block, 2});
    engine.attachFilter(std::make_shared<ReverbFilter>());
    auto voice = engine.createVoice();
    // A sample that sounds from its first frame, so the first non-zero frame is the onset.
    voice->setSample(Sample::fromFloats("click", std::vector<float>(4410, 0.5f), 1, SOURCE_RATE));
    pump->pump(c.block * 4);
    voice->play();
    for (int frame = 0; frame < c.rate;) {
        auto block = pump->pump(c.block);
        for (int f = 0; f < c.block; ++f, ++frame)
            if (block[2 * f] != 0.0f || block[2 * f + 1] != 0.0f)
                return frame;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;
    const auto samples = tones();
    for (const Config& c : CONFIGS)
        compare(c, rounds, samples);
    std::printf("\n");
    for (const Config& c : CONFIGS)
        std::printf("play-to-sound latency at %d Hz: %d frames after the command (goal: within "
                    "the next block of %d)\n",
                    c.rate, playLatencyFrames(c), c.block);
    return 0;
}
