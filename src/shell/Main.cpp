#include "shell/Main.h"
#include "shell/Admob.h"
#include "shell/OrvikSimplePanelBehaviour.h"
#include "shell/SongList.h"

#include "recording/AudioListenerRecord.h"
#include "recording/ExportList.h"
#include "recording/OrvikMusicConsolePanelBehaviour.h"
#include "recording/RecordList.h"
#include "recording/WavUtility.h"

#include "online/WorldCanvas.h"

#include "keyboard/BarSoundLoader.h"
#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/MiniMarimbaBar.h"
#include "keyboard/ObjectPooler.h"
#include "platform/Browser.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/audio/AudioEngine.h"
#include "platform/midi/MidiReader.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Scrollbar.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "song/SliderTranspose.h"
#include "song/SongNoteBuilder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

using tonvale::scene::SceneObject;

const std::array<int, 42> Main::MARIMBA_BAR_MIDI_0 = {
    48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83,
    84, 86, 88, 89, 49, 51, 54, 56, 58, 61, 63, 66, 68, 70, 73, 75, 78, 80, 82, 85, 87};
const std::array<int, 42> Main::MARIMBA_BAR_MIDI_1 = {
    48, 50, 52, 53, 55, 57, 58, 60, 62, 64, 65, 67, 69, 70, 72, 74, 76, 77, 79, 81, 82,
    84, 86, 88, 89, 49, 51, 54, 56, 59, 61, 63, 66, 68, 71, 73, 75, 78, 80, 83, 85, 87};
const std::array<std::string, 5> Main::SONG_SPEED_MODIFILE_NAME = {"x0.5", "x0.75", "x1", "x1.25",
                                                                   "x1.5"};
const std::array<float, 5> Main::SONG_SPEED_MODIFILE = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f};

Main::~Main() {
    if (Marimba::MainObj == this)
        Marimba::MainObj = nullptr;
    if (Marimba::KeyboardObj == &keyboard_)
        Marimba::KeyboardObj = nullptr;
}

void Main::resetToLaunchValues() {
    MarimbaBars.clear();
    MiniMarimbaBars.clear();
    MalletPooler = nullptr;
}

namespace {
// Shows or hides a control; "closed" also switches its toggle off, which closes what it opens.
void show(SceneObject* o, bool shown) {
    if (o)
        o->setActive(shown);
}
void close(SceneObject* o) {
    if (!o)
        return;
    o->setActive(false);
    if (auto* toggle = o->getComponent<tonvale::scene::Toggle>())
        toggle->setIsOn(false);
}
void setText(SceneObject& o, const std::string& text) {
    if (auto* t = o.getComponent<tonvale::scene::Text>())
        t->setText(text);
}
} // namespace

// ---- start-up ---------------------------------------------------------------------------------

void Main::start() {
    Admob::initAdmob();
    tonvale::scene::Scene& sc = scene();

    readScreenSize();

    Marimba::MainObj = this;
    Marimba::SongNoteBuilderObj = gameObject().getComponent<SongNoteBuilder>();
    // The bars reach the controller only through what it hands them here.
    keyboard_ = MarimbaKeyboard{&MarimbaBars, &MiniMarimbaBars, &MarimbaTextures, nullptr, this};
    Marimba::KeyboardObj = &keyboard_;

    SceneObject& marimbaCanvas = sc.find("MarimbaCanvas");
    SceneObject& menuPanel = sc.find("UICanvas").child(17);
    recordList = menuPanel.child(5).getComponent<RecordList>();
    exportList = menuPanel.child(9).getComponent<ExportList>();

    const int trainValue =
        tonvale::platform().settings ? tonvale::platform().settings->getInt("TrainValue", 0) : 0;
    show(panelTrain, trainValue < 5);
    if (toggleFitToKeyboard && tonvale::platform().settings)
        toggleFitToKeyboard->setIsOnWithoutNotify(
            tonvale::platform().settings->getInt(FIT_TO_KEYBOARD_SETTING, 1) != 0);

    sizeToolbar(true);
    MarimbaBars.assign(MARIMBA_BAR_MIDI_0.size(), nullptr);
    MiniMarimbaBars.assign(MARIMBA_BAR_MIDI_0.size(), nullptr);
    // The canvases sized from the screen; the settings, the catalogue and the progress screen
    // hidden.
    progressScreen_ = ProgressScreen(exportCanvas);
    if (worldCanvas) {
        if (auto* world = worldCanvas->getComponent<WorldCanvas>())
            world->init();
    }
    sizeScreens(true);

    gameState = TUTORIAL;
    updateViewForGameState();
    if (textSong)
        textSong->setText(SongList::SongNames[1]);

    chooseMarimbaType(Marimba::Type);

    MalletPooler = marimbaCanvas.child(4).getComponent<ObjectPooler>();
    keyboard_.malletPooler = MalletPooler;
    startRoutine(lateStart());
}

