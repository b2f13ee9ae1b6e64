/*
 * Builds the canvas at the bottom of the screen in two passes: first the toolbar's own controls,
 * then the panels that open above it. Controls report to Main, to the player console or to the
 * transposition behaviour through signals, and Main in return receives pointers to the objects it
 * has to update. The order in which children are created is part of the contract, because other
 * code reaches some of them by index. The panels need the toolbar's toggles, so the toolbar has to
 * exist first, and the component that fits everything to narrow screens is added after all of
 * them. The passage canvas has to be built earlier, since it is looked up here by name to be
 * scaled along with the row.
 */
#include "content/SceneRoots.h"

#include "content/ContentKit.h"
#include "content/KeyboardContent.h"
#include "content/ScreenLayout.h"
#include "content/ToolbarFitter.h"
#include "keyboard/Marimba.h"
#include "keyboard/RaycastTarget.h"
#include "keyboard/VoiceComponent.h"
#include "online/PanelMoreApp.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Scrollbar.h"
#include "platform/scene/ToggleGroup.h"
#include "recording/ExportList.h"
#include "recording/OrvikMusicConsolePanelBehaviour.h"
#include "recording/RecordList.h"
#include "shell/Main.h"
#include "shell/SongList.h"
#include "song/SliderTranspose.h"

#include <array>
#include <string>

// "UICanvas": the toolbar along the bottom of the screen (the position scroll bar with the
// overview strip, the transport and the instrument chooser) and the panels that open from it.

