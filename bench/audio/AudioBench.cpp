// A full keyboard's worth of sound: 168 voices of 44.1 kHz mono samples mixed to 48 kHz stereo
// with the reverb on, one 256-frame block per iteration, for Tonvale's engine and for OpenAL
// Soft (loopback device, EAX reverb on an auxiliary slot, every source sent to it). Prints the
// ratio of the two, then the latency from a play command to the first sounding output frame.
//
//   build/bench/audio/bench_audio [--benchmark_min_time=2]

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/ReverbFilter.h"

#include <benchmark/benchmark.h>

#ifdef TONVALE_BENCH_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace tonvale::audio;

namespace {

constexpr int VOICES = 168;
constexpr int SOURCE_RATE = 44100;
constexpr int OUTPUT_RATE = 48000;
constexpr int BLOCK = 256;
constexpr double SAMPLE_SECONDS = 2.0;

// A struck-bar-like tone: a decaying partial pair, different for each voice.
std::vector<float> tone(int index) {
    const std::size_t frames = std::size_t(SAMPLE_SECONDS * SOURCE_RATE);
    const double f = 130.81 * std::pow(2.0, (index % 42) / 12.0);
    std::vector<float> d(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / SOURCE_RATE;
        d[i] = float(0.5 * std::exp(-2.0 * t) *
                     (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(2 * M_PI * 3.9 * f * t)));
    }
    return d;
}

// The whole keyboard sounding through the engine, with the Generic reverb on or without one.
void mixKeyboard(benchmark::State& state, bool withReverb) {
    auto device = std::make_unique<ManualDevice>(OUTPUT_RATE, BLOCK);
    AudioEngine engine(std::move(device), {OUTPUT_RATE, BLOCK, 2});
    if (withReverb) {
        auto reverb = std::make_shared<ReverbFilter>();
        reverb->setPreset(1); // Generic
        engine.attachFilter(reverb);
    }
    std::vector<std::shared_ptr<Voice>> voices;
    for (int i = 0; i < VOICES; ++i) {
        voices.push_back(engine.createVoice());
        voices.back()->setSample(Sample::fromFloats("tone", tone(i), 1, SOURCE_RATE));
        voices.back()->setVolume(0.01f);
        voices.back()->play();
    }
    std::vector<float> out(BLOCK * 2);
    const int restartEvery = int(SAMPLE_SECONDS * OUTPUT_RATE / BLOCK) - 4;
    int blocks = 0;
    for (auto _ : state) {
        if (++blocks == restartEvery) { // keep all 168 sounding, as OpenAL's looping sources do
            blocks = 0;
            for (auto& v : voices)
                v->play();
            engine.update();
        }
        engine.render(out.data(), BLOCK);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = VOICES;
}

void BM_Tonvale(benchmark::State& state) {
    mixKeyboard(state, true);
}
BENCHMARK(BM_Tonvale)
    ->Name("tonvale/168_voices_reverb_256_frames")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The two halves of the workload above, to see where the time goes.
void BM_TonvaleMixOnly(benchmark::State& state) {
    mixKeyboard(state, false);
}
BENCHMARK(BM_TonvaleMixOnly)
    ->Name("tonvale/168_voices_no_reverb_256_frames")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ReverbOnly(benchmark::State& state) {
    ReverbFilter reverb;
    reverb.prepare(OUTPUT_RATE, 2, BLOCK);
    reverb.setPreset(1);
    // Input: the tone interleaved once, fed block after block (a copy, so the reverb's own
    // output never feeds back in).
    const auto t = tone(3);
    std::vector<float> source(t.size() * 2);
    for (std::size_t i = 0; i < t.size(); ++i)
        source[2 * i] = source[2 * i + 1] = t[i];
    std::vector<float> block(BLOCK * 2);
    std::size_t pos = 0;
    for (auto _ : state) {
        if (pos + block.size() > source.size())
            pos = 0;
        std::copy_n(source.data() + pos, block.size(), block.data());
        pos += block.size();
        reverb.process(block.data(), BLOCK, 2);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_ReverbOnly)
    ->Name("tonvale/reverb_only_256_frames")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

#ifdef TONVALE_BENCH_OPENAL
template <typename F> F proc(const char* name) {
    return reinterpret_cast<F>(alGetProcAddress(name));
}

void BM_OpenAl(benchmark::State& state) {
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !renderSamples) {
        state.SkipWithError("OpenAL Soft loopback extension missing");
        return;
    }
    ALCdevice* device = openLoopback(nullptr);
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_FREQUENCY,
                            OUTPUT_RATE,
                            ALC_MONO_SOURCES,
                            256,
                            ALC_MAX_AUXILIARY_SENDS,
                            1,
                            0};
    ALCcontext* context = device ? alcCreateContext(device, attrs) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        state.SkipWithError("OpenAL Soft loopback device did not open");
        if (device)
            alcCloseDevice(device);
        return;
    }
    auto genEffects = proc<LPALGENEFFECTS>("alGenEffects");
    auto effecti = proc<LPALEFFECTI>("alEffecti");
    auto effectf = proc<LPALEFFECTF>("alEffectf");
    auto genSlots = proc<LPALGENAUXILIARYEFFECTSLOTS>("alGenAuxiliaryEffectSlots");
    auto sloti = proc<LPALAUXILIARYEFFECTSLOTI>("alAuxiliaryEffectSloti");
    auto deleteEffects = proc<LPALDELETEEFFECTS>("alDeleteEffects");
    auto deleteSlots = proc<LPALDELETEAUXILIARYEFFECTSLOTS>("alDeleteAuxiliaryEffectSlots");

