#pragma once
// SongRig: the whole app's scene on the keyboard rig (manual clock, hand-pumped audio, the
// synthetic bank), started and loaded, with songs written note by note as Standard MIDI Files.
// The song engine's static state is reset before and after each test.

#include "../keyboard/KeyboardRig.h"
#include "SmfBuilder.h"

#include "content/TonvaleScene.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/MiniMarimbaBar.h"
#include "keyboard/VoiceComponent.h"
#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Image.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/Scrollbar.h"
#include "platform/scene/Signal.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "shell/Main.h"
#include "song/SliderTranspose.h"
#include "song/SongNoteBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tonvale::test {

// One note of a hand-written song: start and length in ticks at 480 per quarter note.
struct SongNote {
    std::uint32_t tick;
    int key;
    int channel; // 0: right hand
    std::uint32_t length = 240;
};

// A format-0 file, 480 ticks per quarter, at `microsPerQuarter` (500000: 120 beats per minute,
// so a quarter note is 0.5 s and the approach time is 1 s).
inline midi::test::Bytes songOf(std::vector<SongNote> notes,
                                std::uint32_t microsPerQuarter = 500000) {
    struct Event {
        std::uint32_t tick;
        bool on;
        int channel, key;
    };
    std::vector<Event> events;
    for (const SongNote& n : notes) {
        events.push_back({n.tick, true, n.channel, n.key});
        events.push_back({n.tick + n.length, false, n.channel, n.key});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on);
    });
    midi::test::Track track;
    track.tempo(0, microsPerQuarter);
    std::uint32_t now = 0;
    for (const Event& e : events) {
        if (e.on)
            track.on(e.tick - now, e.channel, e.key);
        else
            track.off(e.tick - now, e.channel, e.key);
        now = e.tick;
    }
    track.end();
    return midi::test::smf(0, 480, {track});
}

class SongRig : public ::testing::Test {
  protected:
    KeyboardRig rig;
    scene::Signal<scene::Vec2> resized;
    Main* main = nullptr;
    SongNoteBuilder* builder = nullptr;
    int midiMin = 0, midiMax = 0;

    void SetUp() override {
        SongNoteBuilder::resetToLaunchValues();
        buildTonvaleScene(*rig.scene, TonvaleSceneServices{platform(), resized});
        scene::SceneObject& camera = rig.scene->find("Main Camera");
        camera.requireComponent<scene::Camera>().setAspect(16.0f / 9.0f);
        main = &camera.requireComponent<Main>();
        builder = &camera.requireComponent<SongNoteBuilder>();
        // Start-up, the late start and the 43 frames of sample loading.
        for (int i = 0; i < 60; ++i)
            rig.frame();
        ASSERT_FALSE(main->isLoadingSounds());
        ASSERT_EQ(Marimba::SongNoteBuilderObj, builder);
    }
    void TearDown() override { SongNoteBuilder::resetToLaunchValues(); }

    // Prepares the song as the song menu does, the slider included.
    void load(const midi::test::Bytes& file) {
        ASSERT_TRUE(builder->prepairSong(file, midiMin, midiMax));
        transposeSlider().gameObject().requireComponent<SliderTranspose>().init(48 - midiMin,
                                                                                89 - midiMax);
    }
    void play() { main->_on_ButtonPlay_pressed(); }
    // "Got it" on the welcome card, which covers the keyboard at the first launches.
    void dismissWelcomeCard() {
        main->panelTrain->child(0).find("ButtonOk").requireComponent<scene::Button>().onClick.emit();
        rig.frame();
        ASSERT_FALSE(main->panelTrain->activeSelf());
    }

    // Frames of `step` seconds until `seconds` have passed (quarter seconds keep the song clock
    // exact in binary floating point).
    void advance(float seconds, float step = 0.25f) {
        for (float t = 0.0f; t < seconds - 1e-6f; t += step)
            rig.frame(step);
    }

    MarimbaBar& bar(int midi) { return *Main::MarimbaBars[std::size_t(midi - 48)]; }
    MiniMarimbaBar& miniBar(int midi) { return *Main::MiniMarimbaBars[std::size_t(midi - 48)]; }
    // A finger enters the bar and leaves it again, as a strike does.
    void strike(int midi) {
        scene::PointerEvent e;
        bar(midi).onPointerEnter(e);
        bar(midi).onPointerExit(e);
    }

    int markers(int midi) { return bar(midi).SongCircle->childCount(); }
    int subRects(int midi) { return bar(midi).SongSubRect->childCount(); }
    scene::SceneObject& marker(int midi, int k = 0) { return bar(midi).SongCircle->child(k); }
    scene::SceneObject& subRect(int midi, int k = 0) { return bar(midi).SongSubRect->child(k); }
    bool songRectLit(int midi) { return bar(midi).SongRect->activeSelf(); }
    scene::Color songRectColor(int midi) {
        return bar(midi).SongRect->requireComponent<scene::Image>().color();
    }
    // Blast effects bursting now (they are roots of their own while they play).
    int playingBlasts() {
        int n = 0;
        for (int r = 0; r < rig.scene->rootCount(); ++r) {
            auto* effect = rig.scene->root(r).getComponent<scene::ParticleEffect>();
            n += effect && effect->isPlaying() ? 1 : 0;
        }
        return n;
    }
    bool stripLit(int midi) { return miniBar(midi).gameObject().child(0).activeSelf(); }

    // The controls of the play-mode panel, as the player uses them.
    scene::SceneObject& playModePanel() { return rig.scene->find("UICanvas").child(18); }
    void choosePlayMode(int index) {
        playModePanel()
            .find("TogglePlayMode" + std::to_string(index + 1))
            .requireComponent<scene::Toggle>()
            .setIsOn(true);
    }
    void chooseViewMode(int index) {
        playModePanel()
            .find("ViewModes/ToggleViewMode" + std::to_string(index + 1))
            .requireComponent<scene::Toggle>()
            .setIsOn(true);
    }
    scene::Slider& transposeSlider() {
        return main->sliderTranspose->requireComponent<scene::Slider>();
    }
    std::vector<int> chordMidis(std::size_t i) {
        std::vector<int> out;
        for (const auto& n : builder->songNoteList.at(i))
            out.push_back(n.midi);
        return out;
    }
};

} // namespace tonvale::test
