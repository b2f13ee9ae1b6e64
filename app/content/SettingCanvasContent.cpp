/*
 * Builds one canvas holding a scrim, a settings window and a reverb panel, and connects their
 * controls to handlers. The window's rows call Main directly, while the reverb controls go to
 * behaviours attached to the panel and its rows. The window is opened and closed through the
 * toggle passed in; the reverb panel is shown by a button in the window and hides itself. Order
 * matters in the reverb part: the rows exist before the panel's behaviour receives them, and the
 * panel is hidden before that behaviour is added.
 */
#include "content/SceneRoots.h"

#include "content/ContentKit.h"
#include "content/NarrowScreenFitter.h"
#include "content/ScreenLayout.h"
#include "platform/scene/Dropdown.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ToggleGroup.h"
#include "recording/PanelReverbBehaviour.h"
#include "recording/ReverbSettingScrollbarBehaviour.h"
#include "shell/Main.h"

#include <array>
#include <string>

// "SettingCanvas": the settings panel (zoom, gap, labels, roll, mallet, audio buffer) and the
// reverb panel.

namespace tonvale::content {

using tonvale::scene::Button;
using tonvale::scene::Scene;
using tonvale::scene::TextAlignment;
using tonvale::scene::Toggle;

namespace {

// The reverb panel: the on/off switch, the preset drop-down and the 14 parameter rows, with a
// veil over the drop-down and the rows that keeps them out of reach while the reverb is off.
void buildReverbPanel(SceneObject& parent, SceneObject& listenerObject) {
    SceneObject& p = panel(parent, "PanelReverb", CENTER, {0, 0}, {1500, 1180});
    SceneObject& title = place(p, "Title", {0, 1}, {0, 1}, {40, -30}, {600, 60});
    label(title, "Reverb", 40, TextAlignment::MiddleLeft, ACCENT);
    Button& close = iconButton(p, "ButtonClose", "art/icon_close", {1, 1}, {-60, -60}, 72);
    hideOnClick(close, p);
    Toggle& enable = switchRow(p, "ToggleEnable", "Reverb on", {-380, -110}, 620, false);
    SceneObject& presetObject = place(p, "DropdownPreset", TOP, TOP, {330, -110}, {520, 76});
    presetObject.addComponent<tonvale::scene::Image>("art/input_field");
    SceneObject& caption = place(presetObject, "Label", LEFT, LEFT, {24, 0}, {460, 60});
    label(caption, "", 30, TextAlignment::MiddleLeft);
    auto& dropdown = presetObject.addComponent<tonvale::scene::Dropdown>();
    dropdown.setCaptionText(&caption);
    SceneObject& rows = place(p, "Settings", TOP, TOP, {0, -200}, {1400, 960});
    // Filled by row index below, so entry i always belongs to ROWS[i]; the braces start every
    // entry as null.
    std::array<ReverbSettingScrollbarBehaviour*, PanelReverbBehaviour::ROW_COUNT> rowBehaviours{};
    for (int i = 0; i < PanelReverbBehaviour::ROW_COUNT; ++i) {
        const PanelReverbBehaviour::Row& r = PanelReverbBehaviour::ROWS[std::size_t(i)];
        // Two columns of seven, with y at the row's centre. Row 9 gets x = 350 and y = -60 - 130 *
        // 2 = -320. Rows are 120 high, so 10 units stay free between them. A row 14 would land on
        // row 7, so more rows need a new layout here.
        const float x = i < 7 ? -350.0f : 350.0f;
        const float y = -60.0f - 130.0f * float(i % 7);
        SceneObject& row = place(rows, "Row" + std::to_string(i), TOP, CENTER, {x, y}, {660, 120});
        label(row, std::string(r.label), 28, TextAlignment::UpperLeft, TEXT_DIM);
        // The row: its own label, 0 the slider (whose 1 -> 0 is the fill), 1 the value label.
        // Locked until the reverb is first turned on and the rows are set up.
        auto& s = slider(row, "Slider", {0, 0.5f}, {230, -16}, {440, 56}, r.min, r.max, r.min,
                         r.wholeNumbers);
        s.setInteractable(false);
        SceneObject& value = place(row, "Value", {1, 0.5f}, {1, 0.5f}, {0, -16}, {160, 50});
        label(value, "", 28, TextAlignment::MiddleRight);
        // The behaviour sits on the row rather than on the slider, so the slider's changes have to
        // be connected to it by hand.
        auto& behaviour = row.addComponent<ReverbSettingScrollbarBehaviour>();
        s.onValueChanged.connect(&behaviour, &ReverbSettingScrollbarBehaviour::_on_changed);
        rowBehaviours[std::size_t(i)] = &behaviour;
    }
    // The veil itself has no picture; only its two patches do, which leaves the title, the close
    // button and the on/off switch uncovered.
    SceneObject& veil = stretched(p, "Veil");
    // Sets the starting state from the switch, which is built off, so the veil begins shown. The
    // connection below handles later changes only.
    veil.setActive(!enable.isOn());
    place(veil, "OverPreset", TOP, TOP, {330, -100}, {560, 100})
        .addComponent<tonvale::scene::Image>("", Color{0.0f, 0.0f, 0.0f, 0.45f});
    // Reaches 10 units past the rows' area on each side: 1420 x 980 over 1400 x 960, starting 10
    // higher. Moving or resizing "Settings" means changing this too.
    place(veil, "OverSettings", TOP, TOP, {0, -190}, {1420, 980})
        .addComponent<tonvale::scene::Image>("", Color{0.0f, 0.0f, 0.0f, 0.45f});
    // The capture refers to the scene object, not to a local, so it outlives this function but
    // needs the veil to exist as long as the switch can fire.
    enable.onValueChanged.connect([&veil](bool on) { veil.setActive(!on); });
    p.setActive(false);

    // Added while the panel is hidden, so that its first showing builds the preset list.
    auto& behaviour = p.addComponent<PanelReverbBehaviour>();
    behaviour.audioListenerObject = &listenerObject;
    behaviour.reverbPresetDropdow = &dropdown;
    behaviour.reverbSettings = rowBehaviours;
    // Second listener on the same switch: the veil's own connection above only changes what is
    // covered, this one tells the behaviour.
    enable.onValueChanged.connect(&behaviour, &PanelReverbBehaviour::_on_ToggleEnable_toggled);
    dropdown.onValueChanged.connect(&behaviour, &PanelReverbBehaviour::_on_Preset_changed);
}

} // namespace

void buildSettingCanvas(Scene& scene, Main& main, Toggle& settingToggle) {
    SceneObject& canvas = scene.createRoot("SettingCanvas", 20);
    canvas.rectTransform().sizeDelta = {SCENE_CANVAS_WIDTH, 2.0f * HALF_HEIGHT};
    // The wider of its two panels (the reverb's, 1500) with 40 units on each side: narrower
    // screens see the canvas scaled down.
    canvas.addComponent<NarrowScreenFitter>(1580.0f, 0.0f);
    SceneObject& scrim = stretched(canvas, "Scrim");
    scrim.addComponent<tonvale::scene::Image>("", SCRIM); // catches touches behind the panel
    SceneObject& window = panel(canvas, "PanelSetting", CENTER, {0, 0}, {1100, 1120});
    SceneObject& title = place(window, "Title", {0, 1}, {0, 1}, {40, -30}, {600, 60});
    label(title, "Settings", 40, TextAlignment::MiddleLeft, ACCENT);
    Button& close = iconButton(window, "ButtonClose", "art/icon_close", {1, 1}, {-60, -60}, 72);
    // Goes through the toggle that opens the canvas, unlike the reverb panel's close button, which
    // is given only its own panel.
    closeOnClick(close, settingToggle);

    // Builds a caption with a less and a more button, each bound to the Main method passed in. y
    // is measured from the window's top; rows are 90 high, so steps of 100 leave a gap of 10.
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
        // Written out because stepRow makes two buttons and this row has one, placed where the
        // others have their right-hand button.
        SceneObject& row = place(window, "RowLabel", TOP, TOP, {0, -320}, {1000, 90});
        SceneObject& text = place(row, "Label", LEFT, LEFT, {24, 0}, {600, 70});
        label(text, "Note names", 32, TextAlignment::MiddleLeft);
        iconButton(row, "ToggleLabel", "art/icon_label", RIGHT, {-50, 0}, 80)
            .onClick.connect(&main, &Main::_on_ToggleLabel_press);
    }
    // The start value is given while the switch is built, before the handler is connected, so Main
    // is not called for it here.
    switchRow(window, "ToggleRoll", "Rolls on quick repeats", {0, -420}, 1000, true)
        .onValueChanged.connect(&main, &Main::_on_ToggleRoll_toggled);
    switchRow(window, "ToggleMallet", "Hide the mallet", {0, -510}, 1000, false)
        .onValueChanged.connect(&main, &Main::_on_ToggleMallet_toggled);
    // Two rows of 90, at 0 and -90, fill the 180 height, so the block runs from -600 to -780,
    // where the next row begins.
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
    // Files the player opens himself; the controller sets it from the stored setting.
    Toggle& fit =
        switchRow(window, "ToggleFitToKeyboard", "Fit to keyboard", {0, -780}, 1000, true);
    fit.onValueChanged.connect(&main, &Main::_on_ToggleFitToKeyboard_toggled);
    main.toggleFitToKeyboard = &fit;

    // The panel becomes a sibling of the window under the canvas. Main's own object is handed over
    // as the audio listener object.
    buildReverbPanel(canvas, main.gameObject());
    // Must follow the call above and use the same name the panel was created with, because the
    // result is dereferenced at once.
    SceneObject& reverbPanel = *canvas.findChild("PanelReverb");
    Button& reverb =
        textButton(window, "ButtonReverb", "Reverb...", {0.5f, 0}, {0, 90}, {360, 90}, 32);
    reverb.onClick.connect([&reverbPanel] { reverbPanel.setActive(true); });
    openWith(settingToggle, canvas);
}

} // namespace tonvale::content
