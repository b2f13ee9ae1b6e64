// SDL events become scene pointers, keys and text; SDL's own event queue is not needed.
#include "platform/desktop/SdlInput.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Graphic.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace tonvale;
using desktop::SdlInput;

namespace {

// A 200 x 100 window over world x -100..100, y -50..50, with a target on each half.
class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // 50 is half the view's height and 2 its aspect, so one window pixel is one world unit:
        // pixel x 40 is world -60, pixel x 160 is world 60.
        camera = &scene.createRoot("Camera").addComponent<scene::Camera>(50.0f, 2.0f);
        left = &target("Left", {-50, 0});
        right = &target("Right", {50, 0});
        // Every key is appended with a semicolon, so one string comparison checks names, order and
        // number of presses.
        scene.onKey.connect([this](const std::string& k) { keys += k + ";"; });
    }
    scene::SceneObject& target(const char* name, scene::Vec2 at) {
        scene::SceneObject& o = scene.createRoot(name);
        o.setAnchoredPosition(at);
        o.setSize({100, 100});
        o.addComponent<scene::TouchArea>();
        return o;
    }
    // Runs the scene's input step right after the event, so that the checks following a send see
    // its effect. The flags returned belong to this event alone.
    SdlInput::Result send(SDL_Event e) {
        auto result = input.handle(e, scene, camera, window);
        scene.processInput();
        return result;
    }
    // SDL_Event is a union, and motion and button events lay out their fields differently, so the
    // position must go into the member that fits the type. The parameter which tells a real mouse
    // (0 here) from the copies SDL makes of touches.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.which = which;
        }
        return e;
    }
    // All fingers share touch device 1 and differ by id alone. Positions are fractions, unlike the
    // mouse's pixels: x 0.2 of the 200 wide window is pixel 40, on the left target.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x; // fractions of the window
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event keyDown(SDL_Keycode code, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        return e;
    }

    scene::ManualClock clock;
    // Members are built in the order they are declared, so the clock must stay above the scene
    // that is constructed from it.
    scene::Scene scene{clock};
    scene::Camera* camera = nullptr;
    scene::SceneObject* left = nullptr;
    scene::SceneObject* right = nullptr;
    SdlInput input;
    scene::Vec2 window{200, 100};
    std::string keys;
};

} // namespace

TEST_F(SdlInputTest, TheMouseIsAPointerOnlyWhileAButtonIsDown) {
    send(mouse(SDL_MOUSEMOTION, 40, 50));
    EXPECT_FALSE(scene.isPointerDown(SdlInput::MOUSE_POINTER)) << "hovering is no touch";

    send(mouse(SDL_MOUSEBUTTONDOWN, 40, 50));
    EXPECT_EQ(scene.hoveredObject(SdlInput::MOUSE_POINTER), left);
    send(mouse(SDL_MOUSEMOTION, 160, 50));
    EXPECT_EQ(scene.hoveredObject(SdlInput::MOUSE_POINTER), right)
        << "window pixels map through the camera";
    send(mouse(SDL_MOUSEBUTTONUP, 160, 50));
    EXPECT_FALSE(scene.isPointerDown(SdlInput::MOUSE_POINTER));

    // Mouse copies of touches are dropped: the finger events carry the touch.
    send(mouse(SDL_MOUSEBUTTONDOWN, 40, 50, SDL_TOUCH_MOUSEID));
    EXPECT_FALSE(scene.isPointerDown(SdlInput::MOUSE_POINTER));
}

TEST_F(SdlInputTest, EachFingerIsItsOwnPointerAndIdsAreReused) {
    // SDL's finger ids are arbitrary numbers; the scene gets small pointer ids, handed out from
    // FIRST_FINGER upwards. Here 7001 becomes the first and 7002 the second.
    send(finger(SDL_FINGERDOWN, 7001, 0.2f, 0.5f));
    send(finger(SDL_FINGERDOWN, 7002, 0.8f, 0.5f));
    const int first = SdlInput::FIRST_FINGER, second = SdlInput::FIRST_FINGER + 1;
    EXPECT_EQ(scene.hoveredObject(first), left);
    EXPECT_EQ(scene.hoveredObject(second), right);

    // The first finger slides over to the right; the second stays.
    send(finger(SDL_FINGERMOTION, 7001, 0.7f, 0.5f));
    // 0.7 of 200 is pixel 140, world x 40, so both fingers are now on the right target without
    // disturbing each other.
    EXPECT_EQ(scene.hoveredObject(first), right);
    EXPECT_EQ(scene.hoveredObject(second), right);

    send(finger(SDL_FINGERUP, 7001, 0.7f, 0.5f));
    EXPECT_FALSE(scene.isPointerDown(first));
    EXPECT_TRUE(scene.isPointerDown(second));
    send(finger(SDL_FINGERMOTION, 7001, 0.1f, 0.5f)); // a lifted finger moves nothing
    EXPECT_FALSE(scene.isPointerDown(first));

    // 7002 is still down and keeps the second id, so the lowest free one is the id that 7001 gave
    // up.
    send(finger(SDL_FINGERDOWN, 7003, 0.1f, 0.5f));
    EXPECT_EQ(scene.hoveredObject(first), left) << "a new finger takes the free id";

    // Losing focus lifts every finger.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // Two fingers are down at this point, 7003 and 7002, and no finger-up event will be sent for
    // either: the focus event must release both by itself.
    send(focus);
    EXPECT_FALSE(scene.isPointerDown(first));
    EXPECT_FALSE(scene.isPointerDown(second));
}

TEST_F(SdlInputTest, KeysTextFullscreenResizeAndQuit) {
    EXPECT_TRUE(send(keyDown(SDLK_F11)).toggleFullscreen);
    EXPECT_FALSE(send(keyDown(SDLK_F11, true)).toggleFullscreen) << "a held key toggles once";
    send(keyDown(SDLK_RETURN));
    send(keyDown(SDLK_ESCAPE));
    EXPECT_EQ(keys, "Return;Escape;") << "F11 belongs to the window, not the scene";

    // A held key: presses with its auto-repeats for text editing, one down and one up for
    // what plays while it is held.
    std::string held;
    scene.onKeyState.connect(
        [&](const std::string& k, bool down) { held += k + (down ? "+;" : "-;"); });
    // Return and Escape from above are still in the string. The string held starts empty because
    // its handler was connected after those presses.
    keys.clear();
    send(keyDown(SDLK_a));
    send(keyDown(SDLK_a, true));
    send(keyDown(SDLK_a, true));
    // Built by hand, since the keyDown helper makes presses only.
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_a;
    send(up);
    // One press and two repeats give three onKey calls, and the release adds none; onKeyState
    // skips the repeats and reports just the two changes.
    EXPECT_EQ(keys, "A;A;A;");
    EXPECT_EQ(held, "A+;A-;");

    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    EXPECT_TRUE(send(resized).resized);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(send(quit).quit);
    // Quitting and asking to close are separate flags, and neither event may set the other's.
    EXPECT_FALSE(send(quit).closeRequested);
    // The window's close button only asks: the app decides whether to end.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_TRUE(send(close).closeRequested);
    EXPECT_FALSE(send(close).quit);
}
