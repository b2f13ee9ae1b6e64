// The controller on the real scene: start-up, game states, instrument binding, the loading
// screen, view fitting, zoom and gap, labels, mallet and audio options.
#include "../keyboard/KeyboardRig.h"

#include "content/TonvaleScene.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/MiniMarimbaBar.h"
#include "keyboard/VoiceComponent.h"
#include "platform/audio/SampleLoader.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scrollbar.h"
#include "platform/scene/Signal.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using tonvale::scene::SceneObject;
using tonvale::scene::Vec2;

class MainTest : public ::testing::Test {
  protected:
    tonvale::test::KeyboardRig rig;
    tonvale::scene::Signal<Vec2> resized;
    Main* main = nullptr;

    // Builds the scene, sets the screen's aspect and runs the start-up frame.
    void startApp(float aspect = 16.0f / 9.0f) {
        buildTonvaleScene(*rig.scene, TonvaleSceneServices{tonvale::platform(), resized});
        SceneObject& camera = rig.scene->find("Main Camera");
        camera.requireComponent<tonvale::scene::Camera>().setAspect(aspect);
        main = &camera.requireComponent<Main>();
        rig.frame();
    }
    void finishLoading() {
        for (int i = 0; i < 50 && main->isLoadingSounds(); ++i)
            rig.frame();
        ASSERT_FALSE(main->isLoadingSounds());
    }
    SceneObject& content() { return *main->marimbaScrollViewContentRectTransform; }
    float progress() {
        return main->exportCanvas->child(1).requireComponent<tonvale::scene::Slider>().value();
    }
};

TEST_F(MainTest, StartUpSizesTheCanvasesAndEntersTutorial) {
    startApp();
    EXPECT_FLOAT_EQ(main->ScreenHeight, 1280.0f);
    EXPECT_NEAR(main->ScreenWidth, 1280.0f * 16.0f / 9.0f, 0.01f);
    EXPECT_EQ(rig.scene->find("UICanvas").size(), (Vec2{main->ScreenWidth, 152.0f}));
    EXPECT_EQ(rig.scene->find("MarimbaCanvas").size(), (Vec2{main->ScreenWidth, 1480.0f}));
    EXPECT_FALSE(rig.scene->find("SettingCanvas").activeSelf());
    EXPECT_FALSE(rig.scene->find("WorldCanvas").activeSelf());
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(Marimba::MainObj, main);
    EXPECT_EQ(main->positionScrollBar->gameObject().anchoredPosition(), (Vec2{0, 0}));
    // The loading screen is up from the first frame.
    EXPECT_TRUE(main->exportCanvas->activeSelf());
    EXPECT_EQ(main->exportCanvas->child(2).requireComponent<tonvale::scene::Text>().text(),
              "Loading Marimba Audio...");
    EXPECT_FALSE(main->exportCanvas->child(4).activeSelf());
    // The first packaged song is the one chosen, by its bare title.
    EXPECT_EQ(rig.scene->find("UICanvas").child(12).requireComponent<tonvale::scene::Text>().text(),
              "Ode to Joy");
}

TEST_F(MainTest, NarrowScreensMoveTheScrollBar) {
    startApp(4.0f / 3.0f);
    EXPECT_EQ(main->positionScrollBar->gameObject().anchoredPosition(), (Vec2{-20, 0}));
}