void Main::readScreenSize() {
    const auto& camera = gameObject().requireComponent<tonvale::scene::Camera>();
    ScreenHeight = 2.0f * camera.orthographicSize();
    ScreenWidth = ScreenHeight * camera.aspect();
}

void Main::sizeToolbar(bool atStart) {
    scene().find("UICanvas").setSize({ScreenWidth, 152.0f});
    if (!positionScrollBar)
        return;
    SceneObject& bar = positionScrollBar->gameObject();
    if (atStart)
        scrollBarScenePosition_ = bar.anchoredPosition();
    if (ScreenWidth / ScreenHeight < 1.4f) {
        bar.setAnchoredPosition({-20.0f, 0.0f});
    } else if (!atStart) {
        // Back on a wide screen after a narrow one: the place the scene gave it.
        bar.setAnchoredPosition(scrollBarScenePosition_);
    }
}

void Main::sizeScreens(bool hide) {
    tonvale::scene::Scene& sc = scene();
    sc.find("MarimbaCanvas").setSize({ScreenWidth, ScreenHeight + 200.0f});
    SceneObject& settingCanvas = sc.find("SettingCanvas");
    settingCanvas.setSize({ScreenWidth, ScreenHeight});
    if (hide)
        settingCanvas.setActive(false);
    if (worldCanvas) {
        worldCanvas->setSize({ScreenWidth, ScreenHeight + 200.0f});
        if (hide)
            worldCanvas->setActive(false);
    }
    if (exportCanvas) {
        exportCanvas->setSize({ScreenWidth, ScreenHeight});
        if (hide)
            exportCanvas->setActive(false);
    }
}

void Main::fitToScreen() {
    if (!started() || MarimbaBars.empty())
        return;
    readScreenSize();
    sizeToolbar(false);
    sizeScreens(false);
    updateView();
}

tonvale::scene::Routine Main::lateStart() {
    co_await tonvale::scene::nextFrame();
    if (MalletPooler)
        MalletPooler->Init();
    co_await tonvale::scene::nextFrame();
    SongNoteBuilder* builder = Marimba::SongNoteBuilderObj;
    if (!builder)
        co_return;
    builder->Init();
    co_await tonvale::scene::nextFrame();
    int midiMin = 0;
    int midiMax = 0;
    bool prepared = false;
    try {
        prepared = builder->prepairSong(1, midiMin, midiMax);
    } catch (const std::exception& e) {
        // A packaged song that is missing or unreadable leaves the tutorial without a song.
        tonvale::files::debugLog(std::string("Tonvale: song 1 could not be prepared: ") + e.what());
    }
    if (prepared && sliderTranspose) {
        if (auto* slider = sliderTranspose->getComponent<SliderTranspose>())
            slider->init(48 - midiMin, 89 - midiMax);
    }
    firstSongPrepared_ = true;
    if (!pendingSongFile_.empty())
        openSongFile(std::exchange(pendingSongFile_, std::string()));
}

// ---- game state ---------------------------------------------------------------------------------

void Main::updateViewForGameState() {
    // Rows in the order of the table: menu, play, stop, record, play mode, speed, recording
    // label, instrument chooser, export label, export button, banner.
    switch (gameState) {
    case FREEPLAY:
    case TUTORIAL: {
        const bool tutorial = gameState == TUTORIAL;
        show(toggleMenu, true);
        show(buttonPlay, tutorial);
        show(buttonStop, false);
        show(buttonRecord, true);
        show(togglePlayMode, tutorial);
        show(buttonSpeed, false);
        show(textRecording, false);
        show(toggleMarimbaType, true);
        show(textExport, tutorial);
        show(buttonExport, tutorial);
        break;
    }
    case FREEPLAY_RECORD:
    case TUTORIAL_PLAY:
    case TUTORIAL_RECORD: {
        const bool tutorial = gameState != FREEPLAY_RECORD;
        const bool recording = gameState != TUTORIAL_PLAY;
        close(toggleMenu);
        show(buttonPlay, false);
        show(buttonStop, true);
        show(buttonRecord, gameState == TUTORIAL_PLAY);
        show(togglePlayMode, tutorial);
        show(buttonSpeed, tutorial);
        show(textRecording, recording);
        close(toggleMarimbaType);
        show(textExport, false);
        show(buttonExport, false);
        break;
    }
    default:
        break;
    }
    BanerInState();
}