    ALuint effect = 0, slot = 0;
    genEffects(1, &effect);
    effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    const EFXEAXREVERBPROPERTIES g = EFX_REVERB_PRESET_GENERIC;
    effectf(effect, AL_EAXREVERB_DENSITY, g.flDensity);
    effectf(effect, AL_EAXREVERB_DIFFUSION, g.flDiffusion);
    effectf(effect, AL_EAXREVERB_GAIN, g.flGain);
    effectf(effect, AL_EAXREVERB_GAINHF, g.flGainHF);
    effectf(effect, AL_EAXREVERB_DECAY_TIME, g.flDecayTime);
    effectf(effect, AL_EAXREVERB_DECAY_HFRATIO, g.flDecayHFRatio);
    effectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, g.flReflectionsGain);
    effectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, g.flReflectionsDelay);
    effectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, g.flLateReverbGain);
    effectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, g.flLateReverbDelay);
    genSlots(1, &slot);
    sloti(slot, AL_EFFECTSLOT_EFFECT, ALint(effect));

    std::vector<ALuint> buffers(VOICES), sources(VOICES);
    alGenBuffers(VOICES, buffers.data());
    alGenSources(VOICES, sources.data());
    for (int i = 0; i < VOICES; ++i) {
        const auto d = tone(i);
        alBufferData(buffers[i], AL_FORMAT_MONO_FLOAT32, d.data(),
                     ALsizei(d.size() * sizeof(float)), SOURCE_RATE);
        alSourcei(sources[i], AL_BUFFER, ALint(buffers[i]));
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSourcei(sources[i], AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(sources[i], AL_GAIN, 0.01f);
        alSource3i(sources[i], AL_AUXILIARY_SEND_FILTER, ALint(slot), 0, AL_FILTER_NULL);
    }
    alSourcePlayv(VOICES, sources.data());
    if (alGetError() != AL_NO_ERROR)
        state.SkipWithError("OpenAL Soft refused the set-up");

    std::vector<float> out(BLOCK * 2);
    for (auto _ : state) {
        renderSamples(device, out.data(), BLOCK);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = VOICES;

    alSourceStopv(VOICES, sources.data());
    alDeleteSources(VOICES, sources.data());
    alDeleteBuffers(VOICES, buffers.data());
    deleteSlots(1, &slot);
    deleteEffects(1, &effect);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_OpenAl)
    ->Name("openal_soft/168_voices_reverb_256_frames")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
#endif

// Frames from a play command to the first non-zero output frame, through the manual pump.
int playLatencyFrames() {
    auto device = std::make_unique<ManualDevice>(OUTPUT_RATE, BLOCK);
    ManualDevice* pump = device.get();
    AudioEngine engine(std::move(device), {OUTPUT_RATE, BLOCK, 2});
    engine.attachFilter(std::make_shared<ReverbFilter>());
    auto voice = engine.createVoice();
    voice->setSample(Sample::fromFloats("tone", tone(0), 1, SOURCE_RATE));
    pump->pump(BLOCK * 4);
    voice->play();
    for (int frame = 0; frame < OUTPUT_RATE;) {
        auto block = pump->pump(BLOCK);
        for (int f = 0; f < BLOCK; ++f, ++frame)
            if (block[2 * f] != 0.0f || block[2 * f + 1] != 0.0f)
                return frame;
    }
    return -1;
}

class Capture : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median of the repetitions: this machine may be shared, and one slow repetition
        // should not decide the ratio.
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" &&
                !r.error_occurred)
                microseconds[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> microseconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Capture capture;
    benchmark::RunSpecifiedBenchmarks(&capture);
    benchmark::Shutdown();

    const auto ours = capture.microseconds.find("tonvale/168_voices_reverb_256_frames");
    const auto peer = capture.microseconds.find("openal_soft/168_voices_reverb_256_frames");
    if (ours != capture.microseconds.end())
        std::printf("tonvale: %.2f us per 256-frame block\n", ours->second);
    if (peer != capture.microseconds.end())
        std::printf("openal_soft: %.2f us per 256-frame block\n", peer->second);
    if (ours != capture.microseconds.end() && peer != capture.microseconds.end() &&
        ours->second > 0)
        std::printf("ratio (openal_soft / tonvale): %.1fx (goal: at least 10x)\n",
                    peer->second / ours->second);
    std::printf(
        "play-to-sound latency: %d frames after the command (goal: within the next block of %d)\n",
        playLatencyFrames(), BLOCK);
    return 0;
}