// On any screen shape the toolbar's controls stand side by side on the screen, none over
// another (on wide screens exactly where the scene put them).
TEST_F(MainTest, TheToolbarFitsEveryScreenShape) {
    const char* row[] = {"ToggleMenu",    "ButtonPlay",       "ButtonRecord", "TogglePlayMode",
                         "ButtonSpeed",   "ButtonLabel",      "ButtonExport", "ToggleMarimbaType",
                         "ToggleSetting", "PositionScrollBar"};
    for (float aspect : {9.0f / 16.0f, 3.0f / 4.0f, 4.0f / 3.0f, 16.0f / 9.0f, 21.0f / 9.0f}) {
        tonvale::test::KeyboardRig fresh; // one scene per shape, started on that shape
        tonvale::scene::Signal<Vec2> freshResized;
        buildTonvaleScene(*fresh.scene, TonvaleSceneServices{tonvale::platform(), freshResized});
        SceneObject& camera = fresh.scene->find("Main Camera");
        camera.requireComponent<tonvale::scene::Camera>().setAspect(aspect);
        fresh.frames(2);
        SceneObject& ui = fresh.scene->find("UICanvas");
        const float half = 640.0f * aspect;
        std::vector<std::pair<float, float>> spans;
        for (const char* name : row) {
            SceneObject& o = *ui.findChild(name);
            const auto corners = o.worldCorners();
            float lo = corners[0].x, hi = corners[0].x;
            for (const Vec2& p : corners) {
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
            EXPECT_GE(lo, -half - 0.01f) << name << " at " << aspect;
            EXPECT_LE(hi, half + 0.01f) << name << " at " << aspect;
            spans.emplace_back(lo, hi);
        }
        for (std::size_t i = 0; i < spans.size(); ++i)
            for (std::size_t j = i + 1; j < spans.size(); ++j)
                EXPECT_TRUE(spans[i].second <= spans[j].first || spans[j].second <= spans[i].first)
                    << row[i] << " and " << row[j] << " overlap at " << aspect;
        if (aspect > 16.0f / 9.0f - 0.01f) {
            EXPECT_EQ(ui.findChild("ToggleSetting")->anchoredPosition(), (Vec2{-72, 8}));
            EXPECT_EQ(ui.findChild("ToggleSetting")->rectTransform().localScale, (Vec2{1, 1}));
        }
    }
}

// The screen-space box of an object, from its four world corners.
struct Box {
    float x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool inside(float halfWidth, float halfHeight) const {
        return x0 >= -halfWidth - 0.01f && x1 <= halfWidth + 0.01f && y0 >= -halfHeight - 0.01f &&
               y1 <= halfHeight + 0.01f;
    }
};
Box boxOf(const SceneObject& o) {
    const auto c = o.worldCorners();
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const Vec2& p : c) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// On any screen shape the catalogue's top bar keeps its controls on the screen, none over
// another, the list of songs stays on the screen and its dialog dims the whole of it; so do the
// settings and reverb panels.
TEST_F(MainTest, TheCatalogueAndTheSettingsFitEveryScreenShape) {
    const char* row[] = {"ButtonExit", "InputFieldSearch", "ButtonSort", "ButtonRefresh"};
    for (float aspect : {9.0f / 16.0f, 3.0f / 4.0f, 4.0f / 3.0f, 16.0f / 9.0f}) {
        tonvale::test::KeyboardRig fresh;
        tonvale::scene::Signal<Vec2> freshResized;
        buildTonvaleScene(*fresh.scene, TonvaleSceneServices{tonvale::platform(), freshResized});
        SceneObject& camera = fresh.scene->find("Main Camera");
        camera.requireComponent<tonvale::scene::Camera>().setAspect(aspect);
        fresh.frames(2);
        SceneObject& world = fresh.scene->find("WorldCanvas");
        world.setActive(true);
        fresh.frames(2);
        const float half = 640.0f * aspect;
        std::vector<Box> boxes;
        for (const char* name : row) {
            boxes.push_back(boxOf(world.find(std::string("TopBar/") + name)));
            EXPECT_TRUE(boxes.back().inside(half, 640.0f)) << name << " at " << aspect;
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].overlaps(boxes[j]))
                    << row[i] << " and " << row[j] << " overlap at " << aspect;
        const Box list = boxOf(world.find("Scroller"));
        EXPECT_GE(list.x0, -half) << aspect;
        EXPECT_LE(list.x1, half) << aspect;
        EXPECT_LE(list.y1, boxOf(world.find("TopBar")).y0 + 0.01f) << aspect;

        // Its dialog dims the whole screen, its window in the middle.
        auto coversTheScreen = [half](const Box& b) {
            return b.x0 <= -half + 0.01f && b.x1 >= half - 0.01f && b.y0 <= -639.99f &&
                   b.y1 >= 639.99f;
        };
        SceneObject& dialog = world.find("PanelGeneral");
        dialog.setActive(true);
        fresh.frames(1);
        EXPECT_TRUE(coversTheScreen(boxOf(dialog))) << aspect;
        const Box window = boxOf(dialog.find("Window"));
        EXPECT_TRUE(window.inside(half, 640.0f)) << aspect;
        EXPECT_NEAR(window.y0 + window.y1, 0.0f, 1.0f) << aspect;

        // The settings panel, too, with its scrim still over the whole screen.
        SceneObject& settings = fresh.scene->find("SettingCanvas");
        settings.setActive(true);
        fresh.frames(2);
        EXPECT_TRUE(boxOf(settings.find("PanelSetting")).inside(half, 640.0f)) << aspect;
        EXPECT_TRUE(boxOf(settings.find("PanelReverb")).inside(half, 640.0f)) << aspect;
        EXPECT_TRUE(coversTheScreen(boxOf(settings.find("Scrim")))) << aspect;
    }
}