void Main::BanerInState() {
    if (gameState == TUTORIAL)
        Admob::showBanner();
    else
        Admob::hideBanner();
}

// ---- instrument ---------------------------------------------------------------------------------

void Main::chooseMarimbaType(int type) {
    const auto& table = type == 1 ? MARIMBA_BAR_MIDI_1 : MARIMBA_BAR_MIDI_0;
    SceneObject& content = *marimbaScrollViewContentRectTransform;

    for (int i = 0; i < MARIMBA_BASE_CHILD; ++i) {
        if (auto* image = content.child(i).getComponent<tonvale::scene::Image>())
            image->setColor(Marimba::MARIMBA_BODY_TYPE_SUBCOLOR[std::size_t(type)]);
    }
    content.child(0).setAnchoredPosition({0.0f, type < 4 ? -15.0f : 305.0f});
    content.child(2).setActive(type < 4);

    if (positionHandleRectTransform) {
        if (auto* image = positionHandleRectTransform->getComponent<tonvale::scene::Image>())
            image->setColor(Marimba::MINIMARIMBA_HANDLE_SUBCOLOR[std::size_t(type)]);
    }

    SceneObject* strip = positionScrollBar ? &positionScrollBar->gameObject().child(0) : nullptr;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int m = table[i];
        auto* bar = content.child(int(i) + MARIMBA_BASE_CHILD).getComponent<MarimbaBar>();
        MarimbaBars[std::size_t(m - MarimbaBar::MIDI_C3)] = bar;
        bar->Midi = m;
        bar->init(type);
        if (strip) {
            auto* mini = strip->child(int(i)).getComponent<MiniMarimbaBar>();
            MiniMarimbaBars[std::size_t(m - MarimbaBar::MIDI_C3)] = mini;
            mini->init(type, m);
        }
    }

    updateView();
    loadMarimbaSound(type);
}

void Main::loadMarimbaSound(int type) {
    // A second loader would interleave two instruments' samples bar by bar; the newest wins.
    if (loadingRoutine_.valid())
        stopRoutine(loadingRoutine_);
    loadingRoutine_ = startRoutine(loadMarimbaSoundProcess(type));
}

tonvale::scene::Routine Main::loadMarimbaSoundProcess(int type) {
    // The samples decode on the loader's worker from now on, while this routine hands them to
    // the bars in order, one bar a frame. Stopping it drops the loader and what it still had
    // queued.
    BarSoundLoader loader(MarimbaBars, type);
    progressScreen_.show("Loading " + Marimba::GetMarimbaTypeName(type) + " Audio...", false);
    co_await tonvale::scene::nextFrame();

    const int count = int(loader.count());
    for (int i = 0; i < count; ++i) {
        // A frame never waits for the loader's worker: when it is behind, the bar waits a frame.
        while (!loader.ready(std::size_t(i)))
            co_await tonvale::scene::nextFrame();
        loader.swapIn(std::size_t(i));
        progressScreen_.setProgress(float(((i + 1) * 100) / count));
        co_await tonvale::scene::nextFrame();
    }

    progressScreen_.hide();
    loadingRoutine_ = {};
}

void Main::_on_ButtonMarimbaType_pressed(int type) {
    if (type != Marimba::Type) {
        Marimba::Type = type;
        if (toggleMarimbaType)
            setText(toggleMarimbaType->child(0), Marimba::TypeName());
        chooseMarimbaType(type);
    }
    if (toggleMarimbaType) {
        if (auto* toggle = toggleMarimbaType->getComponent<tonvale::scene::Toggle>())
            toggle->setIsOn(false);
    }
}

void Main::_on_tapMarimbaBar(int midi) {
    // The bar has sounded already; a playing song also matches the strike against its chord.
    if (gameState != TUTORIAL_PLAY && gameState != TUTORIAL_RECORD)
        return;
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->tapNote(midi);
}

void Main::_on_ButtonPlay_pressed() {
    gameState = TUTORIAL_PLAY;
    updateViewForGameState();
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->startSong();
}

