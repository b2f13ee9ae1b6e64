/*
 * Builds the app's controls out of scene objects: small helpers add a child, set its rectangle or
 * attach a picture or label, and the larger builders combine them and return the part that callers
 * wire up. Touches reach a control through its own image, since picture() and label() opt out of
 * them. The header describes children by index, so the order in which they are added matters. The
 * wiring helpers then tie buttons and toggles to the objects they show or hide.
 */
#include "content/ContentKit.h"

#include "shell/OrvikSimplePanelBehaviour.h"

#include <array>

namespace tonvale::content {

SceneObject& place(SceneObject& parent, std::string name, Vec2 anchor, Vec2 pivot, Vec2 position,
                   Vec2 size) {
    SceneObject& o = parent.addChild(std::move(name));
    auto& rt = o.rectTransform();
    // Both anchors sit on one point, so sizeDelta is the size itself and position is the offset of
    // the pivot from that point.
    rt.setAnchors(anchor);
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return o;
}

SceneObject& placeCentered(SceneObject& parent, std::string name, Vec2 position, Vec2 size) {
    return place(parent, std::move(name), {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

// Callers may adjust single fields of the result afterwards: textButton() insets it through
// sizeDelta.x, slider() narrows its anchors to a strip.
SceneObject& stretched(SceneObject& parent, std::string name) {
    SceneObject& o = parent.addChild(std::move(name));
    o.rectTransform().stretch();
    return o;
}

scene::Image& picture(SceneObject& o, const std::string& key, Color color) {
    auto& image = o.addComponent<scene::Image>(key, color);
    // Lets touches through to what lies behind, such as the image of the control it decorates.
    image.setRaycastTarget(false);
    return image;
}

scene::Text& label(SceneObject& o, const std::string& text, float fontSize,
                   scene::TextAlignment alignment, Color color) {
    auto& t = o.addComponent<scene::Text>(text, fontSize, alignment);
    t.setColor(color);
    t.setRaycastTarget(false);
    return t;
}

scene::Button& iconButton(SceneObject& parent, std::string name, const std::string& icon,
                          Vec2 anchor, Vec2 position, float size) {
    SceneObject& o = place(parent, std::move(name), anchor, {0.5f, 0.5f}, position, {size, size});
    o.addComponent<scene::Image>("art/button_round");
    // At the default size of 96 the icon is 53.76 across, which leaves a rim of about 21 on each
    // side.
    SceneObject& glyph = placeCentered(o, "Icon", {0, 0}, {size * 0.56f, size * 0.56f});
    picture(glyph, icon, TEXT_LIGHT);
    return o.addComponent<scene::Button>();
}

scene::Button& textButton(SceneObject& parent, std::string name, const std::string& text,
                          Vec2 anchor, Vec2 position, Vec2 size, float fontSize) {
    SceneObject& o = place(parent, std::move(name), anchor, {0.5f, 0.5f}, position, size);
    o.addComponent<scene::Image>("art/button");
    // Stretched, so it follows the button's size: a button 260 wide gives its caption 260 - 28 =
    // 232.
    SceneObject& caption = stretched(o, "Text");
    // Clear of the picture's rounded ends: a caption as wide as the button wraps rather than
    // running into its edges.
    caption.rectTransform().sizeDelta.x = -2.0f * TEXT_BUTTON_INSET;
    label(caption, text, fontSize);
    return o.addComponent<scene::Button>();
}

scene::Toggle& iconToggle(SceneObject& parent, std::string name, const std::string& icon,
                          Vec2 anchor, Vec2 position, bool isOn, float size) {
    SceneObject& o = place(parent, std::move(name), anchor, {0.5f, 0.5f}, position, {size, size});
    o.addComponent<scene::Image>("art/button_round");
    SceneObject& glyph = placeCentered(o, "Icon", {0, 0}, {size * 0.56f, size * 0.56f});
    picture(glyph, icon, TEXT_LIGHT);
    // Covers the whole button but is translucent, so the icon stays visible while the toggle is
    // on.
    SceneObject& on = stretched(o, "On");
    picture(on, "art/button_round", ACCENT.withAlpha(0.35f));
    auto& toggle = o.addComponent<scene::Toggle>(isOn);
    toggle.setGraphic(&on);
    return toggle;
}

scene::Toggle& switchRow(SceneObject& parent, std::string name, const std::string& caption,
                         Vec2 position, float width, bool isOn) {
    // Anchor and pivot are both at the top centre, so position.y places the row's top edge below
    // the parent's top, and rows stack with ever lower values.
    SceneObject& o =
        place(parent, std::move(name), {0.5f, 1.0f}, {0.5f, 1.0f}, position, {width, 80});
    o.addComponent<scene::Image>("art/button", Color{1, 1, 1, 0.0f}); // catches the whole row
    // The caption stops short of the switch: in a row 800 wide it spans 24 to 624, and the switch
    // 656 to 776.
    SceneObject& text = place(o, "Label", {0, 0.5f}, {0, 0.5f}, {24, 0}, {width - 200, 70});
    label(text, caption, 30, scene::TextAlignment::MiddleLeft);
    SceneObject& track = place(o, "Switch", {1, 0.5f}, {1, 0.5f}, {-24, 0}, {120, 64});
    picture(track, "art/toggle_off");
    // A child of the switch and not of the row, so it covers exactly the "off" picture when it
    // shows.
    SceneObject& knob = stretched(track, "On");
    picture(knob, "art/toggle_on");
    auto& toggle = o.addComponent<scene::Toggle>(isOn);
    toggle.setGraphic(&knob);
    return toggle;
}

scene::Slider& slider(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size,
                      float minValue, float maxValue, float value, bool wholeNumbers) {
    SceneObject& o = place(parent, std::move(name), anchor, {0.5f, 0.5f}, position, size);
    o.addComponent<scene::Image>("art/slider_track", Color{1, 1, 1, 0.0f}); // the touch area
    SceneObject& background = place(o, "Background", {0, 0.5f}, {0, 0.5f}, {0, 0}, {size.x, 22});
    // place() set a fixed width; spreading the anchors from side to side with no extra width makes
    // the strip follow the control instead, at a constant height of 22.
    background.rectTransform().anchorMax = {1, 0.5f};
    background.rectTransform().sizeDelta = {0, 22};
    picture(background, "art/slider_track");
    // The same strip as the background, so that the fill lies exactly over the track.
    SceneObject& fillArea = stretched(o, "Fill Area");
    fillArea.rectTransform().anchorMin = {0, 0.5f};
    fillArea.rectTransform().anchorMax = {1, 0.5f};
    fillArea.rectTransform().sizeDelta = {0, 22};
    SceneObject& fill = stretched(fillArea, "Fill");
    picture(fill, "art/slider_fill", ACCENT);
    // Its left edge is tied to the control's right edge, so it lies outside `size`: the layout
    // must keep 24 + 120 = 144 units free there.
    SceneObject& text = place(o, "Label", {1, 0.5f}, {0, 0.5f}, {24, 0}, {120, 50});
    label(text, "", 28, scene::TextAlignment::MiddleLeft);
    SceneObject& handleArea = stretched(o, "Handle Slide Area");
    SceneObject& handle = place(handleArea, "Handle", {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {48, 48});
    // Anchored along the full height of the left edge, so {48, 0} means 48 wide and as tall as the
    // control. This replaces the square that place() made.
    handle.rectTransform().anchorMin = {0, 0};
    handle.rectTransform().anchorMax = {0, 1};
    handle.rectTransform().sizeDelta = {48, 0};
    picture(handle, "art/slider_handle");
    auto& s = o.addComponent<scene::Slider>(minValue, maxValue, value, wholeNumbers);
    s.setFillRect(&fill);
    s.setHandleRect(&handle);
    return s;
}

SceneObject& panel(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
    SceneObject& o = place(parent, std::move(name), anchor, {0.5f, 0.5f}, position, size);
    o.addComponent<scene::Image>("art/panel"); // catches touches: nothing behind is pressed
    return o;
}

// ---- wiring and shared panels ----

void openWith(scene::Toggle& toggle, SceneObject& target) {
    // Brings the target in line at once, as the handler below runs only on later changes. The
    // handler holds a reference, so the target must live as long as the toggle can fire.
    target.setActive(toggle.isOn());
    toggle.onValueChanged.connect([&target](bool on) { target.setActive(on); });
}

// Goes through the toggle rather than hiding the target itself, so the toggle's state and what
// openWith() tied to it stay in step.
void closeOnClick(scene::Button& button, scene::Toggle& toggle) {
    button.onClick.connect([&toggle] { toggle.setIsOn(false); });
}

// Changes no toggle: for a target opened through openWith(), closeOnClick() is the one that also
// switches the toggle off.
void hideOnClick(scene::Button& button, SceneObject& target) {
    button.onClick.connect([&target] { target.setActive(false); });
}

SceneObject& screenLayer(SceneObject& parent, std::string name, float alpha, float height) {
    SceneObject& o = parent.addChild(std::move(name));
    auto& rt = o.rectTransform();
    // The anchors span the bottom edge only, so the width follows the parent while sizeDelta.y is
    // the whole height, and the pivot at the bottom makes the layer grow upwards.
    rt.anchorMin = {0.0f, 0.0f};
    rt.anchorMax = {1.0f, 0.0f};
    rt.pivot = {0.5f, 0.0f};
    rt.anchoredPosition = {0.0f, 0.0f};
    rt.sizeDelta = {0.0f, height};
    o.addComponent<scene::Image>("", Color{0.0f, 0.0f, 0.0f, alpha});
    return o;
}

// Title, message and captions start empty. The message and the buttons are children of
// panelObject, not of the window, and are added after it.
OrvikSimplePanelBehaviour& dialogPanel(SceneObject& panelObject) {
    SceneObject& window = panel(panelObject, "Window", {0.5f, 0.5f}, {0, 0}, {980, 560});
    // Measured from the centre, the title spans 174 to 244 in height, the message -70 to 150 and
    // the buttons -215 to -125, so none overlap within the window's 280 either way.
    SceneObject& title = place(window, "Title", {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -36}, {900, 70});
    label(title, "", 44, scene::TextAlignment::MiddleCenter, ACCENT);
    SceneObject& message = placeCentered(panelObject, "Message", {0, 40}, {860, 220});
    label(message, "", 34);
    // Added before the buttons, because each of them connects to this object.
    auto& behaviour = panelObject.addComponent<OrvikSimplePanelBehaviour>();
    using Handler = void (OrvikSimplePanelBehaviour::*)();
    const std::array<const char*, 3> names = {"ButtonLeft", "ButtonCenter", "ButtonRight"};
    const std::array<Handler, 3> handlers = {&OrvikSimplePanelBehaviour::_on_ButtonLeft_pressed,
                                             &OrvikSimplePanelBehaviour::_on_ButtonCenter_pressed,
                                             &OrvikSimplePanelBehaviour::_on_ButtonRight_pressed};
    // The centres fall at -300, 0 and 300; with a width of 260 that leaves gaps of 40. Names and
    // handlers are paired by index, so both arrays must keep the same order.
    for (int i = 0; i < 3; ++i)
        textButton(panelObject, names[std::size_t(i)], "", {0.5f, 0.5f},
                   {-300.0f + 300.0f * i, -170}, {260, 90}, 32)
            .onClick.connect(&behaviour, handlers[std::size_t(i)]);
    return behaviour;
}

} // namespace tonvale::content
