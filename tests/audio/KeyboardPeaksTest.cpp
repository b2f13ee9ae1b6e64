// The real instruments at their loudest, through the one render path with its limiter: the
// baked banks at the keyboard's own sample paths and bar volumes (MarimbaBar's tables), struck
// the way a bar strikes.
//
// The glissando: two fingers, each entering a new bar on every frame at 60 fps, starting at
// the two ends of the keyboard and sweeping in opposite directions, there and back twice. No
// bar gets a third touch within 0.3 s (the closest repeat is two frames apart, at the turns),
// so no roll starts: the keyboard plays strikes only, as here.

#include "keyboard/MarimbaBar.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/Resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tonvale::audio;

namespace {

constexpr int RATE = 44100;  // the app's mix rate, the banks' own
constexpr int BLOCK = 512;   // the desktop device's default block
constexpr int FRAME = 735;   // one frame at 60 fps
constexpr int FIRST = 48, LAST = 89, BARS = LAST - FIRST + 1;
const char* const NAMES[5] = {"marimba", "xylophone", "vibraphone", "glockenspiel", "bell"};

const float CEILING = float(std::pow(10.0, -0.3 / 20.0)); // -0.3 dBFS

double dB(double v) {
    return 20.0 * std::log10(std::max(v, 1e-12));
}

// One instrument's 42 bars on an engine, each with its two strike voices.
class Keyboard {
  public:
    Keyboard(int type, bool limiter) : type_(type) {
        auto device = std::make_unique<ManualDevice>(RATE, BLOCK);
        pump_ = device.get();
        AudioEngine::Limits limits;
        limits.outputLimiter = limiter;
        engine_ = std::make_unique<AudioEngine>(std::move(device),
                                                AudioConfiguration{RATE, BLOCK, 2}, limits);
        for (int midi = FIRST; midi <= LAST; ++midi) {
            const SamplePtr sample =
                tonvale::Resources::loadSample(MarimbaBar::strikeSamplePath(midi, type));
            Bar& bar = bars_[midi - FIRST];
            bar.volume = MarimbaBar::volumesFor(midi, type).yarnRight;
            for (auto& v : bar.voices) {
                v = engine_->createVoice();
                v->setSample(sample);
            }
        }
    }

    // What a finger entering the bar does to its voices: the strike still ringing is silenced
    // (faded within the block), the other strike voice plays at the bar's volume.
    void strike(int midi) {
        Bar& bar = bars_[midi - FIRST];
        bar.voices[bar.next]->setVolume(0.0f);
        bar.next = 1 - bar.next;
        bar.voices[bar.next]->setVolume(bar.volume);
        bar.voices[bar.next]->play();
    }

    bool sounding() const {
        for (const Bar& b : bars_)
            for (const auto& v : b.voices)
                if (v->isPlaying())
                    return true;
        return false;
    }

    // One frame: the main thread's update, then that frame's share of output.
    void frame(std::vector<float>& out) {
        engine_->update();
        auto block = pump_->pump(FRAME);
        out.insert(out.end(), block.begin(), block.end());
    }

    int delay() const { return engine_->outputDelayFrames(); }

  private:
    struct Bar {
        std::shared_ptr<Voice> voices[2];
        int next = 0;
        float volume = 0.0f;
    };
    int type_;
    ManualDevice* pump_ = nullptr;
    std::unique_ptr<AudioEngine> engine_;
    Bar bars_[BARS];
};

struct Level {
    float peak = 0.0f;
    int atFullScale = 0; // values at or beyond +-1.0
    double rms = 0.0;
};

Level measure(const std::vector<float>& out) {
    Level l;
    double energy = 0.0;
    for (float v : out) {
        l.peak = std::max(l.peak, std::fabs(v));
        l.atFullScale += std::fabs(v) >= 1.0f;
        energy += double(v) * double(v);
    }
    l.rms = std::sqrt(energy / double(std::max<std::size_t>(1, out.size())));
    return l;
}

std::vector<float> glissando(int type, bool limiter) {
    Keyboard keys(type, limiter);
    std::vector<float> out;
    constexpr int TURN = 2 * (BARS - 1); // frames of one sweep there and back
    for (int k = 0; k < 2 * TURN; ++k) {
        const int along = k % TURN < BARS ? k % TURN : TURN - k % TURN;
        keys.strike(FIRST + along);
        keys.strike(LAST - along);
        keys.frame(out);
    }
    for (int k = 0; k < 60; ++k) // a second of the sound dying away
        keys.frame(out);
    return out;
}

TEST(KeyboardPeaks, TheFastestGlissandoOfEveryInstrumentStaysUnderTheCeiling) {
    float loudestRaw = 0.0f;
    for (int type = 0; type < 5; ++type) {
        SCOPED_TRACE(NAMES[type]);
        const Level raw = measure(glissando(type, false));
        const Level limited = measure(glissando(type, true));
        std::printf("%-12s glissando peak %+6.2f dBFS (%5d values at full scale) -> %+6.2f dBFS "
                    "(%d)\n",
                    NAMES[type], dB(raw.peak), raw.atFullScale, dB(limited.peak),
                    limited.atFullScale);
        EXPECT_EQ(limited.atFullScale, 0);
        EXPECT_LE(limited.peak, CEILING);
        loudestRaw = std::max(loudestRaw, raw.peak);
    }
    EXPECT_GT(loudestRaw, 1.0f) << "the glissando overloads the raw mix, or this shows nothing";
}

TEST(KeyboardPeaks, ASingleStrikeOfEveryBarIsUnchanged) {
    double worst = 0.0;
    for (int type = 0; type < 5; ++type) {
        SCOPED_TRACE(NAMES[type]);
        Keyboard limitedKeys(type, true), rawKeys(type, false);
        float loudest = 0.0f;
        for (int midi = FIRST; midi <= LAST; ++midi) {
            SCOPED_TRACE(midi);
            std::vector<float> limited, raw;
            limitedKeys.strike(midi);
            rawKeys.strike(midi);
            while (rawKeys.sounding() || limitedKeys.sounding()) {
                limitedKeys.frame(limited);
                rawKeys.frame(raw);
            }
            limitedKeys.frame(limited); // the look-ahead's last frames
            rawKeys.frame(raw);
            const Level a = measure(limited), b = measure(raw);
            ASSERT_GT(b.peak, 0.0f);
            EXPECT_NEAR(dB(a.peak), dB(b.peak), 0.1);
            EXPECT_NEAR(dB(a.rms), dB(b.rms), 0.1);
            worst = std::max({worst, std::fabs(dB(a.peak) - dB(b.peak)),
                              std::fabs(dB(a.rms) - dB(b.rms))});
            loudest = std::max(loudest, b.peak);
        }
        std::printf("%-12s loudest single strike %+6.2f dBFS\n", NAMES[type], dB(loudest));
    }
    std::printf("largest single-strike change from the limiter: %.4f dB\n", worst);
}

} // namespace