void Main::_on_ButtonStop_pressed() {
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->stopSong();
    switch (gameState) {
    case FREEPLAY_RECORD:
    case TUTORIAL_RECORD:
        AudioListenerRecord::StopRecord();
        if (panelGeneral)
            panelGeneral->init("Save Record", "Do you want save record?", "Cancel", std::nullopt,
                               "Save", [this](int id) { PanelSaveRecordBehaviour(id); });
        show(buttonStop, false);
        gameState = gameState == FREEPLAY_RECORD ? FREEPLAY : TUTORIAL;
        break;
    case TUTORIAL_PLAY:
        // A song stopped or played to its end. The first of a run asks for a rating instead
        // of showing an advert; then every fifth stop from the second on shows one.
        gameState = TUTORIAL;
        admobCount += 1;
        if (admobCount == 4)
            _on_ButtonRate_pressed();
        else if (admobCount % 5 == 0)
            Admob::showInterstitial2(1, 1);
        break;
    default:
        break;
    }
    updateViewForGameState();
}

void Main::_on_ButtonRecord_pressed() {
    // A dialog still asking about the last recording goes unanswered: that one is dropped.
    if (panelGeneral)
        panelGeneral->hide();
    AudioListenerRecord::StartRecord();
    switch (gameState) {
    case FREEPLAY:
        gameState = FREEPLAY_RECORD;
        break;
    case TUTORIAL_PLAY:
        gameState = TUTORIAL_RECORD;
        break;
    case TUTORIAL:
        if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
            builder->startSong();
        gameState = TUTORIAL_RECORD;
        break;
    default:
        break;
    }
    updateViewForGameState();
}

// ---- song controls ------------------------------------------------------------------------------

void Main::choosePlayMode(int mode, bool isOn) {
    // A toggle switched off by its group's neighbour says nothing new.
    if (!isOn)
        return;
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->choosePlayMode(SongNoteBuilder::GamePlayMode(mode));
}

void Main::_on_TogglePlayMode1_toggled(bool isOn) {
    choosePlayMode(0, isOn);
}
void Main::_on_TogglePlayMode2_toggled(bool isOn) {
    choosePlayMode(1, isOn);
}
void Main::_on_TogglePlayMode3_toggled(bool isOn) {
    choosePlayMode(2, isOn);
}
void Main::_on_TogglePlayMode4_toggled(bool isOn) {
    choosePlayMode(3, isOn);
}
void Main::_on_TogglePlayMode5_toggled(bool isOn) {
    choosePlayMode(4, isOn);
}
void Main::_on_TogglePlayMode6_toggled(bool isOn) {
    choosePlayMode(5, isOn);
}

void Main::chooseViewMode(int mode, bool isOn) {
    if (!isOn)
        return;
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->chooseViewMode(SongNoteBuilder::GameViewMode(mode));
}

void Main::_on_ToggleViewMode1_toggled(bool isOn) {
    chooseViewMode(0, isOn);
}
void Main::_on_ToggleViewMode2_toggled(bool isOn) {
    chooseViewMode(1, isOn);
}
void Main::_on_ToggleViewMode3_toggled(bool isOn) {
    chooseViewMode(2, isOn);
}

void Main::_on_ButtonSpeed_pressed() {
    speedIndex = (speedIndex + 1) % int(SONG_SPEED_MODIFILE.size());
    const std::string& name = SONG_SPEED_MODIFILE_NAME[std::size_t(speedIndex)];
    for (SceneObject* button : {buttonSpeed, buttonSpeed2}) {
        if (button)
            setText(button->child(0), name);
    }
    // A running song changes pace from the next frame on.
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->setSpeed(SONG_SPEED_MODIFILE[std::size_t(speedIndex)]);
}

// ---- transport ----------------------------------------------------------------------------------

void Main::_on_chooseSong(int value) {
    if (value == SongList::MORE_SONGS_VALUE) {
        _on_ButtonWorld_pressed();
        return;
    }
    if (value < 0 || value >= int(SongList::SongNames.size()) - 1)
        return; // no entry gives these
    Admob::showInterstitial(1, 4);
    if (value != 0) {
        SongNoteBuilder* builder = Marimba::SongNoteBuilderObj;
        if (builder &&
            !prepareSong([&](int& lo, int& hi) { return builder->prepairSong(value, lo, hi); })) {
            closeMenu();
            return;
        }
        gameState = TUTORIAL;
    } else {
        // Free play keeps the prepared song; Play is not offered there.
        gameState = FREEPLAY;
    }
    updateViewForGameState();
    if (textSong)
        textSong->setText(SongList::SongNames[std::size_t(value)]);
    closeMenu();
}