namespace tonvale::content {

using tonvale::scene::Button;
using tonvale::scene::Scene;
using tonvale::scene::TextAlignment;
using tonvale::scene::Toggle;

namespace {

// Carries the toggles from the toolbar pass to the panel pass. The pointers do not own anything;
// the objects belong to the scene.
struct Toolbar {
    Toggle* menu;
    Toggle* playMode;
    Toggle* marimbaType;
    Toggle* setting;
};

// Creates children 0 to 16 of the canvas, in the order the numbered comments give. A control added
// in between shifts the later ones, including the menu panel that is fetched as child 17, so any
// insertion needs those indices updated too.
void buildToolbar(Scene& scene, Main& main, const Templates& t, Toolbar& bar) {
    SceneObject& ui = scene.createRoot("UICanvas", 10);
    // With the pivot at the bottom centre and the position at minus half the screen's height, the
    // canvas stands on the screen's bottom edge and grows upwards from there.
    ui.rectTransform().pivot = {0.5f, 0.0f};
    ui.rectTransform().anchoredPosition = {0.0f, -HALF_HEIGHT};
    // This is only the starting width. ToolbarFitter compares the canvas's width with the last one
    // it fitted on each tick and rescales the controls when it differs.
    ui.rectTransform().sizeDelta = {SCENE_CANVAS_WIDTH, TOOLBAR_HEIGHT};
    // Opaque and catching touches: the keyboard's lower ends pass under it in the falling-notes
    // views.
    ui.addComponent<tonvale::scene::Image>("art/toolbar_bottom");

    // 0: the position scroll bar with the overview strip (448 x 150 at 18 units per half-slot).
    SceneObject& scrollObject = placeCentered(ui, "PositionScrollBar", {0, 0}, {448, 150});
    scrollObject.addComponent<tonvale::scene::Image>("art/scroll_track");
    auto& scrollbar = scrollObject.addComponent<tonvale::scene::Scrollbar>();
    SceneObject& strip = stretched(scrollObject, "MiniMarimba");
    // Names are padded to two digits, so bar 7 becomes MiniBar07 and bar 12 becomes MiniBar12.
    for (int i = 0; i < 42; ++i)
        addMiniMarimbaBar(strip, "MiniBar" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    SceneObject& handle = scrollObject.addChild("Handle");
    // With a zero sizeDelta the handle takes its size from the anchors alone: as built, a fifth of
    // the track's width (0.2 x 448 = 89.6 units) and its full height.
    handle.rectTransform().anchorMin = {0.0f, 0.0f};
    handle.rectTransform().anchorMax = {0.2f, 1.0f};
    handle.rectTransform().sizeDelta = {0.0f, 0.0f};
    // Half transparent, because the handle lies over the overview strip and the small bars have to
    // stay visible through it.
    picture(handle, "art/scroll_handle", Color{1, 1, 1, 0.5f});
    scrollbar.setHandleRect(&handle);
    scrollbar.onValueChanged.connect(&main, &Main::_on_PositionScrollBar_changed);
    main.positionScrollBar = &scrollbar;
    main.positionHandleRectTransform = &handle;

    // 1..7: the left group.
    bar.menu = &iconToggle(ui, "ToggleMenu", "art/icon_menu", LEFT, {72, 8}, false);
    // Play and stop share one position on purpose. Main receives both objects further down and can
    // show one in place of the other, so moving one means moving both.
    Button& play = iconButton(ui, "ButtonPlay", "art/icon_play", LEFT, {180, 8});
    Button& stop = iconButton(ui, "ButtonStop", "art/icon_stop", LEFT, {180, 8});
    Button& record = iconButton(ui, "ButtonRecord", "art/icon_record", LEFT, {288, 8});
    // Relies on an icon button keeping its picture in child 0. The result of getComponent is used
    // without a null check, so that child must carry an Image.
    record.gameObject().child(0).getComponent<tonvale::scene::Image>()->setColor(RECORD_RED);
    bar.playMode = &iconToggle(ui, "TogglePlayMode", "art/icon_play_mode", LEFT, {396, 8}, false);
    // Centred at 510 and 104 wide, this button reaches 562 units from the left edge, the farthest
    // of its group. ToolbarFitter derives the row's width from such edges: 562 + 8 gap + 224 half
    // scroll bar + 20 shift = 814 for the left side, doubled to 1628. Moving or widening the
    // button therefore changes when the whole toolbar starts to shrink.
    Button& speed = textButton(ui, "ButtonSpeed", "x1", LEFT, {510, 8}, {104, 80}, 30);
    speed.onClick.connect(&main, &Main::_on_ButtonSpeed_pressed);
    play.onClick.connect(&main, &Main::_on_ButtonPlay_pressed);
    stop.onClick.connect(&main, &Main::_on_ButtonStop_pressed);
    record.onClick.connect(&main, &Main::_on_ButtonRecord_pressed);
    SceneObject& recording = place(ui, "TextRecording", LEFT, CENTER, {288, -58}, {200, 34});
    label(recording, "Recording", 24, TextAlignment::MiddleCenter, RECORD_RED);

    // 8..11: the right group.
    SceneObject& typeObject = place(ui, "ToggleMarimbaType", RIGHT, CENTER, {-277, 8}, {290, 90});
    // The label starts at 80, clear of the icon, which is centred at 42 and 56 wide and so ends at
    // 70. It ends at 284, just inside the 290 wide button.
    SceneObject& typeLabel = place(typeObject, "Label", LEFT, LEFT, {80, 0}, {204, 80});
    label(typeLabel, "Marimba", 27, TextAlignment::MiddleLeft);
    typeObject.addComponent<tonvale::scene::Image>("art/button");
    SceneObject& typeIcon = place(typeObject, "Icon", LEFT, CENTER, {42, 0}, {56, 56});
    picture(typeIcon, "art/icon_instrument", ACCENT);
    bar.marimbaType = &typeObject.addComponent<Toggle>(false);
    bar.setting = &iconToggle(ui, "ToggleSetting", "art/icon_settings", RIGHT, {-72, 8}, false);
    // Shares the x of the export button below (-482), so the caption stays centred under it. The
    // recording caption pairs with its button at 288 in the same way.
    SceneObject& exportText = place(ui, "TextExport", RIGHT, CENTER, {-482, -58}, {160, 34});
    label(exportText, "Export", 24, TextAlignment::MiddleCenter, TEXT_DIM);
    Button& exportButton = iconButton(ui, "ButtonExport", "art/icon_export", RIGHT, {-482, 8});
    exportButton.onClick.connect(&main, &Main::_on_ButtonExport_pressed);

    // 12, 13: the song's name under the toolbar, and the catalogue.
    // Both at the screen's top-left, above the keyboard.
    SceneObject& songName =
        place(ui, "TextSong", {0, 1}, {0, 1}, {130, SCREEN_TOP_FROM_TOOLBAR - 14}, {900, 56});
    auto& songText = label(songName, "", 32, TextAlignment::MiddleLeft, TEXT_LIGHT);
    // Centred 42 units below the screen's top and 72 high, the button keeps 6 units clear of that
    // edge. Its offset is large enough for ToolbarFitter to treat it as hung from the top of the
    // screen, so it shrinks towards that edge and not towards the toolbar.
    Button& world = iconButton(ui, "ButtonWorld", "art/icon_world", {0, 1},
                               {72, SCREEN_TOP_FROM_TOOLBAR - 42}, 72);
    world.onClick.connect(&main, &Main::_on_ButtonWorld_pressed);

    // 14, 15: label mode and zoom, the controls used most while playing freely.
    Button& labelButton = iconButton(ui, "ButtonLabel", "art/icon_label", RIGHT, {-590, 8});
    labelButton.onClick.connect(&main, &Main::_on_ToggleLabel_press);
    SceneObject& zoom =
        place(ui, "ZoomControls", {1, 1}, {1, 1}, {-20, SCREEN_TOP_FROM_TOOLBAR - 6}, {180, 80});
    // Both zoom buttons sit in one container, so they take a single child index and are scaled as
    // a pair.
    iconButton(zoom, "ButtonZoomOut", "art/icon_zoom_out", LEFT, {40, 0}, 72)
        .onClick.connect(&main, &Main::_on_ButtonZoomOut_pressed);
    iconButton(zoom, "ButtonZoomIn", "art/icon_zoom_in", RIGHT, {-40, 0}, 72)
        .onClick.connect(&main, &Main::_on_ButtonZoomIn_pressed);

    // 16: the instrument chooser under its toggle, over everything else of the toolbar.
    SceneObject& chooser = place(ui, "PanelMarimbaType", {1, 1}, {0.5f, 0}, {-277, 10}, {320, 470});
    // Anchored to the toolbar's top right corner with its pivot at the bottom, the panel stands 10
    // units above the toolbar and extends upwards. Its x of -277 matches the toggle's.
    chooser.addComponent<tonvale::scene::Image>("art/panel");
    // A step of 86 with buttons 76 high leaves 10 units between them: type 0 sits at -62 and type
    // 4 at -406. A further type would need a taller panel than 470.
    for (int type = 0; type < 5; ++type) {
        Button& b = textButton(chooser, "ButtonMarimbaType" + std::to_string(type),
                               Marimba::GetMarimbaTypeName(type), TOP, {0, -62.0f - 86.0f * type},
                               {280, 76}, 28);
        // The type is captured by value, so each button keeps its own number after the loop ends.
        // Main is captured by reference and must outlive the button.
        b.onClick.connect([&main, type] { main._on_ButtonMarimbaType_pressed(type); });
    }
    openWith(*bar.marimbaType, chooser);

    // Main keeps plain pointers into the scene. Most are to the objects, but the settings toggle
    // and the song text are passed as components.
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

// Has to be the first panel built after the toolbar, so that it becomes child 17. Within the menu
// the order counts as well: the list backgrounds are created before their lists and so lie beneath
// them.
void buildMenuPanel(SceneObject& ui, Main& main, Toggle& menuToggle, const Templates& t) {
    // 17: the menu: songs, recordings and exports side by side.
    SceneObject& menu = place(ui, "PanelMenu", {0, 1}, {0, 0}, {20, 10}, {1240, 1030});
    menu.addComponent<tonvale::scene::Image>("art/panel");
    SceneObject& songsTitle = place(menu, "TitleSongs", {0, 1}, {0, 1}, {30, -20}, {540, 60});
    label(songsTitle, "Songs", 38, TextAlignment::MiddleLeft, ACCENT);
    // The view ends at 90 + 910 = 1000, leaving 30 units of the 1030 high panel. The list inside
    // is inset by 10 on each side, which gives the 520 width of the song button template.
    SceneObject& songsView = place(menu, "SongView", {0, 1}, {0, 1}, {30, -90}, {540, 910});
    picture(songsView, "", Color{0, 0, 0, 0.25f});
    SceneObject& songList = place(songsView, "SongList", TOP, TOP, {0, -10}, {520, 890});
    songList.addComponent<SongList>().buttonSongTemplate = t.buttonSong;
    SceneObject& recordsTitle = place(menu, "TitleRecords", {0, 1}, {0, 1}, {600, -20}, {300, 60});
    label(recordsTitle, "Recordings", 34, TextAlignment::MiddleLeft, ACCENT);
    // Has the same position and size as the recordings list created below, which gets no picture
    // of its own here. Change both together.
    SceneObject& recordsBack =
        place(menu, "RecordsBackground", {0, 1}, {0, 1}, {600, -90}, {300, 430});
    picture(recordsBack, "", Color{0, 0, 0, 0.25f});
    // 4: more apps; 5: the recordings list.
    textButton(menu, "ButtonMoreApps", "More apps", {1, 0}, {-150, 60}, {240, 76}, 28);
    SceneObject& records = place(menu, "RecordList", {0, 1}, {0, 1}, {600, -90}, {300, 430});
    records.addComponent<RaycastTarget>();
    records.addComponent<tonvale::scene::RecyclingListView>();
    records.addComponent<RecordList>().buttonRecordTemplate = t.buttonRecord;
    SceneObject& exportsTitle = place(menu, "TitleExports", {0, 1}, {0, 1}, {600, -540}, {300, 60});
    label(exportsTitle, "Exports", 34, TextAlignment::MiddleLeft, ACCENT);
    SceneObject& exportsBack =
        place(menu, "ExportsBackground", {0, 1}, {0, 1}, {600, -610}, {300, 300});
    picture(exportsBack, "", Color{0, 0, 0, 0.25f});
    textButton(menu, "ButtonRate", "Rate", {1, 1}, {-150, -60}, {240, 76}, 28)
        .onClick.connect(&main, &Main::_on_ButtonRate_pressed);
    // 9: the exports list.
    SceneObject& exports = place(menu, "ExportList", {0, 1}, {0, 1}, {600, -610}, {300, 300});
    exports.addComponent<RaycastTarget>();
    exports.addComponent<tonvale::scene::RecyclingListView>();
    // Exports use the same row template as recordings, so a change to that template shows in both
    // lists.
    exports.addComponent<ExportList>().buttonRecordTemplate = t.buttonRecord;
    textButton(menu, "ButtonExitGame", "Exit", {1, 1}, {-150, -150}, {240, 76}, 28)
        .onClick.connect(&main, &Main::_on_ButtonExitGame_pressed);
    // Closing goes through the toggle and not the panel, so that the toggle's state and the menu's
    // visibility stay in step.
    Button& close = iconButton(menu, "ButtonClose", "art/icon_close", {1, 1}, {-60, -250}, 72);
    closeOnClick(close, menuToggle);
    openWith(menuToggle, menu);
}

void buildPlayModePanel(SceneObject& ui, Main& main, Toggle& playModeToggle) {
    // 18: who plays what, how notes approach, speed and transposition.
    SceneObject& p = place(ui, "PanelPlayMode", {0, 1}, {0, 0}, {340, 10}, {760, 1000});
    p.addComponent<tonvale::scene::Image>("art/panel");
    SceneObject& title = place(p, "Title", TOP, TOP, {0, -20}, {700, 56});
    label(title, "Play mode", 36, TextAlignment::MiddleLeft, ACCENT);
    auto& playGroup = p.addComponent<tonvale::scene::ToggleGroup>(false);
    // This array and the handler array below are matched by index. For i = 1 the row is named
    // TogglePlayMode2, reads "Right hand, left on marimba" and calls _on_TogglePlayMode2_toggled;
    // reordering one array alone would make a row select a different mode from the one it names.
    const std::array<const char*, 6> playModes = {"Both hands",
                                                  "Right hand, left on marimba",
                                                  "Right hand, left on piano",
                                                  "Right hand only",
                                                  "Real time",
                                                  "Automatic"};
    using ToggleHandler = void (Main::*)(bool);
    const std::array<ToggleHandler, 6> playHandlers = {
        &Main::_on_TogglePlayMode1_toggled, &Main::_on_TogglePlayMode2_toggled,
        &Main::_on_TogglePlayMode3_toggled, &Main::_on_TogglePlayMode4_toggled,
        &Main::_on_TogglePlayMode5_toggled, &Main::_on_TogglePlayMode6_toggled};
    for (int i = 0; i < 6; ++i) {
        // The second row starts switched on.
        Toggle& tg = switchRow(p, "TogglePlayMode" + std::to_string(i + 1),
                               playModes[std::size_t(i)], {0, -86.0f - 76.0f * i}, 700, i == 1);
        tg.setGroup(&playGroup);
        // Connected last, so that neither the row's starting state nor its joining the group is
        // reported to Main while it is being built.
        tg.onValueChanged.connect(&main, playHandlers[std::size_t(i)]);
    }
    SceneObject& viewTitle = place(p, "TitleView", TOP, TOP, {0, -560}, {700, 50});
    label(viewTitle, "Notes", 32, TextAlignment::MiddleLeft, ACCENT);
    // The view rows have their own parent and their own group, so choosing a view leaves the play
    // mode alone. Their offsets count from this container's top: 0, -76 and -152, or -610, -686
    // and -762 in the panel.
    SceneObject& viewRows = place(p, "ViewModes", TOP, TOP, {0, -610}, {700, 240});
    auto& viewGroup = viewRows.addComponent<tonvale::scene::ToggleGroup>(false);
    const std::array<const char*, 3> viewModes = {"Circles", "Falling notes",
                                                  "Falling notes and bars"};
    const std::array<ToggleHandler, 3> viewHandlers = {&Main::_on_ToggleViewMode1_toggled,
                                                       &Main::_on_ToggleViewMode2_toggled,
                                                       &Main::_on_ToggleViewMode3_toggled};
    for (int i = 0; i < 3; ++i) {
        Toggle& tg = switchRow(viewRows, "ToggleViewMode" + std::to_string(i + 1),
                               viewModes[std::size_t(i)], {0, -76.0f * i}, 700, i == 0);
        tg.setGroup(&viewGroup);
        tg.onValueChanged.connect(&main, viewHandlers[std::size_t(i)]);
    }
    // A second speed button with the same handler as the toolbar's. Both start at "x1" and both
    // are handed to Main, so their captions can be kept alike.
    Button& speed2 = textButton(p, "ButtonSpeed2", "x1", {0, 0}, {110, 70}, {140, 76}, 30);
    speed2.onClick.connect(&main, &Main::_on_ButtonSpeed_pressed);
    // The slider is built with zero for each of its numbers; no transposition range is chosen
    // here.
    auto& transpose = slider(p, "SliderTranspose", {0, 0}, {420, 70}, {320, 60}, 0, 0, 0, true);
    // 2: the label showing the shift in semitones.
    transpose.gameObject().child(2).getComponent<tonvale::scene::Text>()->setText("0");
    // Slider changes go to this behaviour on the slider's own object. Main receives the object but
    // is not connected to the signal.
    auto& transposeBehaviour = transpose.gameObject().addComponent<SliderTranspose>();
    transpose.onValueChanged.connect(&transposeBehaviour, &SliderTranspose::_on_Slider_changed);
    SceneObject& transposeTitle = place(p, "TitleTranspose", {0, 0}, CENTER, {420, 130}, {320, 40});
    label(transposeTitle, "Transpose", 26, TextAlignment::MiddleCenter, TEXT_DIM);
    openWith(playModeToggle, p);
    main.buttonSpeed2 = &speed2.gameObject();
    main.sliderTranspose = &transpose.gameObject();
}

// Returns the panel because the button that opens it lives in the menu, which is wired up by the
// caller.
SceneObject& buildMoreAppsPanel(SceneObject& ui, const Templates& t) {
    // 19: the promotion panel; its list container is 2 -> 0 -> 0.
    SceneObject& p = place(ui, "PanelMoreApp", TOP, {0.5f, 0}, {0, 20}, {1000, 1060});
    p.addComponent<tonvale::scene::Image>("art/panel");
    SceneObject& title = place(p, "Title", TOP, TOP, {0, -20}, {900, 60});
    label(title, "More apps", 38, TextAlignment::MiddleLeft, ACCENT);
    Button& close = iconButton(p, "ButtonClose", "art/icon_close", {1, 1}, {-60, -50}, 72);
    // No toggle opens this panel, so its close button can hide it directly.
    hideOnClick(close, p);
    // Must stay the third child, after the title and the close button, for the list container to
    // be found at 2 -> 0 -> 0. It is 940 wide for entries of 900, leaving 20 units on each side.
    SceneObject& scroll = place(p, "Scroll", TOP, TOP, {0, -100}, {940, 930});
    SceneObject& viewport = stretched(scroll, "Viewport");
    // Entries that reach beyond the viewport are cut off at its edge and do not draw over the
    // title.
    viewport.setClipsChildren(true);
    stretched(viewport, "Content");
    p.setActive(false);
    // Added hidden, so that the first showing (not the building) fetches the list.
    p.addComponent<PanelMoreApp>().entryTemplate = t.otherAppInfo;
    return p;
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
    // Added before the buttons, since each of them connects to it. Main is not involved in the
    // console's buttons; it only gets the panel at the end.
    auto& console = p.addComponent<OrvikMusicConsolePanelBehaviour>();
    using Console = OrvikMusicConsolePanelBehaviour;
    iconButton(p, "ButtonClose", "art/icon_close", {1, 1}, {-50, -40}, 64)
        .onClick.connect(&console, &Console::hide);
    // The common height of the row of buttons above the panel's bottom edge. The 88 unit icons
    // span 16 to 104, below the source text, whose lower edge is at 260 - 120 = 140.
    const float y = 60;
    iconButton(p, "ButtonDelete", "art/icon_delete", {0, 0}, {90, y}, 88)
        .onClick.connect(&console, &Console::_on_ButtonDelete_pressed);
    iconButton(p, "ButtonShare", "art/icon_share", {0, 0}, {200, y}, 88)
        .onClick.connect(&console, &Console::_on_ButtonShare_pressed);
    iconButton(p, "ButtonPlay", "art/icon_play", {0.5f, 0}, {-110, y}, 88)
        .onClick.connect(&console, &Console::_on_ButtonPlay_pressed);
    iconButton(p, "ButtonStop", "art/icon_stop", {0.5f, 0}, {0, y}, 88)
        .onClick.connect(&console, &Console::_on_ButtonStop_pressed);
    iconButton(p, "ButtonPause", "art/icon_pause", {0.5f, 0}, {110, y}, 88)
        .onClick.connect(&console, &Console::_on_ButtonPause_pressed);
    textButton(p, "ButtonDeleteCancel", "Cancel", {1, 0}, {-330, y}, {200, 76}, 28)
        .onClick.connect(&console, &Console::_on_ButtonDeleteCancel_pressed);
    textButton(p, "ButtonDeleteOk", "Delete", {1, 0}, {-110, y}, {200, 76}, 28)
        .onClick.connect(&console, &Console::_on_ButtonDeleteOk_pressed);
    // Hidden after its components are added, the reverse of the more apps panel, where the
    // component must not start work during the build.
    p.setActive(false);
    main.panelRecordConsole = &p;
}

void buildTrainingOverlay(SceneObject& ui, Main& main) {
    // 22: shown to new users until they ask not to see it again.
    SceneObject& overlay = screenLayer(ui, "PanelTrain", 0.55f, 2.0f * HALF_HEIGHT);
    // Wide enough that each sentence keeps to one line at every window size (the longest
    // needs about 1110 units at this size).
    SceneObject& card = panel(overlay, "Card", CENTER, {0, 0}, {1400, 620});
    SceneObject& title = place(card, "Title", TOP, TOP, {0, -40}, {1300, 70});
    label(title, "Welcome to Tonvale", 48, TextAlignment::MiddleCenter, ACCENT);
    SceneObject& text = placeCentered(card, "Text", {0, 40}, {1300, 300});
    label(text,
          "Touch a bar to strike it, or slide a finger across the bars.\n"
          "Touch a marimba or xylophone bar three times quickly for a roll.\n"
          "Drag the small keyboard at the bottom to move along the instrument.",
          32);
    Button& gotIt = textButton(card, "ButtonOk", "Got it", {0.5f, 0}, {-200, 80}, {340, 90}, 32);
    // Only hides the layer; Main is not told, so this choice by itself records nothing.
    hideOnClick(gotIt, overlay);
    Button& never = textButton(card, "ButtonDontShowTrain", "Don't show again", {0.5f, 0},
                               {200, 80}, {340, 90}, 30);
    // This button has two effects, telling Main and hiding the layer, and needs both connections.
    never.onClick.connect(&main, &Main::_on_ButtonDontShowTrain_pressed);
    hideOnClick(never, overlay);
    // Main gets the whole layer and not just the card, so switching it off also removes the
    // dimming.
    main.panelTrain = &overlay;
}

// The order of the calls fixes child indices 17 to 22 and the stacking: the dialog and the welcome
// come last among the panels and so lie over the others.
void buildUiPanels(Scene& scene, Main& main, const Templates& t, const Toolbar& bar) {
    // Found by name, so the toolbar must have been built before this runs.
    SceneObject& ui = scene.find("UICanvas");
    buildMenuPanel(ui, main, *bar.menu, t);
    buildPlayModePanel(ui, main, *bar.playMode);
    SceneObject& moreApps = buildMoreAppsPanel(ui, t);
    // The menu's "More apps" closes the menu, which the panel would cover, and opens it.
    Toggle& menuToggle = *bar.menu;
    // Connected here and not in the menu's builder, because the panel it opens does not exist yet
    // at that point. The index holds as long as the toolbar creates exactly 17 children, 0 to 16.
    ui.child(17)
        .find("ButtonMoreApps")
        .requireComponent<Button>()
        .onClick.connect([&menuToggle, &moreApps] {
            // Switching the toggle off, rather than hiding the menu, keeps the toolbar button in
            // step with the closed panel.
            menuToggle.setIsOn(false);
            moreApps.setActive(true);
        });
    buildRecordConsole(ui, main);
    // 21: the generic dialog over a dimmed screen.
    SceneObject& dialog = screenLayer(ui, "PanelGeneral", 0.5f, 2.0f * HALF_HEIGHT);
    // Main is given the inner panel, but it is the surrounding layer that is hidden next; the
    // dialog cannot be seen until that layer is active again.
    main.panelGeneral = &dialogPanel(dialog);
    dialog.setActive(false);
    buildTrainingOverlay(ui, main);
    // Last, so that it knows every control and panel of the canvas.
    ui.addComponent<ToolbarFitter>().alongTop = ui.scene().tryFind("PassageCanvas");
}

} // namespace

// Returns the settings toggle so that the settings canvas, built later, can be opened by it.
Toggle& buildUICanvas(Scene& scene, Main& main, const Templates& t) {
    // This struct ends with the call, which is harmless to the connections: they refer to the
    // toggles in the scene, not to the struct.
    Toolbar bar{};
    buildToolbar(scene, main, t, bar);
    buildUiPanels(scene, main, t, bar);
    return *bar.setting;
}

} // namespace tonvale::content
