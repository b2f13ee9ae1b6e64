#pragma once
// ContentKit: small builders the scene content is made of (placed objects, pictures, labels,
// buttons, toggles, sliders, panels), so the content reads as a list of named objects.

#include "platform/scene/Button.h"
#include "platform/scene/Color.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"

#include <string>

class OrvikSimplePanelBehaviour;

namespace tonvale::content {

using scene::Color;
using scene::SceneObject;
using scene::Vec2;

// The palette of the app's chrome.
inline constexpr Color TEXT_LIGHT{0.96f, 0.94f, 0.90f, 1.0f};
inline constexpr Color TEXT_DIM{0.78f, 0.74f, 0.68f, 1.0f};
inline constexpr Color ACCENT{0.95f, 0.66f, 0.28f, 1.0f};
inline constexpr Color RECORD_RED{0.92f, 0.25f, 0.22f, 1.0f};
inline constexpr Color SCRIM{0.0f, 0.0f, 0.0f, 0.6f};
// How far a text button's caption keeps in from each of its sides (layout units).
inline constexpr float TEXT_BUTTON_INSET = 14.0f;

// A child anchored at one point of its parent, with its pivot, position and size.
SceneObject& place(SceneObject& parent, std::string name, Vec2 anchor, Vec2 pivot, Vec2 position,
                   Vec2 size);
// A child centred on its parent's centre.
SceneObject& placeCentered(SceneObject& parent, std::string name, Vec2 position, Vec2 size);
// A child stretched over the whole parent.
SceneObject& stretched(SceneObject& parent, std::string name);

// A picture that does not catch touches (decoration).
scene::Image& picture(SceneObject& o, const std::string& key, Color color = Color::white());
// A label that does not catch touches.
scene::Text& label(SceneObject& o, const std::string& text, float fontSize,
                   scene::TextAlignment alignment = scene::TextAlignment::MiddleCenter,
                   Color color = TEXT_LIGHT);

// A round icon button: the button picture catches touches; child 0 is the icon.
scene::Button& iconButton(SceneObject& parent, std::string name, const std::string& icon,
                          Vec2 anchor, Vec2 position, float size = 96.0f);
// A text button: child 0 is its label.
scene::Button& textButton(SceneObject& parent, std::string name, const std::string& text,
                          Vec2 anchor, Vec2 position, Vec2 size, float fontSize = 30.0f);
// A round icon toggle: child 0 the icon, child 1 the "on" glow (the toggle's graphic).
scene::Toggle& iconToggle(SceneObject& parent, std::string name, const std::string& icon,
                          Vec2 anchor, Vec2 position, bool isOn, float size = 96.0f);
// A settings row toggle: child 0 the caption, child 1 the switch picture, child 2 the "on" knob.
scene::Toggle& switchRow(SceneObject& parent, std::string name, const std::string& caption,
                         Vec2 position, float width, bool isOn);
// A horizontal slider: child 0 background, 1 fill area (-> 0 fill), 2 label, 3 handle area
// (-> 0 handle). The label sits right of the track.
scene::Slider& slider(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size,
                      float minValue, float maxValue, float value, bool wholeNumbers);
// A panel picture catching touches so nothing behind it is pressed.
SceneObject& panel(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size);

// The toggle opens `target` while it is on (and shows it as it is now).
void openWith(scene::Toggle& toggle, SceneObject& target);
// The button switches the toggle off, closing what it opens.
void closeOnClick(scene::Button& button, scene::Toggle& toggle);
void hideOnClick(scene::Button& button, SceneObject& target);
// A dimming layer `height` high standing on the parent's bottom edge, catching every touch.
SceneObject& screenLayer(SceneObject& parent, std::string name, float alpha, float height);
// The generic dialog inside `panelObject`: 0 window (-> 0 title), 1 message, 2, 3, 4 the left,
// centre and right buttons (each -> 0 its label), answered by the returned behaviour.
OrvikSimplePanelBehaviour& dialogPanel(SceneObject& panelObject);

} // namespace tonvale::content