void Main::_on_chooseWorldSong(std::istream& songStream, const std::string& songName,
                               bool fitToKeyboard) {
    Admob::showInterstitial1(1, 3);
    SongNoteBuilder* builder = Marimba::SongNoteBuilderObj;
    if (builder && !prepareSong([&](int& lo, int& hi) {
            return builder->prepairSong(songStream, lo, hi, fitToKeyboard);
        })) {
        closeMenu();
        return;
    }
    gameState = TUTORIAL;
    updateViewForGameState();
    if (textSong)
        textSong->setText(songName);
    closeMenu();
}

void Main::_on_ButtonWorld_pressed() {
    closeMenu();
    if (worldCanvas) {
        if (auto* world = worldCanvas->getComponent<WorldCanvas>())
            world->show();
    }
}

void Main::openSongFile(const std::string& path) {
    if (!firstSongPrepared_) {
        pendingSongFile_ = path;
        return;
    }
    // An export reads the prepared song while it runs, and a save holds the screen.
    if (exportCanvas && exportCanvas->activeSelf() && !isLoadingSounds()) {
        tonvale::files::debugLog("Tonvale: busy, song file not opened: " + path);
        return;
    }
    const std::filesystem::path file(path);
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (!regular || !in) {
        showSongError("cannot read the file " + file.filename().string());
        return;
    }
    // Read and checked before anything stops (the reader refuses files over its size limit),
    // so that a file that is no song leaves a playing song and a recording running.
    std::ostringstream bytes;
    try {
        tonvale::midi::MidiReader::read(in);
        in.clear();
        in.seekg(0);
        bytes << in.rdbuf();
    } catch (const std::exception& e) {
        showSongError(e.what());
        return;
    }
    if (gameState == TUTORIAL_PLAY) {
        if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
            builder->stopSong();
    } else if (gameState == FREEPLAY_RECORD || gameState == TUTORIAL_RECORD) {
        _on_ButtonStop_pressed(); // the recording ends with the dialog that offers to save it
    }
    const int fit = tonvale::platform().settings
                        ? tonvale::platform().settings->getInt(FIT_TO_KEYBOARD_SETTING, 1)
                        : 1;
    std::istringstream song(std::move(bytes).str());
    _on_chooseWorldSong(song, file.stem().string(), fit != 0);
}

void Main::_on_ToggleFitToKeyboard_toggled(bool isOn) {
    if (tonvale::platform().settings)
        tonvale::platform().settings->setInt(FIT_TO_KEYBOARD_SETTING, isOn ? 1 : 0);
}

void Main::showSongError(const std::string& reason) {
    if (panelGeneral)
        panelGeneral->init("Song Error", "This song cannot be played: " + reason + ".",
                           std::nullopt, "OK", std::nullopt, nullptr);
}

void Main::closeMenu() {
    if (!toggleMenu)
        return;
    if (auto* toggle = toggleMenu->getComponent<tonvale::scene::Toggle>())
        toggle->setIsOn(false);
}

bool Main::prepareSong(const std::function<bool(int&, int&)>& prepare) {
    int lowest = 0;
    int highest = 0;
    bool prepared = false;
    try {
        prepared = prepare(lowest, highest);
    } catch (const std::exception& e) {
        // The file is read whole before anything is replaced, so the previous song is still
        // prepared; the player is told why the chosen one is not.
        tonvale::files::debugLog(std::string("Tonvale: song not prepared: ") + e.what());
        showSongError(e.what());
        return false;
    }
    // A song without notes was read: it replaces the previous one, but the slider keeps its
    // range.
    if (!prepared || !sliderTranspose)
        return true;
    if (auto* slider = sliderTranspose->getComponent<SliderTranspose>())
        slider->init(48 - lowest, 89 - highest);
    return true;
}

void Main::_on_ButtonDontShowTrain_pressed() {
    if (tonvale::platform().settings)
        tonvale::platform().settings->setInt("TrainValue", 5);
}

// ---- dialogs ------------------------------------------------------------------------------------

void Main::_on_ButtonRate_pressed() {
    if (panelGeneral)
        panelGeneral->init("Rating App", "Your 5-stars is our goal", "Cancel", std::nullopt, "Rate",
                           [this](int id) { PanelRattingBehaviour(id); });
}

