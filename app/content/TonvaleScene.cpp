#include "content/TonvaleScene.h"

#include "content/ContentKit.h"
#include "content/KeyboardContent.h"
#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/ObjectPooler.h"
#include "keyboard/RaycastTarget.h"
#include "keyboard/VoiceComponent.h"
#include "platform/Platform.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Dropdown.h"
#include "platform/scene/InputField.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Scrollbar.h"
#include "platform/scene/Signal.h"
#include "platform/scene/ToggleGroup.h"
#include "shell/Main.h"

#include <array>
#include <string>

// Index of the content:
//   "Main Camera"    camera, Main; 0 blast-effect pool
//   "MarimbaCanvas"  0 backdrop, 1 keyboard scroll view (-> 0 content: 3 frame pieces, 42 bars),
//                    2 circle-marker pool, 3 sub-rectangle pool, 4 mallet pool
//   "UICanvas"       the top toolbar and the panels hanging from it (children 0..22 below)
//   "SettingCanvas"  settings and the reverb panel
//   "WorldCanvas"    the online catalogue
//   "ExportCanvas"   the progress screen shared by sample loading and song export
//   "Templates"      hidden templates of pooled objects, menu entries and list cells

namespace {

using namespace tonvale::content;
using tonvale::scene::Button;
using tonvale::scene::Scene;
using tonvale::scene::TextAlignment;
using tonvale::scene::Toggle;

// The screen is 1280 layout units high: the keyboard, whose bars reach from the frame at -15 to
// the accidentals' tops at 1000, stands on the 152-unit toolbar along the bottom. The falling
// notes views take the toolbar away (352 down) and lower the keyboard by 200 into its place.
constexpr float HALF_HEIGHT = 640.0f;
constexpr float TOOLBAR_HEIGHT = 152.0f;
// The keyboard content holds the top bar at x = 3120 plus its width at the defaults.
constexpr float CONTENT_WIDTH = 3260.0f;
constexpr float CONTENT_HEIGHT = 1050.0f;
constexpr float KEYBOARD_FOOT = 30.0f; // content bottom above the toolbar's top
// The screen's top edge seen from the toolbar's top edge.
constexpr float SCREEN_TOP_FROM_TOOLBAR = 2.0f * HALF_HEIGHT - TOOLBAR_HEIGHT;

constexpr Vec2 LEFT{0.0f, 0.5f};
constexpr Vec2 RIGHT{1.0f, 0.5f};
constexpr Vec2 CENTER{0.5f, 0.5f};
constexpr Vec2 TOP{0.5f, 1.0f};

void openWith(Toggle& toggle, SceneObject& target) {
    target.setActive(toggle.isOn());
    toggle.onValueChanged.connect([&target](bool on) { target.setActive(on); });
}

void closeOnClick(Button& button, Toggle& toggle) {
    button.onClick.connect([&toggle] { toggle.setIsOn(false); });
}

void hideOnClick(Button& button, SceneObject& target) {
    button.onClick.connect([&target] { target.setActive(false); });
}

// A full-screen layer standing on the toolbar's foot (the screen's bottom edge).
SceneObject& screenLayer(SceneObject& uiCanvas, std::string name, float alpha) {
    SceneObject& o = uiCanvas.addChild(std::move(name));
    auto& rt = o.rectTransform();
    rt.anchorMin = {0.0f, 0.0f};
    rt.anchorMax = {1.0f, 0.0f};
    rt.pivot = {0.5f, 0.0f};
    rt.anchoredPosition = {0.0f, 0.0f};
    rt.sizeDelta = {0.0f, 2.0f * HALF_HEIGHT};
    o.addComponent<tonvale::scene::Image>("", Color{0.0f, 0.0f, 0.0f, alpha});
    return o;
}

// ---- templates ----------------------------------------------------------------------------------

struct Templates {
    SceneObject* circleMarker;
    SceneObject* subRect;
    SceneObject* blastEffect;
    SceneObject* mallet;
    SceneObject* buttonSong;
    SceneObject* buttonRecord;
    SceneObject* worldSong;
    SceneObject* otherAppInfo;
};

Templates buildTemplates(Scene& scene) {
    SceneObject& root = scene.createRoot("Templates", -100);
    root.setActive(false);
    Templates t{};

    SceneObject& marker = placeCentered(root, "CircleMarker", {0, 0}, {110, 110});
    picture(marker, "art/note_marker");
    SceneObject& ring = stretched(marker, "Ring");
    picture(ring, "art/ring");
    SceneObject& markerRoll = placeCentered(marker, "RollIndicator", {0, 0}, {44, 44});
    picture(markerRoll, "art/roll_indicator");
    t.circleMarker = &marker;

    SceneObject& sub = place(root, "SubRect", {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 0}, {100, 160});
    picture(sub, "art/sub_rect");
    SceneObject& subRoll = placeCentered(sub, "RollIndicator", {0, 0}, {40, 40});
    picture(subRoll, "art/roll_indicator");
    t.subRect = &sub;

    SceneObject& blast = placeCentered(root, "BlastEffect", {0, 0}, {10, 10});
    auto& particles = blast.addComponent<tonvale::scene::ParticleEffect>();
    particles.count = 14;
    particles.lifetime = 0.45f;
    particles.speed = 450.0f;
    particles.size = 40.0f;
    particles.setRaycastTarget(false);
    t.blastEffect = &blast;

    t.mallet = &addMalletTemplate(root);

    Button& song = textButton(root, "ButtonSong", "", TOP, {0, 0}, {520, 68}, 30);
    t.buttonSong = &song.gameObject();

    SceneObject& record = place(root, "ButtonRecord", TOP, TOP, {0, 0}, {360, 64});
    record.addComponent<tonvale::scene::Image>("art/button", Color{1, 1, 1, 0.6f});
    record.addComponent<Button>();
    SceneObject& recordName = stretched(record, "TextRecordName");
    label(recordName, "", 24, TextAlignment::MiddleLeft);
    t.buttonRecord = &record;

    SceneObject& world = place(root, "WorldSong", TOP, TOP, {0, 0}, {900, 96});
    world.addComponent<tonvale::scene::Image>("art/button", Color{1, 1, 1, 0.7f});
    world.addComponent<Button>();
    SceneObject& worldName =
        place(world, "TextSongName", {0, 0.5f}, {0, 0.5f}, {30, 16}, {820, 44});
    label(worldName, "", 32, TextAlignment::MiddleLeft);
    SceneObject& worldAuthor =
        place(world, "TextAuthor", {0, 0.5f}, {0, 0.5f}, {30, -24}, {820, 34});
    label(worldAuthor, "", 24, TextAlignment::MiddleLeft, TEXT_DIM);
    t.worldSong = &world;

    SceneObject& app = place(root, "OtherAppInfo", TOP, TOP, {0, 0}, {900, 200});
    picture(app, "art/button", Color{1, 1, 1, 0.6f});
    SceneObject& icon = place(app, "Icon", LEFT, LEFT, {20, 0}, {160, 160});
    picture(icon, "");
    SceneObject& appName = place(icon, "Name", {1, 0.5f}, {0, 0.5f}, {20, 50}, {360, 50});
    label(appName, "", 30, TextAlignment::MiddleLeft);
    SceneObject& video = place(app, "Video", RIGHT, RIGHT, {-20, 0}, {280, 160});
    picture(video, "", Color{0, 0, 0, 0.4f});
    SceneObject& thumb = stretched(video, "Thumbnail");
    picture(thumb, "");
    textButton(app, "ButtonPreview", "Video", {0.5f, 0.5f}, {40, -50}, {160, 60}, 24);
    textButton(app, "ButtonTry", "Try", {0.5f, 0.5f}, {220, -50}, {160, 60}, 24);
    t.otherAppInfo = &app;
    return t;
}

// ---- "Main Camera" ------------------------------------------------------------------------------

Main& buildCamera(Scene& scene, const Templates& t) {
    SceneObject& camera = scene.createRoot("Main Camera", -50);
    camera.addComponent<tonvale::scene::Camera>(HALF_HEIGHT);
    Main& main = camera.addComponent<Main>();
    main.MarimbaTextures = {"art/bar_wood", "art/bar_metal", "art/bar_tube"};
    SceneObject& blastPool = camera.addChild("BlastEffectPool");
    blastPool.addComponent<ObjectPooler>(t.blastEffect, 8);
    return main;
}

// ---- "MarimbaCanvas": the keyboard
// ----------------------------------------------------------------

void buildKeyboard(Scene& scene, Main& main, const Templates& t) {
    SceneObject& canvas = scene.createRoot("MarimbaCanvas", 0);
    // 200 units taller than the screen, the extra below it, so the view modes may lower the
    // keyboard without uncovering anything.
    canvas.rectTransform().anchoredPosition = {0.0f, -100.0f};
    canvas.rectTransform().sizeDelta = {2276.0f, 2.0f * HALF_HEIGHT + 200.0f};

    SceneObject& backdrop = stretched(canvas, "Background");
    picture(backdrop, "art/background");

    SceneObject& view = canvas.addChild("MarimbaScrollView");
    view.rectTransform().anchorMin = {0.0f, 0.0f};
    view.rectTransform().anchorMax = {1.0f, 0.0f};
    view.rectTransform().pivot = {0.5f, 0.0f};
    view.rectTransform().anchoredPosition = {0.0f, 200.0f + TOOLBAR_HEIGHT};
    view.rectTransform().sizeDelta = {0.0f, 2.0f * HALF_HEIGHT - TOOLBAR_HEIGHT};

    SceneObject& content =
        place(view, "Content", {0, 0}, {0, 0}, {0, KEYBOARD_FOOT}, {CONTENT_WIDTH, CONTENT_HEIGHT});

    // Frame pieces: 0 the front beam under the bar feet, 1 the rail under the accidentals,
    // 2 the rail that follows the line of the natural bars' feet (turned by the controller).
    SceneObject& beam = content.addChild("MarimbaBody1");
    beam.rectTransform().anchorMin = {0.0f, 0.0f};
    beam.rectTransform().anchorMax = {1.0f, 0.0f};
    beam.rectTransform().pivot = {0.5f, 0.5f};
    beam.rectTransform().anchoredPosition = {0.0f, -15.0f};
    beam.rectTransform().sizeDelta = {40.0f, 44.0f};
    picture(beam, "art/frame_rail");

    SceneObject& upper = content.addChild("MarimbaBody2");
    upper.rectTransform().anchorMin = {0.0f, 0.0f};
    upper.rectTransform().anchorMax = {1.0f, 0.0f};
    upper.rectTransform().pivot = {0.5f, 0.5f};
    upper.rectTransform().anchoredPosition = {0.0f, 880.0f};
    upper.rectTransform().sizeDelta = {40.0f, 34.0f};
    picture(upper, "art/frame_rail");

    SceneObject& slanted =
        place(content, "MarimbaBody3", {0, 0}, {0.5f, 1.0f}, {0, 118}, {34, 3500});
    picture(slanted, "art/frame_rail_v");

    for (int i = 0; i < 42; ++i) {
        std::string name = "Bar" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        addMarimbaBar(content, name);
    }

    SceneObject& markerPool = canvas.addChild("CircleMarkerPool");
    markerPool.addComponent<ObjectPooler>(t.circleMarker, 12);
    SceneObject& subRectPool = canvas.addChild("SubRectPool");
    subRectPool.addComponent<ObjectPooler>(t.subRect, 12);
    SceneObject& malletPool = canvas.addChild("MalletPool");
    malletPool.addComponent<ObjectPooler>(t.mallet, 6);

    main.marimbaScrollViewContentRectTransform = &content;
    main.marimbaBody3 = &slanted;
}

// ---- "UICanvas": toolbar and panels
// ---------------------------------------------------------------

struct Toolbar {
    Toggle* menu;
    Toggle* playMode;
    Toggle* marimbaType;
    Toggle* setting;
};

void buildDialogPanel(SceneObject& panelObject) {
    SceneObject& window = panel(panelObject, "Window", CENTER, {0, 0}, {980, 560});
    SceneObject& title = place(window, "Title", TOP, TOP, {0, -36}, {900, 70});
    label(title, "", 44, TextAlignment::MiddleCenter, ACCENT);
    SceneObject& message = placeCentered(panelObject, "Message", {0, 40}, {860, 220});
    label(message, "", 34);
    const std::array<const char*, 3> names = {"ButtonLeft", "ButtonCenter", "ButtonRight"};
    for (int i = 0; i < 3; ++i)
        textButton(panelObject, names[std::size_t(i)], "", CENTER, {-300.0f + 300.0f * i, -170},
                   {260, 90}, 32);
}

void buildToolbar(Scene& scene, Main& main, const Templates& t, Toolbar& bar) {
    SceneObject& ui = scene.createRoot("UICanvas", 10);
    ui.rectTransform().pivot = {0.5f, 0.0f};
    ui.rectTransform().anchoredPosition = {0.0f, -HALF_HEIGHT};
    ui.rectTransform().sizeDelta = {2276.0f, TOOLBAR_HEIGHT};
    ui.addComponent<tonvale::scene::Image>("art/toolbar"); // catches touches on the toolbar

    // 0: the position scroll bar with the overview strip (448 x 150 at 18 units per half-slot).
    SceneObject& scrollObject = placeCentered(ui, "PositionScrollBar", {0, 0}, {448, 150});
    scrollObject.addComponent<tonvale::scene::Image>("art/scroll_track");
    auto& scrollbar = scrollObject.addComponent<tonvale::scene::Scrollbar>();
    SceneObject& strip = stretched(scrollObject, "MiniMarimba");
    for (int i = 0; i < 42; ++i)
        addMiniMarimbaBar(strip, "MiniBar" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    SceneObject& handle = scrollObject.addChild("Handle");
    handle.rectTransform().anchorMin = {0.0f, 0.0f};
    handle.rectTransform().anchorMax = {0.2f, 1.0f};
    handle.rectTransform().sizeDelta = {0.0f, 0.0f};
    picture(handle, "art/scroll_handle", Color{1, 1, 1, 0.5f});
    scrollbar.setHandleRect(&handle);
    scrollbar.onValueChanged.connect(&main, &Main::_on_PositionScrollBar_changed);
    main.positionScrollBar = &scrollbar;
    main.positionHandleRectTransform = &handle;

    // 1..7: the left group.
    bar.menu = &iconToggle(ui, "ToggleMenu", "art/icon_menu", LEFT, {72, 8}, false);
    Button& play = iconButton(ui, "ButtonPlay", "art/icon_play", LEFT, {180, 8});
    Button& stop = iconButton(ui, "ButtonStop", "art/icon_stop", LEFT, {180, 8});
    Button& record = iconButton(ui, "ButtonRecord", "art/icon_record", LEFT, {288, 8});
    record.gameObject().child(0).getComponent<tonvale::scene::Image>()->setColor(RECORD_RED);
    bar.playMode = &iconToggle(ui, "TogglePlayMode", "art/icon_play_mode", LEFT, {396, 8}, false);
    Button& speed = textButton(ui, "ButtonSpeed", "x1", LEFT, {510, 8}, {104, 80}, 30);
    SceneObject& recording = place(ui, "TextRecording", LEFT, CENTER, {288, -58}, {200, 34});
    label(recording, "Recording", 24, TextAlignment::MiddleCenter, RECORD_RED);

    // 8..11: the right group.
    SceneObject& typeObject = place(ui, "ToggleMarimbaType", RIGHT, CENTER, {-277, 8}, {290, 90});
    SceneObject& typeLabel = place(typeObject, "Label", LEFT, LEFT, {80, 0}, {204, 80});
    label(typeLabel, "Marimba", 27, TextAlignment::MiddleLeft);
    typeObject.addComponent<tonvale::scene::Image>("art/button");
    SceneObject& typeIcon = place(typeObject, "Icon", LEFT, CENTER, {42, 0}, {56, 56});
    picture(typeIcon, "art/icon_instrument", ACCENT);
    bar.marimbaType = &typeObject.addComponent<Toggle>(false);
    bar.setting = &iconToggle(ui, "ToggleSetting", "art/icon_settings", RIGHT, {-72, 8}, false);
    SceneObject& exportText = place(ui, "TextExport", RIGHT, CENTER, {-482, -58}, {160, 34});
    label(exportText, "Export", 24, TextAlignment::MiddleCenter, TEXT_DIM);
    Button& exportButton = iconButton(ui, "ButtonExport", "art/icon_export", RIGHT, {-482, 8});

    // 12, 13: the song's name under the toolbar, and the catalogue.
    // Both at the screen's top-left, above the keyboard.
    SceneObject& songName =
        place(ui, "TextSong", {0, 1}, {0, 1}, {130, SCREEN_TOP_FROM_TOOLBAR - 14}, {900, 56});
    auto& songText = label(songName, "", 32, TextAlignment::MiddleLeft, TEXT_LIGHT);
    Button& world = iconButton(ui, "ButtonWorld", "art/icon_world", {0, 1},
                               {72, SCREEN_TOP_FROM_TOOLBAR - 42}, 72);
    (void)world; // opens the catalogue once it arrives

    // 14, 15: label mode and zoom, the controls used most while playing freely.
    Button& labelButton = iconButton(ui, "ButtonLabel", "art/icon_label", RIGHT, {-590, 8});
    labelButton.onClick.connect(&main, &Main::_on_ToggleLabel_press);
    SceneObject& zoom =
        place(ui, "ZoomControls", {1, 1}, {1, 1}, {-20, SCREEN_TOP_FROM_TOOLBAR - 6}, {180, 80});
    iconButton(zoom, "ButtonZoomOut", "art/icon_zoom_out", LEFT, {40, 0}, 72)
        .onClick.connect(&main, &Main::_on_ButtonZoomOut_pressed);
    iconButton(zoom, "ButtonZoomIn", "art/icon_zoom_in", RIGHT, {-40, 0}, 72)
        .onClick.connect(&main, &Main::_on_ButtonZoomIn_pressed);

    // 16: the instrument chooser under its toggle, over everything else of the toolbar.
    SceneObject& chooser =
        place(ui, "PanelMarimbaType", {1, 1}, {0.5f, 0}, {-277, 10}, {320, 470});
    chooser.addComponent<tonvale::scene::Image>("art/panel");
    for (int type = 0; type < 5; ++type) {
        Button& b = textButton(chooser, "ButtonMarimbaType" + std::to_string(type),
                               Marimba::GetMarimbaTypeName(type), TOP, {0, -62.0f - 86.0f * type},
                               {280, 76}, 28);
        b.onClick.connect([&main, type] { main._on_ButtonMarimbaType_pressed(type); });
    }
    openWith(*bar.marimbaType, chooser);

    main.toggleMenu = &bar.menu->gameObject();
    main.buttonPlay = &play.gameObject();
    main.buttonStop = &stop.gameObject();
    main.buttonRecord = &record.gameObject();
    main.togglePlayMode = &bar.playMode->gameObject();
    main.buttonSpeed = &speed.gameObject();
    main.textRecording = &recording;
    main.toggleMarimbaType = &typeObject;
    main.toggleSetting = bar.setting;
    main.textExport = &exportText;
    main.buttonExport = &exportButton.gameObject();
    main.textSong = &songText;
    (void)t;
}

void buildMenuPanel(SceneObject& ui, Toggle& menuToggle, const Templates& t) {
    // 17: the menu: songs, recordings and exports side by side.
    SceneObject& menu = place(ui, "PanelMenu", {0, 1}, {0, 0}, {20, 10}, {1240, 1030});
    menu.addComponent<tonvale::scene::Image>("art/panel");
    SceneObject& songsTitle = place(menu, "TitleSongs", {0, 1}, {0, 1}, {30, -20}, {540, 60});
    label(songsTitle, "Songs", 38, TextAlignment::MiddleLeft, ACCENT);
    SceneObject& songsView = place(menu, "SongView", {0, 1}, {0, 1}, {30, -90}, {540, 910});
    picture(songsView, "", Color{0, 0, 0, 0.25f});
    SceneObject& songList = place(songsView, "SongList", TOP, TOP, {0, -10}, {520, 890});
    (void)songList; // filled with the song menu's entries from t.buttonSong
    SceneObject& recordsTitle = place(menu, "TitleRecords", {0, 1}, {0, 1}, {600, -20}, {300, 60});
    label(recordsTitle, "Recordings", 34, TextAlignment::MiddleLeft, ACCENT);
    SceneObject& recordsBack =
        place(menu, "RecordsBackground", {0, 1}, {0, 1}, {600, -90}, {300, 430});
    picture(recordsBack, "", Color{0, 0, 0, 0.25f});
    // 4: more apps; 5: the recordings list.
    textButton(menu, "ButtonMoreApps", "More apps", {1, 0}, {-150, 60}, {240, 76}, 28);
    SceneObject& records = place(menu, "RecordList", {0, 1}, {0, 1}, {600, -90}, {300, 430});
    records.addComponent<RaycastTarget>();
    records.addComponent<tonvale::scene::RecyclingListView>();
    SceneObject& exportsTitle = place(menu, "TitleExports", {0, 1}, {0, 1}, {600, -540}, {300, 60});
    label(exportsTitle, "Exports", 34, TextAlignment::MiddleLeft, ACCENT);
    SceneObject& exportsBack =
        place(menu, "ExportsBackground", {0, 1}, {0, 1}, {600, -610}, {300, 300});
    picture(exportsBack, "", Color{0, 0, 0, 0.25f});
    textButton(menu, "ButtonRate", "Rate", {1, 1}, {-150, -60}, {240, 76}, 28);
    // 9: the exports list.
    SceneObject& exports = place(menu, "ExportList", {0, 1}, {0, 1}, {600, -610}, {300, 300});
    exports.addComponent<RaycastTarget>();
    exports.addComponent<tonvale::scene::RecyclingListView>();
    textButton(menu, "ButtonExitGame", "Exit", {1, 1}, {-150, -150}, {240, 76}, 28);
    Button& close = iconButton(menu, "ButtonClose", "art/icon_close", {1, 1}, {-60, -250}, 72);
    closeOnClick(close, menuToggle);
    openWith(menuToggle, menu);
    (void)t;
}

void buildPlayModePanel(SceneObject& ui, Main& main, Toggle& playModeToggle) {
    // 18: who plays what, how notes approach, speed and transposition.
    SceneObject& p = place(ui, "PanelPlayMode", {0, 1}, {0, 0}, {340, 10}, {760, 1000});
    p.addComponent<tonvale::scene::Image>("art/panel");
    SceneObject& title = place(p, "Title", TOP, TOP, {0, -20}, {700, 56});
    label(title, "Play mode", 36, TextAlignment::MiddleLeft, ACCENT);
    auto& playGroup = p.addComponent<tonvale::scene::ToggleGroup>(false);
    const std::array<const char*, 6> playModes = {"Both hands",
                                                  "Right hand, left on marimba",
                                                  "Right hand, left on piano",
                                                  "Right hand only",
                                                  "Real time",
                                                  "Automatic"};
    for (int i = 0; i < 6; ++i) {
        Toggle& tg = switchRow(p, "TogglePlayMode" + std::to_string(i + 1),
                               playModes[std::size_t(i)], {0, -86.0f - 76.0f * i}, 700, i == 1);
        tg.setGroup(&playGroup);
    }
    SceneObject& viewTitle = place(p, "TitleView", TOP, TOP, {0, -560}, {700, 50});
    label(viewTitle, "Notes", 32, TextAlignment::MiddleLeft, ACCENT);
    SceneObject& viewRows = place(p, "ViewModes", TOP, TOP, {0, -610}, {700, 240});
    auto& viewGroup = viewRows.addComponent<tonvale::scene::ToggleGroup>(false);
    const std::array<const char*, 3> viewModes = {"Circles", "Falling notes",
                                                  "Falling notes and bars"};
    for (int i = 0; i < 3; ++i) {
        Toggle& tg = switchRow(viewRows, "ToggleViewMode" + std::to_string(i + 1),
                               viewModes[std::size_t(i)], {0, -76.0f * i}, 700, i == 0);
        tg.setGroup(&viewGroup);
    }
    Button& speed2 = textButton(p, "ButtonSpeed2", "x1", {0, 0}, {110, 70}, {140, 76}, 30);
    auto& transpose = slider(p, "SliderTranspose", {0, 0}, {420, 70}, {320, 60}, 0, 0, 0, true);
    transpose.gameObject().child(2).getComponent<tonvale::scene::Text>()->setText("0");
    SceneObject& transposeTitle = place(p, "TitleTranspose", {0, 0}, CENTER, {420, 130}, {320, 40});
    label(transposeTitle, "Transpose", 26, TextAlignment::MiddleCenter, TEXT_DIM);
    openWith(playModeToggle, p);
    main.buttonSpeed2 = &speed2.gameObject();
    main.sliderTranspose = &transpose.gameObject();
}

void buildMoreAppsPanel(SceneObject& ui) {
    // 19: the promotion panel; its list container is 2 -> 0 -> 0.
    SceneObject& p = place(ui, "PanelMoreApp", TOP, {0.5f, 0}, {0, 20}, {1000, 1060});
    p.addComponent<tonvale::scene::Image>("art/panel");
    SceneObject& title = place(p, "Title", TOP, TOP, {0, -20}, {900, 60});
    label(title, "More apps", 38, TextAlignment::MiddleLeft, ACCENT);
    Button& close = iconButton(p, "ButtonClose", "art/icon_close", {1, 1}, {-60, -50}, 72);
    hideOnClick(close, p);
    SceneObject& scroll = place(p, "Scroll", TOP, TOP, {0, -100}, {940, 930});
    SceneObject& viewport = stretched(scroll, "Viewport");
    viewport.setClipsChildren(true);
    stretched(viewport, "Content");
    p.setActive(false);
}

void buildRecordConsole(SceneObject& ui, Main& main) {
    // 20: the player console with its own voice.
    SceneObject& p = place(ui, "PanelRecordConsole", TOP, {0.5f, 0}, {0, 420}, {1100, 260});
    p.addComponent<tonvale::scene::Image>("art/panel");
    p.addComponent<VoiceComponent>();
    SceneObject& title = place(p, "Title", TOP, TOP, {0, -20}, {1000, 44});
    label(title, "Player", 28, TextAlignment::MiddleLeft, ACCENT);
    SceneObject& text = place(p, "TextSrc", TOP, TOP, {0, -70}, {1000, 50});
    label(text, "", 32, TextAlignment::MiddleLeft);
    iconButton(p, "ButtonClose", "art/icon_close", {1, 1}, {-50, -40}, 64);
    const float y = 60;
    iconButton(p, "ButtonDelete", "art/icon_delete", {0, 0}, {90, y}, 88);
    iconButton(p, "ButtonShare", "art/icon_share", {0, 0}, {200, y}, 88);
    iconButton(p, "ButtonPlay", "art/icon_play", {0.5f, 0}, {-110, y}, 88);
    iconButton(p, "ButtonStop", "art/icon_stop", {0.5f, 0}, {0, y}, 88);
    iconButton(p, "ButtonPause", "art/icon_pause", {0.5f, 0}, {110, y}, 88);
    textButton(p, "ButtonDeleteCancel", "Cancel", {1, 0}, {-330, y}, {200, 76}, 28);
    textButton(p, "ButtonDeleteOk", "Delete", {1, 0}, {-110, y}, {200, 76}, 28);
    p.setActive(false);
    main.panelRecordConsole = &p;
}

void buildTrainingOverlay(SceneObject& ui, Main& main) {
    // 22: shown to new users until they ask not to see it again.
    SceneObject& overlay = screenLayer(ui, "PanelTrain", 0.55f);
    SceneObject& card = panel(overlay, "Card", CENTER, {0, 0}, {1200, 620});
    SceneObject& title = place(card, "Title", TOP, TOP, {0, -40}, {1100, 70});
    label(title, "Welcome to Tonvale", 48, TextAlignment::MiddleCenter, ACCENT);
    SceneObject& text = placeCentered(card, "Text", {0, 40}, {1080, 300});
    label(text,
          "Touch a bar to strike it, or slide a finger across the bars.\n"
          "Touch a marimba or xylophone bar three times quickly for a roll.\n"
          "Drag the small keyboard at the top to move along the instrument.",
          32);
    Button& gotIt = textButton(card, "ButtonOk", "Got it", {0.5f, 0}, {-200, 80}, {340, 90}, 32);
    hideOnClick(gotIt, overlay);
    Button& never = textButton(card, "ButtonDontShowTrain", "Don't show again", {0.5f, 0},
                               {200, 80}, {340, 90}, 30);
    never.onClick.connect(&main, &Main::_on_ButtonDontShowTrain_pressed);
    hideOnClick(never, overlay);
    main.panelTrain = &overlay;
}

void buildUiPanels(Scene& scene, Main& main, const Templates& t, const Toolbar& bar) {
    SceneObject& ui = scene.find("UICanvas");
    buildMenuPanel(ui, *bar.menu, t);
    buildPlayModePanel(ui, main, *bar.playMode);
    buildMoreAppsPanel(ui);
    buildRecordConsole(ui, main);
    // 21: the generic dialog over a dimmed screen.
    SceneObject& dialog = screenLayer(ui, "PanelGeneral", 0.5f);
    buildDialogPanel(dialog);
    dialog.setActive(false);
    main.panelGeneral = &dialog;
    buildTrainingOverlay(ui, main);
}

// ---- "SettingCanvas"
// ----------------------------------------------------------------------------------

void buildReverbPanel(SceneObject& parent) {
    SceneObject& p = panel(parent, "PanelReverb", CENTER, {0, 0}, {1500, 1180});
    SceneObject& title = place(p, "Title", {0, 1}, {0, 1}, {40, -30}, {600, 60});
    label(title, "Reverb", 40, TextAlignment::MiddleLeft, ACCENT);
    Button& close = iconButton(p, "ButtonClose", "art/icon_close", {1, 1}, {-60, -60}, 72);
    hideOnClick(close, p);
    switchRow(p, "ToggleEnable", "Reverb on", {-380, -110}, 620, false);
    SceneObject& presetObject = place(p, "DropdownPreset", TOP, TOP, {330, -110}, {520, 76});
    presetObject.addComponent<tonvale::scene::Image>("art/input_field");
    SceneObject& caption = place(presetObject, "Label", LEFT, LEFT, {24, 0}, {460, 60});
    label(caption, "", 30, TextAlignment::MiddleLeft);
    auto& dropdown = presetObject.addComponent<tonvale::scene::Dropdown>();
    dropdown.setCaptionText(&caption);
    const std::array<const char*, 14> names = {
        "Dry Level",    "Room",           "Room HF",           "Room LF",
        "Decay Time",   "Decay HF Ratio", "Reflections Level", "Reflections Delay",
        "Reverb Level", "Reverb Delay",   "HF Reference",      "LF Reference",
        "Diffusion",    "Density"};
    const std::array<float, 14> lo = {-10000, -10000, -10000, -10000, 0.1f, 0.1f, -10000,
                                      0,      -10000, 0,      1000,   20,   0,    0};
    const std::array<float, 14> hi = {0,    0,    0,    0,     20,   2,   1000,
                                      0.3f, 2000, 0.1f, 20000, 1000, 100, 100};
    const std::array<bool, 14> whole = {true,  true, true,  true, false, false, true,
                                        false, true, false, true, true,  false, false};
    SceneObject& rows = place(p, "Settings", TOP, TOP, {0, -200}, {1400, 960});
    for (int i = 0; i < 14; ++i) {
        const float x = i < 7 ? -350.0f : 350.0f;
        const float y = -60.0f - 130.0f * float(i % 7);
        SceneObject& row = place(rows, "Row" + std::to_string(i), TOP, CENTER, {x, y}, {660, 120});
        label(row, names[std::size_t(i)], 28, TextAlignment::UpperLeft, TEXT_DIM);
        // The row: its own label, 0 the slider (whose 1 -> 0 is the fill), 1 the value label.
        auto& s = slider(row, "Slider", {0, 0.5f}, {230, -16}, {440, 56}, lo[std::size_t(i)],
                         hi[std::size_t(i)], lo[std::size_t(i)], whole[std::size_t(i)]);
        s.setInteractable(false);
        SceneObject& value = place(row, "Value", {1, 0.5f}, {1, 0.5f}, {0, -16}, {160, 50});
        label(value, "", 28, TextAlignment::MiddleRight);
    }
    p.setActive(false);
}

void buildSettings(Scene& scene, Main& main, Toggle& settingToggle) {
    SceneObject& canvas = scene.createRoot("SettingCanvas", 20);
    canvas.rectTransform().sizeDelta = {2276.0f, 2.0f * HALF_HEIGHT};
    SceneObject& scrim = stretched(canvas, "Scrim");
    scrim.addComponent<tonvale::scene::Image>("", SCRIM); // catches touches behind the panel
    SceneObject& window = panel(canvas, "PanelSetting", CENTER, {0, 0}, {1100, 1120});
    SceneObject& title = place(window, "Title", {0, 1}, {0, 1}, {40, -30}, {600, 60});
    label(title, "Settings", 40, TextAlignment::MiddleLeft, ACCENT);
    Button& close = iconButton(window, "ButtonClose", "art/icon_close", {1, 1}, {-60, -60}, 72);
    closeOnClick(close, settingToggle);

    auto stepRow = [&](const std::string& name, const std::string& caption, float y,
                       const std::string& lessIcon, const std::string& moreIcon,
                       void (Main::*less)(), void (Main::*more)()) {
        SceneObject& row = place(window, name, TOP, TOP, {0, y}, {1000, 90});
        SceneObject& text = place(row, "Label", LEFT, LEFT, {24, 0}, {600, 70});
        label(text, caption, 32, TextAlignment::MiddleLeft);
        iconButton(row, "ButtonLess", lessIcon, RIGHT, {-150, 0}, 80).onClick.connect(&main, less);
        iconButton(row, "ButtonMore", moreIcon, RIGHT, {-50, 0}, 80).onClick.connect(&main, more);
    };
    stepRow("RowZoom", "Bar width", -120, "art/icon_zoom_out", "art/icon_zoom_in",
            &Main::_on_ButtonZoomOut_pressed, &Main::_on_ButtonZoomIn_pressed);
    stepRow("RowDistance", "Gap between bars", -220, "art/icon_gap_narrower", "art/icon_gap_wider",
            &Main::_on_ButtonDecDistance_pressed, &Main::_on_ButtonIncDistance_pressed);
    {
        SceneObject& row = place(window, "RowLabel", TOP, TOP, {0, -320}, {1000, 90});
        SceneObject& text = place(row, "Label", LEFT, LEFT, {24, 0}, {600, 70});
        label(text, "Note names", 32, TextAlignment::MiddleLeft);
        iconButton(row, "ToggleLabel", "art/icon_label", RIGHT, {-50, 0}, 80)
            .onClick.connect(&main, &Main::_on_ToggleLabel_press);
    }
    switchRow(window, "ToggleRoll", "Rolls on quick repeats", {0, -420}, 1000, true)
        .onValueChanged.connect(&main, &Main::_on_ToggleRoll_toggled);
    switchRow(window, "ToggleMallet", "Hide the mallet", {0, -510}, 1000, false)
        .onValueChanged.connect(&main, &Main::_on_ToggleMallet_toggled);
    SceneObject& audioRows = place(window, "AudioBuffer", TOP, TOP, {0, -600}, {1000, 180});
    auto& audioGroup = audioRows.addComponent<tonvale::scene::ToggleGroup>(true);
    Toggle& latency =
        switchRow(audioRows, "ToggleAudioLatency", "Low latency audio", {0, 0}, 1000, false);
    latency.setGroup(&audioGroup);
    latency.onValueChanged.connect(&main, &Main::_on_ToggleAudioLatency_toggled);
    Toggle& performance = switchRow(audioRows, "ToggleAudioPerformance",
                                    "Smooth audio on slow devices", {0, -90}, 1000, false);
    performance.setGroup(&audioGroup);
    performance.onValueChanged.connect(&main, &Main::_on_ToggleAudioPerformance_toggled);

    buildReverbPanel(canvas);
    SceneObject& reverbPanel = *canvas.findChild("PanelReverb");
    Button& reverb =
        textButton(window, "ButtonReverb", "Reverb...", {0.5f, 0}, {0, 90}, {360, 90}, 32);
    reverb.onClick.connect([&reverbPanel] { reverbPanel.setActive(true); });
    openWith(settingToggle, canvas);
}

// ---- "WorldCanvas"
// --------------------------------------------------------------------------------------

void buildWorld(Scene& scene, Main& main, const Templates& t) {
    SceneObject& canvas = scene.createRoot("WorldCanvas", 30);
    canvas.rectTransform().sizeDelta = {2276.0f, 2.0f * HALF_HEIGHT + 200.0f};
    SceneObject& backdrop = stretched(canvas, "Background");
    backdrop.addComponent<tonvale::scene::Image>("art/background");
    SceneObject& top = place(canvas, "TopBar", {0.5f, 1}, {0.5f, 1}, {0, -100}, {2276, 140});
    top.rectTransform().anchorMin = {0, 1};
    top.rectTransform().anchorMax = {1, 1};
    top.rectTransform().sizeDelta = {0, 140};
    picture(top, "art/toolbar");
    iconButton(top, "ButtonExit", "art/icon_close", LEFT, {80, 0});
    SceneObject& title = place(top, "Title", LEFT, LEFT, {150, 0}, {500, 80});
    label(title, "Online songs", 40, TextAlignment::MiddleLeft, ACCENT);
    SceneObject& search = place(top, "InputFieldSearch", CENTER, CENTER, {0, 0}, {700, 80});
    search.addComponent<tonvale::scene::Image>("art/input_field");
    SceneObject& searchText = place(search, "Text", LEFT, LEFT, {70, 0}, {560, 70});
    label(searchText, "", 30, TextAlignment::MiddleLeft, Color{0.15f, 0.12f, 0.1f, 1});
    SceneObject& placeholder = place(search, "Placeholder", LEFT, LEFT, {70, 0}, {560, 70});
    label(placeholder, "Search songs", 30, TextAlignment::MiddleLeft, Color{0.4f, 0.38f, 0.36f, 1});
    SceneObject& searchIcon = place(search, "Icon", LEFT, CENTER, {36, 0}, {44, 44});
    picture(searchIcon, "art/icon_search", Color{0.3f, 0.28f, 0.26f, 1});
    auto& field = search.addComponent<tonvale::scene::InputField>();
    field.setTextComponent(&searchText);
    field.setPlaceholder(&placeholder);
    Button& cancel =
        iconButton(search, "ButtonSearchCancel", "art/icon_close", RIGHT, {-40, 0}, 60);
    cancel.gameObject().setActive(false);
    iconButton(top, "ButtonRefresh", "art/icon_world", RIGHT, {-80, 0});
    SceneObject& sortObject = place(top, "ButtonSort", RIGHT, CENTER, {-340, 0}, {300, 90});
    sortObject.addComponent<tonvale::scene::Image>("art/button");
    SceneObject& sortIcon = place(sortObject, "Icon", LEFT, CENTER, {40, 0}, {48, 48});
    picture(sortIcon, "art/icon_sort", TEXT_LIGHT);
    SceneObject& sortLabel = place(sortObject, "Label", LEFT, LEFT, {76, 0}, {210, 70});
    label(sortLabel, "Newest", 28, TextAlignment::MiddleLeft);
    auto& sortToggle = sortObject.addComponent<Toggle>(false);
    SceneObject& sortView = place(canvas, "SortView", {1, 1}, {1, 1}, {-190, -180}, {300, 340});
    sortView.addComponent<tonvale::scene::Image>("art/panel");
    const std::array<const char*, 4> sorts = {"Newest", "Oldest", "Name A-Z", "Name Z-A"};
    for (int i = 0; i < 4; ++i)
        textButton(sortView, "Sort" + std::to_string(i), sorts[std::size_t(i)], TOP,
                   {0, -50.0f - 80.0f * i}, {270, 70}, 28);
    openWith(sortToggle, sortView);

    SceneObject& list = place(canvas, "Scroller", {0.5f, 0}, {0.5f, 0}, {0, 220}, {1000, 1080});
    list.addComponent<RaycastTarget>();
    list.addComponent<tonvale::scene::RecyclingListView>();

    SceneObject& dialog = screenLayer(canvas, "PanelGeneral", 0.5f);
    dialog.rectTransform().sizeDelta = {0, 2.0f * HALF_HEIGHT + 200.0f};
    buildDialogPanel(dialog);
    dialog.setActive(false);
    main.worldCanvas = &canvas;
    (void)t;
}

// ---- "ExportCanvas"
// -------------------------------------------------------------------------------------

void buildExportScreen(Scene& scene, Main& main) {
    SceneObject& canvas = scene.createRoot("ExportCanvas", 50);
    canvas.rectTransform().sizeDelta = {2276.0f, 2.0f * HALF_HEIGHT};
    SceneObject& backdrop = stretched(canvas, "Backdrop");
    backdrop.addComponent<tonvale::scene::Image>("art/progress_backdrop"); // blocks every touch
    SceneObject& card = placeCentered(backdrop, "Card", {0, -20}, {1300, 760});
    picture(card, "art/panel");
    auto& progress = slider(canvas, "Progress", CENTER, {-70, -20}, {900, 60}, 0, 100, 0, true);
    progress.setInteractable(false);
    progress.gameObject().child(2).setActive(false); // the percentage needs no label
    progress.gameObject().child(3).setActive(false); // nor a handle: it is not dragged
    SceneObject& title = placeCentered(canvas, "Title", {0, 110}, {1400, 80});
    label(title, "", 48, TextAlignment::MiddleCenter, TEXT_LIGHT);
    SceneObject& detail = placeCentered(canvas, "Detail", {0, -170}, {1200, 200});
    label(detail, "", 30, TextAlignment::UpperCenter, TEXT_DIM);
    textButton(canvas, "ButtonCancel", "Cancel", CENTER, {0, -330}, {300, 90}, 32);
    // The slider's label is not part of the screen; keep the progress bar centred.
    progress.gameObject().setAnchoredPosition({0, -20});
    main.exportCanvas = &canvas;
}

} // namespace

void buildTonvaleScene(tonvale::scene::Scene& scene, const TonvaleSceneServices& services) {
    const Templates t = buildTemplates(scene);
    Main& main = buildCamera(scene, t);
    buildKeyboard(scene, main, t);
    Toolbar bar{};
    buildToolbar(scene, main, t, bar);
    buildUiPanels(scene, main, t, bar);
    buildSettings(scene, main, *bar.setting);
    buildWorld(scene, main, t);
    buildExportScreen(scene, main);
    // A window that changes size keeps the keyboard fitted to the screen.
    services.screenResized.connect([&main](Vec2) { main.fitToScreen(); });
}
