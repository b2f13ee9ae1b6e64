#pragma once
// RecordingRig: the whole app's scene, headless, over the keyboard rig (manual clock, audio
// engine pumped by hand at 44100 Hz), with a temporary private data folder, a share sheet
// that remembers what it was given, save times that step on by one millisecond per save, and
// the recorder's process-wide state reset before and after each test.

#include "../keyboard/KeyboardRig.h"

#include "TempFolder.h"
#include "content/TonvaleScene.h"
#include "platform/ShareSheet.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Signal.h"
#include "recording/AudioListenerRecord.h"
#include "shell/Main.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tonvale::test {

class RememberingShareSheet : public ShareSheet {
  public:
    bool shareFile(const std::string& fullPath) override {
        shared.push_back(fullPath);
        return true;
    }
    std::vector<std::string> shared;
};

// The 16-bit values and the header fields of a WAV file, read by offset as the format
// describes it (not through the app's reader).
struct WavFileBytes {
    std::vector<std::uint8_t> bytes;

    explicit WavFileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
               std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    }
    std::uint16_t u16(std::size_t at) const {
        return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
    }
    std::vector<std::int16_t> samples() const {
        std::vector<std::int16_t> out;
        for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
            out.push_back(std::int16_t(u16(at)));
        return out;
    }
};

struct RecordingRig {
    KeyboardRig rig;
    TempFolder data;
    RememberingShareSheet share;
    scene::Signal<scene::Vec2> resized;
    Main* main = nullptr;
    int saves = 0;

    RecordingRig() {
        AudioListenerRecord::resetToLaunchValues();
        platform().dataDir = data.path();
        platform().share = &share;
        // 15 March 2024, 14:25:01.093, and a millisecond later at every save.
        platform().localNow = [this] {
            LocalDateTime t{2024, 3, 15, 14, 25, 1, 93};
            t.millisecond += saves++;
            return t;
        };
    }
    ~RecordingRig() { AudioListenerRecord::resetToLaunchValues(); }
    RecordingRig(const RecordingRig&) = delete;
    RecordingRig& operator=(const RecordingRig&) = delete;

    // Builds the scene and runs frames until the instrument's samples have loaded.
    void startApp() {
        buildTonvaleScene(*rig.scene, TonvaleSceneServices{platform(), resized});
        scene::SceneObject& camera = rig.scene->find("Main Camera");
        camera.requireComponent<scene::Camera>().setAspect(16.0f / 9.0f);
        main = &camera.requireComponent<Main>();
        rig.frame();
        for (int i = 0; i < 60 && main->isLoadingSounds(); ++i)
            rig.frame();
    }
    // One frame: its share of output (735 frames at 44100 Hz), then the frame itself.
    void frameWithAudio(int frames = 735) {
        rig.device->pump(frames);
        rig.frame();
    }
    // Frames until the save's thread is done (it runs in real time, frames here take none).
    void framesUntilSaved() {
        for (int i = 0; i < 20000 && main->isSavingRecord(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rig.frame();
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rig.frame();
    }
    std::string records() const { return data.path() + "/Records"; }
    std::vector<std::string> recordFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(records(), ec))
            names.push_back(e.path().filename().string());
        return names;
    }
};

} // namespace tonvale::test