void Main::PanelRattingBehaviour(int id) {
    if (id != OrvikSimplePanelBehaviour::BUTTON_RIGHT)
        return;
    const tonvale::Platform& p = tonvale::platform();
    // The browser opens only web and mail links, so a store link set to anything else opens
    // nothing rather than something unexpected.
    if (p.browser && !p.build.storeLink.empty())
        p.browser->openUrl(p.build.storeLink);
}

void Main::_on_ButtonExitGame_pressed() {
    closeMenu();
    if (toggleSetting)
        toggleSetting->setIsOn(false);
    if (panelGeneral)
        panelGeneral->init("Exit Game", "Do you want exit game?", "Cancel", std::nullopt, "Exit",
                           [this](int id) { PanelExitGameBehaviour(id); });
}

void Main::PanelExitGameBehaviour(int id) {
    if (id == OrvikSimplePanelBehaviour::BUTTON_RIGHT && tonvale::platform().quit)
        tonvale::platform().quit();
}

// ---- view fitting -------------------------------------------------------------------------------

void Main::updateView() {
    for (MarimbaBar* bar : MarimbaBars) {
        if (bar)
            bar->updateView(Marimba::Type);
    }
    SceneObject& content = *marimbaScrollViewContentRectTransform;
    const tonvale::scene::Vec2 top = MarimbaBars.back()
                                         ? MarimbaBars.back()->gameObject().anchoredPosition()
                                         : tonvale::scene::Vec2{};
    if (marimbaBody3) {
        const float z = std::atan(top.y / top.x) * 180.0f / 3.1415927f + 90.0f;
        marimbaBody3->rectTransform().rotation = z;
    }
    fitFrame();
    if (positionScrollBar) {
        const float width = content.size().x;
        positionScrollBar->setSize(std::min(ScreenWidth / width, 1.0f));
    }
    _on_PositionScrollBar_changed(positionScrollBar ? positionScrollBar->value() : 0.0f);
}

// The frame reaches FRAME_OVERHANG past the outer edges of the first and the last bar, whatever
// the bar width and gap: the two straight pieces run along the keyboard from their anchored x of
// 0 (their pivot sits that far in from their left end), and the slanted rail, pivoted at its
// upper end on the first bar's edge and turned to follow the bar feet, is as long as that span
// measured along its slope.
void Main::fitFrame() {
    if (!MarimbaBars.front() || !MarimbaBars.back())
        return;
    auto leftEdge = [](const SceneObject& o) {
        return o.anchoredPosition().x - o.rectTransform().pivot.x * o.size().x;
    };
    const SceneObject& first = MarimbaBars.front()->gameObject();
    const SceneObject& last = MarimbaBars.back()->gameObject();
    const float left = leftEdge(first) - FRAME_OVERHANG;
    const float right = leftEdge(last) + last.size().x + FRAME_OVERHANG;
    SceneObject& content = *marimbaScrollViewContentRectTransform;
    for (int i : {0, 1}) {
        tonvale::scene::RectTransform& rt = content.child(i).rectTransform();
        rt.sizeDelta.x = right - left;
        rt.pivot.x = -left / (right - left);
    }
    if (marimbaBody3) {
        tonvale::scene::RectTransform& rt = marimbaBody3->rectTransform();
        // Turned by z, the rail runs from its upper end along (sin z, -cos z): to the right.
        const float run = std::sin(rt.rotation * 3.1415927f / 180.0f);
        if (run <= 0.0f)
            return;
        const float start = marimbaBody3->anchoredPosition().x;
        const float before = (start - left) / run; // length left of the pivot
        const float after = (right - start) / run;
        rt.sizeDelta.y = before + after;
        rt.pivot.y = 1.0f - before / (before + after);
    }
}

void Main::_on_PositionScrollBar_changed(float) {
    if (!positionHandleRectTransform || !marimbaScrollViewContentRectTransform)
        return;
    SceneObject& content = *marimbaScrollViewContentRectTransform;
    const float a = positionHandleRectTransform->rectTransform().anchorMin.x;
    content.setAnchoredPosition({-a * content.size().x, content.anchoredPosition().y});
}

void Main::resizeContent(float widthChange) {
    SceneObject& content = *marimbaScrollViewContentRectTransform;
    content.rectTransform().sizeDelta.x += widthChange;
    updateView();
}

void Main::_on_ButtonZoomIn_pressed() {
    if (MarimbaBar::BarWidth + 20 > MarimbaBar::BAR_MAX_WIDTH)
        return;
    MarimbaBar::BarWidth += 20;
    resizeContent(500.0f);
}

