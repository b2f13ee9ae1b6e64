// The reverb panel measured by its sound: a strike rendered through the engine rings on after
// the bar's own tone ends while an environment is chosen, and stops with it while the reverb
// is off; a recording that runs while the reverb goes on keeps the reverb from then on.

#include "ReverbPanelRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int RATE = tonvale::test::KeyboardRig::RATE;
constexpr int WINDOW = RATE / 100; // 10 ms
constexpr int HANGAR = 10;

// Seconds from the start until the last 10 ms window whose RMS is within 60 dB of the loudest.
double ringTime(const std::vector<float>& x) {
    std::vector<double> rms;
    for (std::size_t start = 0; start + WINDOW <= x.size(); start += WINDOW) {
        double e = 0;
        for (std::size_t i = start; i < start + WINDOW; ++i)
            e += double(x[i]) * x[i];
        rms.push_back(std::sqrt(e / WINDOW));
    }
    const double loudest = *std::max_element(rms.begin(), rms.end());
    std::size_t last = 0;
    for (std::size_t w = 0; w < rms.size(); ++w) {
        if (rms[w] >= loudest * 1e-3)
            last = w;
    }
    return double(last + 1) * WINDOW / RATE;
}

class ReverbSoundTest : public ::testing::Test {
  protected:
    tonvale::test::ReverbPanelRig r;

    void SetUp() override {
        for (int i = 0; i < 60 && r.main->isLoadingSounds(); ++i)
            r.rig.frame();
        ASSERT_FALSE(r.main->isLoadingSounds());
        r.openPanel();
    }
    // Strikes C4 and renders four seconds.
    double strikeRingTime() {
        Main::MarimbaBars[60 - 48]->playYarn();
        const double t = ringTime(r.rig.renderLeft(4 * RATE));
        r.rig.frame();
        return t;
    }
};

TEST_F(ReverbSoundTest, AHangarRingsLongerThanARoomAndOffStopsWithTheTone) {
    // The synthetic strike is a quarter-second tone.
    const double dry = strikeRingTime();
    EXPECT_GT(dry, 0.2);
    EXPECT_LT(dry, 0.3);

    // A new filter's one-second room rings on, shorter than the hangar's ten seconds.
    r.enable->setIsOn(true);
    const double room = strikeRingTime();
    EXPECT_GT(room, dry + 0.5);

    r.dropdown->setValue(HANGAR);
    ASSERT_EQ(r.panel->audioReverbFilter->filter().preset(), 11);
    const double hangar = strikeRingTime();
    EXPECT_GT(hangar, room + 1.0) << "dry " << dry << " s, room " << room << " s, hangar " << hangar
                                  << " s";

    r.enable->setIsOn(false);
    EXPECT_NEAR(strikeRingTime(), dry, 0.02);
}

TEST_F(ReverbSoundTest, ARecordingRunningWhenTheReverbGoesOnKeepsTheReverb) {
    AudioListenerRecord::StartRecord();
    r.rig.frame();
    r.enable->setIsOn(true);
    r.dropdown->setValue(HANGAR);
    // A few frames for the new tap to take over, then a strike and two seconds of output,
    // frame by frame as the app runs.
    std::vector<float> played;
    auto frameWithAudio = [&] {
        const auto out = r.rig.device->pump(RATE / 60);
        for (std::size_t i = 0; i < out.size(); i += 2)
            played.push_back(out[i]);
        r.rig.frame();
    };
    for (int f = 0; f < 5; ++f)
        frameWithAudio();
    // The recorder's tap has moved behind the reverb: the chain is the reverb, then the tap.
    const auto chain = r.rig.engine->filters();
    ASSERT_EQ(chain.size(), 2u);
    ASSERT_EQ(r.engineReverbs().size(), 1u);
    EXPECT_EQ(chain[0].get(), r.engineReverbs()[0]);
    const std::size_t strikeAt = played.size();
    Main::MarimbaBars[60 - 48]->playYarn();
    for (int f = 0; f < 120; ++f)
        frameWithAudio();
    AudioListenerRecord::StopRecord();

    // The recording holds frame for frame what was played, the hangar's ring with it.
    const std::vector<float> kept = AudioListenerRecord::dataList.values();
    ASSERT_GE(kept.size(), 2 * played.size());
    const std::size_t first = kept.size() / 2 - played.size();
    std::vector<float> recordedLeft;
    for (std::size_t i = first; i < kept.size() / 2; ++i)
        recordedLeft.push_back(kept[2 * i]);
    ASSERT_EQ(recordedLeft, played);
    const std::vector<float> afterStrike(recordedLeft.begin() + std::ptrdiff_t(strikeAt),
                                         recordedLeft.end());
    EXPECT_GT(ringTime(afterStrike), 1.5);
}

} // namespace
