#pragma once
// ScreenLayout: the layout numbers the scene's root canvases share.
//
// The screen is 1280 layout units high: the keyboard, whose bars reach from the frame at -15 to
// the accidentals' tops at 1000, stands on the 152-unit toolbar along the bottom. The
// falling-notes views lower the keyboard by 200, its lower ends passing under the toolbar, which
// stays where it is with everything on it and along the screen's top.

#include "platform/scene/Geometry.h"

namespace tonvale::content {

inline constexpr float HALF_HEIGHT = 640.0f;
inline constexpr float TOOLBAR_HEIGHT = 152.0f;
// The screen's top edge seen from the toolbar's top edge.
inline constexpr float SCREEN_TOP_FROM_TOOLBAR = 2.0f * HALF_HEIGHT - TOOLBAR_HEIGHT;
// The width the canvases have in the scene, before the controller sizes them to the screen.
inline constexpr float SCENE_CANVAS_WIDTH = 2276.0f;

inline constexpr scene::Vec2 LEFT{0.0f, 0.5f};
inline constexpr scene::Vec2 RIGHT{1.0f, 0.5f};
inline constexpr scene::Vec2 CENTER{0.5f, 0.5f};
inline constexpr scene::Vec2 TOP{0.5f, 1.0f};

} // namespace tonvale::content