void Main::_on_ButtonZoomOut_pressed() {
    if (MarimbaBar::BarWidth - 20 < MarimbaBar::BAR_MIN_WIDTH)
        return;
    MarimbaBar::BarWidth -= 20;
    resizeContent(-500.0f);
}

void Main::_on_ButtonIncDistance_pressed() {
    if (MarimbaBar::BarDistance + 5 > MarimbaBar::BAR_MAX_DISTANCE)
        return;
    MarimbaBar::BarDistance += 5;
    resizeContent(125.0f);
}

void Main::_on_ButtonDecDistance_pressed() {
    if (MarimbaBar::BarDistance - 5 < MarimbaBar::BAR_MIN_DISTANCE)
        return;
    MarimbaBar::BarDistance -= 5;
    resizeContent(-125.0f);
}

void Main::_on_ToggleLabel_press() {
    Marimba::TextNoteMode = (Marimba::TextNoteMode + 1) % Marimba::TOTAL_TEXTNODE_MODE;
    for (MarimbaBar* bar : MarimbaBars) {
        if (bar)
            bar->updateTextNodeMode();
    }
}

void Main::_on_ToggleRoll_toggled(bool isOn) {
    Marimba::IsEnableRoll = isOn;
}

void Main::_on_ToggleMallet_toggled(bool isOn) {
    MarimbaBar::isEnableMallet = !isOn;
}

void Main::_on_ToggleAudioLatency_toggled(bool isOn) {
    if (isOn)
        setAudioBufferFrames(256);
}

void Main::_on_ToggleAudioPerformance_toggled(bool isOn) {
    if (isOn)
        setAudioBufferFrames(1024);
}

void Main::setAudioBufferFrames(int frames) {
    tonvale::audio::AudioEngine* engine = tonvale::platform().audio;
    if (!engine)
        return;
    // Read the configuration asked for, change only the block size, and restart output with
    // it; the voices keep their samples.
    tonvale::audio::AudioConfiguration config = engine->requestedConfiguration();
    config.bufferFrames = frames;
    try {
        engine->applyConfiguration(config);
    } catch (const std::exception& e) {
        // The engine has reopened the previous configuration: output goes on as it was.
        tonvale::files::debugLog(std::string("Tonvale: audio buffer change refused: ") + e.what());
    }
}

// ---- recordings and exports ---------------------------------------------------------------------

namespace {
// Rates a WAV file can sensibly claim. The voice converts a file to the output rate when it
// takes it, so a header claiming 1 Hz would turn a small file into gigabytes there.
constexpr int MIN_FILE_RATE = 8000;
constexpr int MAX_FILE_RATE = 384000;

// Opens the console on a decoded file; a file it cannot play opens nothing.
void openConsole(SceneObject* panel, tonvale::audio::SamplePtr clip, const std::string& name,
                 int type) {
    auto* console = panel ? panel->getComponent<OrvikMusicConsolePanelBehaviour>() : nullptr;
    if (!console || !clip || clip->rate() < MIN_FILE_RATE || clip->rate() > MAX_FILE_RATE)
        return;
    try {
        console->show(std::move(clip), name, type);
    } catch (const std::exception&) {
        console->hide(); // the voice could not take it (conversion failed, no memory)
    }
}
} // namespace

void Main::_on_chooseRecord(const std::string& recordName, int type) {
    if (!WavFileList::isPlainFileName(recordName))
        return;
    const std::string path = tonvale::platform().dataDir + "/Records/" + recordName;
    tonvale::audio::SamplePtr clip;
    try {
        clip = WavUtility::ToAudioClip(path);
    } catch (const std::exception&) {
        return; // unreadable or not a WAV we decode: the console stays closed
    }
    openConsole(panelRecordConsole, std::move(clip), recordName, type);
}

void Main::_on_chooseExport(const std::string& exportName, int type) {
    if (!WavFileList::isPlainFileName(exportName))
        return;
    const std::string path = tonvale::platform().dataDir + "/Music/Tonvale/" + exportName;
    const auto bytes = tonvale::files::readWholeFile(path);
    if (!bytes)
        return;
    tonvale::audio::SamplePtr clip;
    try {
        clip = WavUtility::ToAudioClip(*bytes, 0, "wav");
    } catch (const std::exception&) {
        return;
    }
    openConsole(panelRecordConsole, std::move(clip), exportName, type);
}

