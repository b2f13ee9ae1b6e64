#pragma once
// KeyboardRig: a headless scene with a manual clock, an audio engine pumped by hand at
// 44100 Hz (the banks' rate, so output frames line up with sample frames), in-memory settings,
// the synthetic sample bank as the assets folder, and the process-wide state of the keyboard
// reset before and after each test.

#include "SyntheticBank.h"
#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "platform/MemorySettings.h"
#include "platform/Platform.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/SampleLoader.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"
#include "shell/Main.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tonvale::test {

inline void resetKeyboardState() {
    Marimba::resetToLaunchValues();
    MarimbaBar::resetToLaunchValues();
    Main::resetToLaunchValues();
}

struct KeyboardRig {
    static constexpr int RATE = 44100;
    static constexpr int BLOCK = 256;

    AssetsRootOverride assets{SyntheticBank::shared().root()};
    std::vector<std::string> log;
    MemorySettings settings;
    audio::ManualDevice* device = nullptr;
    std::unique_ptr<audio::AudioEngine> engine;
    scene::ManualClock clock{1.0f / 60.0f};
    std::unique_ptr<scene::Scene> scene;

    KeyboardRig() {
        resetKeyboardState();
        resetPlatform();
        auto dev = std::make_unique<audio::ManualDevice>(RATE, BLOCK);
        device = dev.get();
        engine = std::make_unique<audio::AudioEngine>(std::move(dev),
                                                      audio::AudioConfiguration{RATE, BLOCK, 2});
        platform().audio = engine.get();
        platform().settings = &settings;
        platform().debugLog = [this](std::string_view line) { log.emplace_back(line); };
        scene = std::make_unique<scene::Scene>(clock);
    }
    ~KeyboardRig() {
        scene.reset();
        resetPlatform();
        resetKeyboardState();
    }
    KeyboardRig(const KeyboardRig&) = delete;
    KeyboardRig& operator=(const KeyboardRig&) = delete;

    // One frame of `seconds`. Stepped faster than real time, it first lets the sample loader's
    // worker finish what it was given, as it has between two of the app's frames: loading then
    // takes one bar a frame, as in the app.
    void frame(float seconds = 1.0f / 60.0f) {
        audio::SampleLoader::shared().finishQueued();
        clock.step(seconds);
        scene->update();
        engine->update();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Renders `frames` output frames; returns the left channel.
    std::vector<float> renderLeft(int frames) {
        auto block = device->pump(frames);
        std::vector<float> left(static_cast<std::size_t>(frames), 0.0f);
        for (int i = 0; i < frames; ++i)
            left[std::size_t(i)] = block[std::size_t(i) * 2];
        return left;
    }
};

} // namespace tonvale::test
