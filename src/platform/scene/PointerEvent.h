#pragma once
// PointerEvent: one pointer (a finger, or the mouse while a button is down) as the scene
// delivers it to behaviours and widgets.

#include "platform/scene/Geometry.h"

namespace tonvale::scene {

class SceneObject;

struct PointerEvent {
    int pointerId = 0;                  // the finger's id, stable from press to release
    Vec2 position;                      // world position now (layout units)
    Vec2 delta;                         // world movement since the previous event of this pointer
    Vec2 pressPosition;                 // world position at the press
    SceneObject* target = nullptr;      // object hit now (may be null)
    SceneObject* pressTarget = nullptr; // object hit at the press (may be null)
};

} // namespace tonvale::scene
