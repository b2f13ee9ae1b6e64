/*
 * Translates SDL events into pointer, key and text calls on a scene, and returns window-level
 * requests in the Result for the caller to act on. The mouse and each finger have their own
 * pointer number, and their last world position is remembered. releaseAll uses those positions to
 * end pointers that are still down when the window loses focus or is hidden.
 */
#include "platform/desktop/SdlInput.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Scene.h"

#include <SDL.h>

#include <algorithm>

namespace tonvale::desktop {

// Matches on touch device and finger id together. A new finger takes the lowest free number: with
// FIRST_FINGER and FIRST_FINGER + 2 in use, it gets FIRST_FINGER + 1. Without allocate, an unknown
// finger gives end().
std::vector<SdlInput::Finger>::iterator SdlInput::findFinger(std::int64_t touchId,
                                                             std::int64_t fingerId, bool allocate) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) {
        return f.touchId == touchId && f.fingerId == fingerId;
    });
    if (it != fingers_.end() || !allocate)
        return it;
    int pointer = FIRST_FINGER;
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [&](const Finger& f) { return f.pointer == pointer; }))
        ++pointer;
    fingers_.push_back({touchId, fingerId, pointer, {}});
    return std::prev(fingers_.end());
}

SdlInput::Result SdlInput::handle(const SDL_Event& event, scene::Scene& scene,
                                  const scene::Camera* camera, scene::Vec2 windowSize) {
    Result result;
    // Dereferences the camera, so each case checks for null before calling it.
    auto toWorld = [&](float x, float y) { return camera->screenToWorld({x, y}, windowSize); };
    switch (event.type) {
    case SDL_QUIT:
        result.quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            result.resized = true;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            result.closeRequested = true;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            event.window.event == SDL_WINDOWEVENT_HIDDEN)
            releaseAll(scene);
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Touches arrive as finger events too; their mouse copies are dropped.
        if (event.button.which == SDL_TOUCH_MOUSEID || !camera || mouseDown_)
            break;
        mouseDown_ = true;
        mouseLast_ = toWorld(float(event.button.x), float(event.button.y));
        scene.pointerDown(MOUSE_POINTER, mouseLast_);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || !camera || !mouseDown_)
            break;
        mouseLast_ = toWorld(float(event.motion.x), float(event.motion.y));
        scene.pointerMove(MOUSE_POINTER, mouseLast_);
        break;
    // The released button is masked out of the current state. With left and right held, letting go
    // of left leaves right's bit set, and the pointer stays down.
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || !mouseDown_)
            break;
        // The pointer ends with the last button let go.
        if ((SDL_GetMouseState(nullptr, nullptr) & ~SDL_BUTTON(event.button.button)) != 0)
            break;
        mouseDown_ = false;
        // Without a camera the release still goes out, at the last known position, so the scene's
        // pointer does not stay down.
        if (camera)
            mouseLast_ = toWorld(float(event.button.x), float(event.button.y));
        scene.pointerUp(MOUSE_POINTER, mouseLast_);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (!camera)
            break;
        const auto& t = event.tfinger;
        // Finger positions are fractions of the window.
        const scene::Vec2 world = toWorld(t.x * windowSize.x, t.y * windowSize.y);
        // Only a finger-down creates an entry. Motion or release from a finger already dropped by
        // releaseAll finds nothing and is ignored.
        const auto it = findFinger(t.touchId, t.fingerId, event.type == SDL_FINGERDOWN);
        if (it == fingers_.end())
            break;
        const int pointer = it->pointer;
        it->last = world;
        if (event.type == SDL_FINGERDOWN) {
            scene.pointerDown(pointer, world);
        } else if (event.type == SDL_FINGERMOTION) {
            scene.pointerMove(pointer, world);
        } else {
            scene.pointerUp(pointer, world);
            // Erasing the entry frees its pointer number for the next finger.
            fingers_.erase(it);
        }
        break;
    }
    case SDL_KEYDOWN: {
        const SDL_Keycode code = event.key.keysym.sym;
        if (code == SDLK_F11) {
            // Repeats are ignored, or holding F11 would keep switching fullscreen back and forth.
            if (!event.key.repeat)
                result.toggleFullscreen = true;
            break;
        }
        const char* name = SDL_GetKeyName(code);
        if (name && *name)
            scene.key(name, event.key.repeat != 0);
        break;
    }
    case SDL_KEYUP: {
        const SDL_Keycode code = event.key.keysym.sym;
        // F11 is withheld here too, since the scene never received its key-down.
        const char* name = code == SDLK_F11 ? nullptr : SDL_GetKeyName(code);
        if (name && *name)
            scene.keyUp(name);
        break;
    }
    case SDL_TEXTINPUT:
        scene.textInput(event.text.text);
        break;
    default:
        break;
    }
    return result;
}

// Clearing the mouse flag and the finger list means a button or finger release that arrives later
// is ignored, so the scene does not get a second pointerUp. With nothing held, the call does
// nothing.
void SdlInput::releaseAll(scene::Scene& scene) {
    if (mouseDown_) {
        mouseDown_ = false;
        scene.pointerUp(MOUSE_POINTER, mouseLast_);
    }
    for (const Finger& f : fingers_)
        scene.pointerUp(f.pointer, f.last);
    fingers_.clear();
}

} // namespace tonvale::desktop