TEST_F(MainTest, AResizedWindowRefitsTheScreens) {
    startApp();
    auto& camera = rig.scene->find("Main Camera").requireComponent<tonvale::scene::Camera>();
    camera.setAspect(4.0f / 3.0f);
    resized.emit(Vec2{1280.0f * 4.0f / 3.0f, 1280.0f});
    EXPECT_NEAR(main->ScreenWidth, 1706.67f, 0.01f);
    EXPECT_NEAR(rig.scene->find("UICanvas").size().x, 1706.67f, 0.01f);
    EXPECT_EQ(main->positionScrollBar->gameObject().anchoredPosition(), (Vec2{-20, 0}));
    EXPECT_NEAR(main->positionScrollBar->size(), main->ScreenWidth / content().size().x, 1e-6f);
    camera.setAspect(16.0f / 9.0f);
    resized.emit(Vec2{1280.0f * 16.0f / 9.0f, 1280.0f});
    EXPECT_EQ(main->positionScrollBar->gameObject().anchoredPosition(), (Vec2{0, 0}));
    EXPECT_FALSE(rig.scene->find("SettingCanvas").activeSelf()); // a resize opens nothing
}

TEST_F(MainTest, OverviewStripHighlights) {
    using tonvale::scene::Color;
    startApp();
    struct Note {
        int midi;
        bool isRightHand;
    };
    auto highlight = [](int midi) {
        return Main::MiniMarimbaBars[std::size_t(midi - 48)]->SongRectImage;
    };
    auto support = [](int midi) { return Main::MarimbaBars[std::size_t(midi - 48)]->SupportRect; };
    Marimba::enableSongRectMiniMarimba(Note{60, false});
    Marimba::enableSongRectMiniMarimba(Note{61, true});
    Marimba::enableSongRectMiniMarimba(Note{62, true});
    EXPECT_EQ(highlight(60)->color(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(highlight(61)->color(), Marimba::COLOR_PINK);
    EXPECT_EQ(highlight(62)->color(), (Color{0, 1, 0, 1}));
    for (int m : {60, 61, 62})
        EXPECT_TRUE(highlight(m)->gameObject().activeSelf());
    const std::vector<Note> chord = {{64, false}, {67, true}};
    Marimba::DisableSongRectMiniMarimba(std::vector<Note>{{60, false}, {61, true}, {62, true}});
    for (int m : {60, 61, 62})
        EXPECT_FALSE(highlight(m)->gameObject().activeSelf());

    // Circle view: the strip only. Other views: support rectangles too, for the right hand
    // only in play modes 1..3, for both hands in 0, 4 and 5.
    struct Case {
        int view, play;
        bool leftSupport, rightSupport;
    };
    for (const Case c : {Case{0, 1, false, false}, Case{1, 1, false, true}, Case{2, 3, false, true},
                         Case{1, 0, true, true}, Case{2, 4, true, true}, Case{1, 5, true, true}}) {
        Marimba::EnableSongRectMiniMarimba(chord, GameViewMode(c.view), GamePlayMode(c.play));
        EXPECT_TRUE(highlight(64)->gameObject().activeSelf());
        EXPECT_TRUE(highlight(67)->gameObject().activeSelf());
        EXPECT_EQ(support(64)->activeSelf(), c.leftSupport) << c.view << " " << c.play;
        EXPECT_EQ(support(67)->activeSelf(), c.rightSupport) << c.view << " " << c.play;
        Marimba::DisableSongRectMiniMarimba(chord);
        EXPECT_FALSE(support(64)->activeSelf());
        EXPECT_FALSE(support(67)->activeSelf());
        EXPECT_FALSE(highlight(67)->gameObject().activeSelf());
    }
}

TEST_F(MainTest, TrainingOverlayUntilTrainValueReachesFive) {
    struct Case {
        int stored; // -1: never stored
        bool shown;
    };
    for (const Case c :
         {Case{-1, true}, Case{0, true}, Case{4, true}, Case{5, false}, Case{7, false}}) {
        tonvale::test::KeyboardRig local;
        if (c.stored >= 0)
            local.settings.setInt("TrainValue", c.stored);
        tonvale::scene::Signal<Vec2> sig;
        buildTonvaleScene(*local.scene, TonvaleSceneServices{tonvale::platform(), sig});
        local.frame();
        EXPECT_EQ(local.scene->find("UICanvas").child(22).activeSelf(), c.shown) << c.stored;
    }
}

TEST_F(MainTest, DontShowAgainStoresFive) {
    startApp();
    main->_on_ButtonDontShowTrain_pressed();
    EXPECT_EQ(rig.settings.getInt("TrainValue", 0), 5);
}

TEST_F(MainTest, ControlsOfEachGameState) {
    startApp();
    // Columns: menu, play, stop, record, play mode, speed, recording, chooser, export label,
    // export button.
    struct Case {
        Main::GameState state;
        std::array<bool, 10> shown;
    };
    const Case cases[] = {
        {Main::FREEPLAY, {1, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
        {Main::TUTORIAL, {1, 1, 0, 1, 1, 0, 0, 1, 1, 1}},
        {Main::FREEPLAY_RECORD, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {Main::TUTORIAL_PLAY, {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
        {Main::TUTORIAL_RECORD, {0, 0, 1, 0, 1, 1, 1, 0, 0, 0}},
    };
    auto& menuToggle = main->toggleMenu->requireComponent<tonvale::scene::Toggle>();
    auto& typeToggle = main->toggleMarimbaType->requireComponent<tonvale::scene::Toggle>();
    for (const Case& c : cases) {
        menuToggle.setIsOn(true);
        typeToggle.setIsOn(true);
        main->gameState = c.state;
        main->updateViewForGameState();
        const SceneObject* controls[] = {
            main->toggleMenu,     main->buttonPlay,  main->buttonStop,    main->buttonRecord,
            main->togglePlayMode, main->buttonSpeed, main->textRecording, main->toggleMarimbaType,
            main->textExport,     main->buttonExport};
        for (std::size_t i = 0; i < 10; ++i)
            EXPECT_EQ(controls[i]->activeSelf(), c.shown[i])
                << "state " << c.state << " control " << i;
        // Idle states leave the toggles alone; the others close what they open.
        const bool idle = c.state == Main::FREEPLAY || c.state == Main::TUTORIAL;
        EXPECT_EQ(menuToggle.isOn(), idle) << c.state;
        EXPECT_EQ(typeToggle.isOn(), idle) << c.state;
        EXPECT_EQ(rig.scene->find("UICanvas").child(17).activeSelf(), idle) << c.state;
    }
}

TEST_F(MainTest, TheXylophoneRebindsSixBars) {
    startApp();
    finishLoading();
    auto midiOfChild = [&](int child) {
        return content().child(child).requireComponent<MarimbaBar>().Midi;
    };
    const int children[] = {9, 16, 23, 32, 37, 42};
    const int marimba[] = {59, 71, 83, 58, 70, 82};
    const int xylophone[] = {58, 70, 82, 59, 71, 83};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(midiOfChild(children[i]), marimba[i]);
    main->_on_ButtonMarimbaType_pressed(1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(midiOfChild(children[i]), xylophone[i]);
    for (int m = 48; m <= 89; ++m) {
        EXPECT_EQ(Main::MarimbaBars[std::size_t(m - 48)]->Midi, m);
        EXPECT_EQ(Main::MiniMarimbaBars[std::size_t(m - 48)]->Midi, m);
    }
    EXPECT_EQ(main->toggleMarimbaType->child(0).requireComponent<tonvale::scene::Text>().text(),
              "Xylophone");
    finishLoading();
    main->_on_ButtonMarimbaType_pressed(2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(midiOfChild(children[i]), marimba[i]);
}

TEST_F(MainTest, LoadingTakesOneBarPerFrameBehindTheProgressScreen) {
    startApp();
    finishLoading();
    main->_on_ButtonMarimbaType_pressed(3);
    EXPECT_TRUE(main->exportCanvas->activeSelf());
    EXPECT_EQ(main->exportCanvas->child(2).requireComponent<tonvale::scene::Text>().text(),
              "Loading Glockenspiel Audio...");
    EXPECT_EQ(progress(), 0.0f);
    auto loaded = [](int i) {
        const auto& s = Main::MarimbaBars[std::size_t(i)]->Sounds[0]->sample();
        return s && s->name().rfind("GlockenspielTone/", 0) == 0;
    };
    EXPECT_FALSE(loaded(0));
    for (int i = 0; i < 42; ++i) {
        rig.frame();
        EXPECT_TRUE(loaded(i)) << i;
        if (i + 1 < 42) {
            EXPECT_FALSE(loaded(i + 1)) << i;
        }
        EXPECT_EQ(progress(), float(((i + 1) * 100) / 42)) << i;
    }
    EXPECT_EQ(progress(), 100.0f);
    EXPECT_TRUE(main->exportCanvas->activeSelf());
    rig.frame();
    EXPECT_FALSE(main->exportCanvas->activeSelf());
    // The glockenspiel's upper row is dark steel.
    auto& picture =
        Main::MarimbaBars[61 - 48]->gameObject().child(0).requireComponent<tonvale::scene::Image>();
    EXPECT_EQ(picture.imageKey(), "art/bar_metal");
    EXPECT_EQ(picture.color(), Marimba::MARIMBA_TYPE_BLACKNOTE_SUBCOLOR_3);
}

// The loader's worker behind (held): the frames go on without waiting for it, the loading
// screen stays at 0 and no bar changes its sound or its picture; once the worker has caught up,
// the bars load one a frame from the first.
TEST_F(MainTest, FramesGoOnWithoutTheSamplesTheWorkerHasNotMade) {
    startApp();
    finishLoading();
    auto& loader = tonvale::audio::SampleLoader::shared();
    auto& picture =
        Main::MarimbaBars[0]->gameObject().child(0).requireComponent<tonvale::scene::Image>();
    const auto before = Main::MarimbaBars[0]->Sounds[0]->sample();
    const auto pictureBefore = picture.imageKey();
    loader.hold(true);
    main->_on_ButtonMarimbaType_pressed(3);
    for (int i = 0; i < 5; ++i) {
        rig.clock.step();
        rig.scene->update(); // without the rig's wait for the worker, which is held
        rig.engine->update();
    }
    EXPECT_TRUE(main->isLoadingSounds());
    EXPECT_EQ(progress(), 0.0f);
    EXPECT_EQ(Main::MarimbaBars[0]->Sounds[0]->sample(), before);
    EXPECT_EQ(picture.imageKey(), pictureBefore);
    loader.hold(false);
    rig.frame();
    EXPECT_EQ(Main::MarimbaBars[0]->Sounds[0]->sample()->name().rfind("GlockenspielTone/", 0), 0u);
    EXPECT_NE(picture.imageKey(), pictureBefore);
    EXPECT_EQ(progress(), 2.0f);
    EXPECT_NE(Main::MarimbaBars[1]->Sounds[0]->sample()->name().rfind("GlockenspielTone/", 0), 0u);
}

// A second instrument chosen while the first loads: the first's queued samples are dropped
// and every bar ends with the second's, as many frames later as a fresh load takes.
TEST_F(MainTest, TheNewestInstrumentWinsOverOneStillLoading) {
    startApp();
    finishLoading();
    main->_on_ButtonMarimbaType_pressed(1);
    for (int i = 0; i < 5; ++i)
        rig.frame();
    main->_on_ButtonMarimbaType_pressed(3);
    EXPECT_EQ(main->exportCanvas->child(2).requireComponent<tonvale::scene::Text>().text(),
              "Loading Glockenspiel Audio...");
    int frames = 0;
    while (main->isLoadingSounds() && frames < 100) {
        rig.frame();
        ++frames;
    }
    EXPECT_EQ(frames, 43); // the title frame, one per bar, the closing frame
    for (int i = 0; i < 42; ++i) {
        const MarimbaBar& bar = *Main::MarimbaBars[std::size_t(i)];
        for (int v : {0, 1, 3})
            EXPECT_EQ(bar.Sounds[std::size_t(v)]->sample()->name().rfind("GlockenspielTone/", 0),
                      0u)
                << "bar " << i << " voice " << v;
    }
}

TEST_F(MainTest, InstrumentsNamedAlikeShareTheirPianoSamples) {
    startApp();
    finishLoading();
    const auto marimbaPiano = Main::MarimbaBars[60 - 48]->Sounds[2]->sample();
    ASSERT_NE(marimbaPiano, nullptr);
    main->_on_ButtonMarimbaType_pressed(2); // the vibraphone names its bars as the marimba
    finishLoading();
    EXPECT_EQ(Main::MarimbaBars[60 - 48]->Sounds[2]->sample(), marimbaPiano);
    EXPECT_EQ(Main::MarimbaBars[60 - 48]->Sounds[0]->sample()->name(), "VibraphoneTone/60");
    main->_on_ButtonMarimbaType_pressed(3); // the glockenspiel's C4 is another piano sample
    finishLoading();
    EXPECT_EQ(Main::MarimbaBars[60 - 48]->Sounds[2]->sample()->name(), "MarimbaTone/Piano/C5");
}

TEST_F(MainTest, FirstBarReadsTwoPercent) {
    startApp();
    rig.frame(); // the frame after the title: bar 0 loaded
    EXPECT_EQ(progress(), 2.0f);
}

TEST_F(MainTest, PressingTheCurrentInstrumentOnlyClosesTheChooser) {
    startApp();
    finishLoading();
    auto& typeToggle = main->toggleMarimbaType->requireComponent<tonvale::scene::Toggle>();
    typeToggle.setIsOn(true);
    main->_on_ButtonMarimbaType_pressed(0);
    EXPECT_FALSE(typeToggle.isOn());
    EXPECT_FALSE(main->exportCanvas->activeSelf());
    EXPECT_FALSE(main->isLoadingSounds());
}

TEST_F(MainTest, TubularBellFrame) {
    startApp();
    main->_on_ButtonMarimbaType_pressed(4);
    EXPECT_FALSE(content().child(2).activeSelf());
    EXPECT_EQ(content().child(0).anchoredPosition(), (Vec2{0, 305}));
    EXPECT_EQ(content().child(1).requireComponent<tonvale::scene::Image>().color(),
              Marimba::MARIMBA_BODY_TYPE_SUBCOLOR[4]);
    main->_on_ButtonMarimbaType_pressed(0);
    EXPECT_TRUE(content().child(2).activeSelf());
    EXPECT_EQ(content().child(0).anchoredPosition(), (Vec2{0, -15}));
}

TEST_F(MainTest, ZoomAndGapStayInTheirLimits) {
    startApp();
    const float width0 = content().size().x;
    EXPECT_NEAR(main->marimbaBody3->rectTransform().rotation, 93.01f, 0.005f);
    for (int i = 0; i < 9; ++i)
        main->_on_ButtonZoomIn_pressed();
    EXPECT_EQ(MarimbaBar::BarWidth, 300);
    EXPECT_EQ(content().size().x, width0 + 9 * 500);
    main->_on_ButtonZoomIn_pressed();
    EXPECT_EQ(MarimbaBar::BarWidth, 300);
    EXPECT_EQ(content().size().x, width0 + 9 * 500);
    for (int i = 0; i < 4; ++i)
        main->_on_ButtonIncDistance_pressed();
    main->_on_ButtonIncDistance_pressed();
    EXPECT_EQ(MarimbaBar::BarDistance, 30);
    EXPECT_EQ(content().size().x, width0 + 9 * 500 + 4 * 125);
    EXPECT_EQ(Main::MarimbaBars[41]->gameObject().anchoredPosition().x, 7920.0f);
    EXPECT_NEAR(main->marimbaBody3->rectTransform().rotation, 91.19f, 0.005f);

    for (int i = 0; i < 10; ++i)
        main->_on_ButtonZoomOut_pressed();
    for (int i = 0; i < 4; ++i)
        main->_on_ButtonDecDistance_pressed();
    EXPECT_EQ(MarimbaBar::BarWidth, 100);
    EXPECT_EQ(MarimbaBar::BarDistance, 10);
    const float narrowest = content().size().x;
    main->_on_ButtonZoomOut_pressed();
    main->_on_ButtonDecDistance_pressed();
    EXPECT_EQ(MarimbaBar::BarWidth, 100);
    EXPECT_EQ(MarimbaBar::BarDistance, 10);
    EXPECT_EQ(content().size().x, narrowest);
    EXPECT_EQ(narrowest, width0 - 500);
}

// The frame reaches 20 units past the first bar's left edge (x = 0) and the last bar's right
// edge (48 half-slots of width + gap, then one width) at every bar width and gap.
TEST_F(MainTest, TheFrameSpansTheKeyboardAtEveryWidthAndGap) {
    startApp();
    struct Case {
        int zoomSteps, gapSteps; // from 120 and 10, in steps of 20 and 5
        float lastRight;
    };
    const Case cases[] = {{-1, 0, 24 * 110 + 100}, {0, 0, 24 * 130 + 120}, {9, 4, 24 * 330 + 300},
                          {-1, 4, 24 * 130 + 100}, {9, 0, 24 * 310 + 300}, {3, 2, 24 * 200 + 180}};
    SceneObject& rail = *main->marimbaBody3;
    for (const Case& c : cases) {
        while (MarimbaBar::BarWidth > 120 + 20 * c.zoomSteps)
            main->_on_ButtonZoomOut_pressed();
        while (MarimbaBar::BarWidth < 120 + 20 * c.zoomSteps)
            main->_on_ButtonZoomIn_pressed();
        while (MarimbaBar::BarDistance > 10 + 5 * c.gapSteps)
            main->_on_ButtonDecDistance_pressed();
        while (MarimbaBar::BarDistance < 10 + 5 * c.gapSteps)
            main->_on_ButtonIncDistance_pressed();
        const std::string what =
            std::to_string(MarimbaBar::BarWidth) + "/" + std::to_string(MarimbaBar::BarDistance);
        const float wantLeft = content().transformPoint({-20.0f, 0.0f}).x;
        const float wantRight = content().transformPoint({c.lastRight + 20.0f, 0.0f}).x;
        for (int i : {0, 1}) {
            const auto corners = content().child(i).worldCorners();
            float lo = corners[0].x, hi = corners[0].x;
            for (const Vec2& p : corners) {
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
            EXPECT_NEAR(lo, wantLeft, 0.01f) << "piece " << i << " at " << what;
            EXPECT_NEAR(hi, wantRight, 0.01f) << "piece " << i << " at " << what;
        }
        // The slanted rail's two end centres, wherever its pivot and length put them.
        const tonvale::scene::Rect r = rail.rect();
        const Vec2 upperEnd = rail.transformPoint({r.center().x, r.y + r.height});
        const Vec2 lowerEnd = rail.transformPoint({r.center().x, r.y});
        EXPECT_NEAR(std::min(upperEnd.x, lowerEnd.x), wantLeft, 0.05f) << what;
        EXPECT_NEAR(std::max(upperEnd.x, lowerEnd.x), wantRight, 0.05f) << what;
    }
}

// Scrolled to the start, the mallet that swings onto the first bar stays on screen all through
// its swing.
TEST_F(MainTest, TheMalletOverTheFirstBarStaysOnScreen) {
    startApp();
    finishLoading();
    rig.frames(3); // the late start fills the mallet pool
    MarimbaBar& c3 = *Main::MarimbaBars[0];
    c3.playYarn();
    ASSERT_NE(c3.mallet, nullptr);
    const float screenLeft = -main->ScreenWidth / 2.0f;
    for (int frame = 0; frame < 24 && c3.mallet; ++frame) {
        for (const Vec2& p : c3.mallet->worldCorners())
            EXPECT_GE(p.x, screenLeft) << "frame " << frame;
        rig.frame();
    }
}

// Neighbouring label plates keep apart in each row at every bar width and gap: at least 10 units,
// 5 pixels on a 720-pixel-high window, below which two plates read as one strip.
TEST_F(MainTest, LabelPlatesNeverTouch) {
    startApp();
    struct Case {
        int zoomOut, zoomIn, gapIn;
    };
    for (const Case c : {Case{1, 0, 0}, Case{0, 0, 0}, Case{0, 9, 4}, Case{1, 0, 4}}) {
        for (int i = 0; i < c.zoomOut; ++i)
            main->_on_ButtonZoomOut_pressed();
        for (int i = 0; i < c.zoomIn; ++i)
            main->_on_ButtonZoomIn_pressed();
        for (int i = 0; i < c.gapIn; ++i)
            main->_on_ButtonIncDistance_pressed();
        auto span = [](const MarimbaBar* bar) {
            const auto corners = bar->textNote->worldCorners();
            float lo = corners[0].x, hi = corners[0].x;
            for (const Vec2& p : corners) {
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
            return std::pair{lo, hi};
        };
        for (bool upper : {false, true}) {
            const MarimbaBar* previous = nullptr;
            for (const MarimbaBar* bar : Main::MarimbaBars) {
                if (Marimba::isBlackNote(bar->Midi) != upper)
                    continue;
                if (previous) {
                    EXPECT_GE(span(bar).first - span(previous).second, 10.0f)
                        << bar->Midi << " at " << MarimbaBar::BarWidth << "/"
                        << MarimbaBar::BarDistance;
                }
                previous = bar;
            }
        }
        // Back to the defaults for the next case.
        while (MarimbaBar::BarWidth > 120)
            main->_on_ButtonZoomOut_pressed();
        while (MarimbaBar::BarWidth < 120)
            main->_on_ButtonZoomIn_pressed();
        while (MarimbaBar::BarDistance > 10)
            main->_on_ButtonDecDistance_pressed();
    }
}

TEST_F(MainTest, ScrollBarMovesTheContent) {
    startApp();
    auto& bar = *main->positionScrollBar;
    const float width = content().size().x;
    EXPECT_NEAR(bar.size(), main->ScreenWidth / width, 1e-6f);
    bar.setValue(1.0f);
    EXPECT_NEAR(content().anchoredPosition().x, -(width - main->ScreenWidth), 0.01f);
    bar.setValue(0.5f);
    EXPECT_NEAR(content().anchoredPosition().x, -0.5f * (width - main->ScreenWidth), 0.01f);
    // A content narrower than the screen: the handle fills the track, the content stays at 0.
    content().rectTransform().sizeDelta.x = main->ScreenWidth - 100;
    main->updateView();
    EXPECT_EQ(bar.size(), 1.0f);
    EXPECT_EQ(content().anchoredPosition().x, 0.0f);
}

// The handle under a finger: pressed anywhere on it (over the overview strip) it stays put, and
// a drag moves it, and the keyboard with it, by the finger's motion from the first unit on.
TEST_F(MainTest, ThePositionHandleFollowsTheFingerThatPressedIt) {
    startApp();
    finishLoading();                    // the progress screen takes every touch
    main->panelTrain->setActive(false); // and so does the welcome
    auto& bar = *main->positionScrollBar;
    SceneObject& handle = *main->positionHandleRectTransform;
    auto handleSpan = [&] {
        const auto c = handle.worldCorners();
        float lo = c[0].x, hi = c[0].x;
        for (const Vec2& p : c) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        return std::pair{lo, hi};
    };
    struct Case {
        float value;    // where the handle starts
        float grabAt;   // where along the handle the finger lands, 0 its left end, 1 its right
        float moveStep; // finger motion per event, layout units
    };
    for (const Case c :
         {Case{0.0f, 0.1f, 1.0f}, Case{0.5f, 0.85f, -1.0f}, Case{0.3f, 0.3f, 2.0f}}) {
        bar.setValue(c.value);
        const auto [left, right] = handleSpan();
        const float contentX = content().anchoredPosition().x;
        const Vec2 press{left + c.grabAt * (right - left),
                         handle.transformPoint(handle.rect().center()).y};
        rig.scene->pointerDown(0, press);
        rig.scene->processInput();
        EXPECT_EQ(bar.value(), c.value) << c.grabAt;
        EXPECT_EQ(content().anchoredPosition().x, contentX) << c.grabAt;
        for (int k = 1; k <= 4; ++k) {
            rig.scene->pointerMove(0, press + Vec2{c.moveStep * float(k), 0.0f});
            rig.scene->processInput();
            EXPECT_NEAR(handleSpan().first, left + c.moveStep * float(k), 1e-3f)
                << c.grabAt << " move " << k;
        }
        rig.scene->pointerUp(0, press + Vec2{c.moveStep * 4.0f, 0.0f});
        rig.scene->processInput();
        // The keyboard moved with the handle: 4 steps of the 448-unit track, over its width.
        EXPECT_NEAR(content().anchoredPosition().x,
                    contentX - 4.0f * c.moveStep / 448.0f * content().size().x, 0.05f);
    }
    // A press on the track beside the handle brings the handle's centre there, as far as the
    // track's end allows (the handle is 70 % of the track here, so it stops at the end); the
    // drag back then moves it from the first unit, not only once the finger passes its centre.
    bar.setValue(0.0f);
    const float right = handleSpan().second;
    const Vec2 beside{right + 40.0f, handle.transformPoint(handle.rect().center()).y};
    rig.scene->pointerDown(0, beside);
    rig.scene->processInput();
    EXPECT_EQ(bar.value(), 1.0f);
    const float endLeft = handleSpan().first;
    rig.scene->pointerMove(0, beside + Vec2{-3.0f, 0.0f});
    rig.scene->processInput();
    EXPECT_NEAR(handleSpan().first, endLeft - 3.0f, 1e-3f);
    rig.scene->pointerUp(0, beside + Vec2{-3.0f, 0.0f});
    rig.scene->processInput();
}

TEST_F(MainTest, LabelToggleCyclesThroughFiveModes) {
    startApp();
    MarimbaBar& c3 = *Main::MarimbaBars[0];
    for (int i = 0; i < 4; ++i)
        main->_on_ToggleLabel_press();
    EXPECT_EQ(Marimba::TextNoteMode, 0);
    for (MarimbaBar* bar : Main::MarimbaBars)
        EXPECT_FALSE(bar->textNote->activeSelf());
    main->_on_ToggleLabel_press();
    EXPECT_TRUE(c3.textNote->activeSelf());
    EXPECT_EQ(c3.textNote->requireComponent<tonvale::scene::Text>().text(), "C3");
}

TEST_F(MainTest, RollAndMalletOptions) {
    startApp();
    finishLoading();
    rig.frames(3); // the late start fills the mallet pool
    main->_on_ToggleRoll_toggled(false);
    EXPECT_FALSE(Marimba::IsEnableRoll);
    main->_on_ToggleMallet_toggled(true);
    MarimbaBar& bar = *Main::MarimbaBars[12];
    bar.playYarn();
    EXPECT_EQ(bar.mallet, nullptr);
    EXPECT_EQ(bar.animator->currentState(), "TapState");
    main->_on_ToggleMallet_toggled(false);
    bar.playYarn();
    ASSERT_NE(bar.mallet, nullptr);
    EXPECT_EQ(bar.mallet->name(), "Mallet");
}

TEST_F(MainTest, AudioBufferToggles) {
    startApp();
    auto frames = [&] { return rig.engine->configuration().bufferFrames; };
    EXPECT_EQ(frames(), 256);
    main->_on_ToggleAudioPerformance_toggled(true);
    EXPECT_EQ(frames(), 1024);
    EXPECT_EQ(rig.engine->configuration().sampleRate, 44100);
    main->_on_ToggleAudioLatency_toggled(false);
    EXPECT_EQ(frames(), 1024);
    main->_on_ToggleAudioLatency_toggled(true);
    EXPECT_EQ(frames(), 256);
    main->_on_ToggleAudioPerformance_toggled(false);
    EXPECT_EQ(frames(), 256);
}

// A bank with one file missing: that bar is silent, the others play, one log line names it.
TEST_F(MainTest, AMissingSampleLeavesTheRestPlayable) {
    const tonvale::test::SyntheticBank bank({"MarimbaTone/Yarn/C4"});
    {
        const tonvale::test::AssetsRootOverride assets(bank.root());
        startApp();
        finishLoading();
    }

    std::vector<std::string> missing;
    for (const auto& line : rig.log)
        if (line.find(".wav") != std::string::npos)
            missing.push_back(line);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("MarimbaTone/Yarn/C4.wav"), std::string::npos) << missing[0];
    EXPECT_EQ(Main::MarimbaBars[60 - 48]->Sounds[0]->sample(), nullptr);
    EXPECT_NE(Main::MarimbaBars[62 - 48]->Sounds[0]->sample(), nullptr);
}

} // namespace