void Main::_on_MemoryErrorInRecord() {
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->stopSong();
    AudioListenerRecord::StopRecord();
    if (panelGeneral)
        panelGeneral->init("Memory Error",
                           "You don't have enough memory for recording. Do you want save record?",
                           "Cancel", std::nullopt, "Save",
                           [this](int id) { PanelSaveRecordBehaviour(id); });
    if (gameState == FREEPLAY_RECORD)
        gameState = FREEPLAY;
    else if (gameState == TUTORIAL_RECORD)
        gameState = TUTORIAL;
    updateViewForGameState();
}

void Main::PanelSaveRecordBehaviour(int id) {
    if (id != 1 || isSavingRecord())
        return;
    savingRoutine_ = startRoutine(saveRecordProcess());
}

tonvale::scene::Routine Main::saveRecordProcess() {
    // The file is built and written on a thread of its own: a long recording takes seconds to
    // mix down and write, and the screen keeps drawing the progress meanwhile.
    progressScreen_.show("Saving Record...", false);
    AudioListenerRecord::BeginSaveRecord();
    std::optional<AudioListenerRecord::SaveOutcome> outcome;
    while (!(outcome = AudioListenerRecord::TakeSaveOutcome())) {
        progressScreen_.setProgress(float(AudioListenerRecord::SaveProgress()));
        co_await tonvale::scene::nextFrame();
    }
    progressScreen_.hide();
    savingRoutine_ = {};
    if (outcome->saved) {
        if (recordList)
            recordList->addNewRecord(outcome->name);
        if (toggleMenu) {
            if (auto* toggle = toggleMenu->getComponent<tonvale::scene::Toggle>())
                toggle->setIsOn(true);
        }
        co_return;
    }
    // Nothing was written, but the recording is still in memory: say why and offer another
    // try (after the user has made room, say) rather than let it go unnoticed.
    if (panelGeneral)
        panelGeneral->init("Save Error",
                           "The record could not be saved (" + outcome->error +
                               "). Do you want to try again?",
                           "Cancel", std::nullopt, "Try Again",
                           [this](int id) { PanelSaveRecordBehaviour(id); });
}

// ---- song export --------------------------------------------------------------------------------

void Main::_on_ButtonExport_pressed() {
    progressScreen_.show("Exporting...", true);
    std::string detail = textSong ? textSong->text() : std::string();
    detail += "\nPercussion: ";
    detail += Marimba::TypeName();
    if (Marimba::Type == 0 || Marimba::Type == 1) // only these two have roll samples of their own
        detail += std::string(" (Roll: ") + (Marimba::IsEnableRoll ? "On" : "Off") + ")";
    detail += "\nTranspose: ";
    if (sliderTranspose && sliderTranspose->childCount() > 2) {
        if (auto* label = sliderTranspose->child(2).getComponent<tonvale::scene::Text>())
            detail += label->text();
    }
    detail += "\nSpeed: ";
    detail += SONG_SPEED_MODIFILE_NAME[std::size_t(speedIndex)];
    progressScreen_.setDetail(detail);
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->exportSong();
}

void Main::_on_ButtonCancelExport_pressed() {
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->cancelExportSong();
    progressScreen_.hide();
}

void Main::_on_exportPercent(int per) {
    progressScreen_.setProgress(float(per));
}

void Main::_on_exportSongSuccessful(const std::string& exportFilePath) {
    if (togglePlayMode) {
        if (auto* toggle = togglePlayMode->getComponent<tonvale::scene::Toggle>())
            toggle->setIsOn(false);
    }
    progressScreen_.hide();
    if (exportList)
        exportList->addNewRecord(std::filesystem::path(exportFilePath).filename().string());
    if (panelGeneral)
        panelGeneral->init("Export .wav file successful", exportFilePath, std::nullopt, "Ok",
                           std::nullopt, [this](int id) { PanelExportRingtoneBehaviour(id); });
}

void Main::_on_exportFailed(const std::string& reason) {
    progressScreen_.hide();
    if (panelGeneral)
        panelGeneral->init("Export Error", "The song could not be exported (" + reason + ").",
                           std::nullopt, "OK", std::nullopt, nullptr);
}

void Main::PanelExportRingtoneBehaviour(int id) {
    if (id != 0)
        return;
    if (toggleMenu) {
        if (auto* toggle = toggleMenu->getComponent<tonvale::scene::Toggle>())
            toggle->setIsOn(true);
    }
    Admob::showInterstitial(1, 1);
}
