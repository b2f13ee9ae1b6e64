#pragma once
// Scene: the retained 2D scene. It holds named root objects in draw order, takes pointer, key
// and text input, runs the frame (input, start, update, component ticks, routines, deferred
// destruction), hit-tests and builds the draw list the renderer turns into pixels.
//
// Frame order of update():
//   1. queued input events, in arrival order (pointer enter/exit, widget presses and drags)
//   2. start() of behaviours that are active and have not started
//   3. update() of active and enabled behaviours, in tree order
//   4. tick(dt) of built-in components that animate themselves
//   5. routines whose wait is over
//   6. deferred destruction of objects and components
// Each step walks a snapshot of the tree, so a step may add, move, hide or destroy objects:
// new objects join on the next frame, hidden ones are skipped, destroyed ones stay valid
// until step 6. An idle frame allocates nothing.
//
// Pointer routing: a press hits the top-most active object (later root over earlier, later
// sibling over earlier, child over parent) that carries an enabled raycast-target Graphic,
// inside the clipping of its ancestors. The pressed object and its ancestors get
// onPointerEnter; sliding onto another object exits the behaviours of the old chain not shared
// with the new one and enters those of the new chain not shared with the old; a release exits
// the whole chain. Each pointer id is tracked on its own. The nearest component in the pressed
// chain with handlesPress() takes the press; the nearest with handlesDrag() takes the drag,
// which (when it is another component) starts after the pointer moved DRAG_THRESHOLD units
// and cancels the press.

#include "platform/scene/Clock.h"
#include "platform/scene/DrawList.h"
#include "platform/scene/Geometry.h"
#include "platform/scene/PointerEvent.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Signal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tonvale::scene {

class Behaviour;
class Camera;
class InputField;
class RoutineScheduler;

class Scene {
  public:
    // Movement (layout units) after which a press becomes a drag of another component.
    static constexpr float DRAG_THRESHOLD = 10.0f;

    // The clock must outlive the scene.
    explicit Scene(Clock& clock);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // ---- objects ----
    // A new active root, drawn after the roots of lower or equal sort order.
    SceneObject& createRoot(std::string name, int sortOrder = 0);
    // The first root with this name, or null.
    SceneObject* findRoot(std::string_view name) const;
    // "Root/child/#3/name": the first element names a root, later ones children by name or
    // "#N" by index. find() throws SceneError naming the path and the failing element.
    SceneObject& find(std::string_view path) const;
    SceneObject* tryFind(std::string_view path) const;
    // Roots in draw order.
    int rootCount() const { return static_cast<int>(roots_.size()); }
    SceneObject& root(int index) const;
    // Number of live objects (destroyed ones count until they are freed).
    std::size_t objectCount() const { return objectCount_; }

    // ---- frame ----
    void update();
    Clock& clock() const { return clock_; }
    float deltaTime() const { return clock_.deltaTime(); }
    double time() const { return clock_.timeSinceStart(); }
    // Number of update() calls so far.
    std::uint64_t frameCount() const { return frame_; }
    // True while update() runs.
    bool inFrame() const { return inFrame_; }
    // True while the scene destroys itself (components skip their clean-up callbacks).
    bool tearingDown() const { return tearingDown_; }

    // ---- input (queued until the next update(), or processInput()) ----
    void pointerDown(int pointerId, Vec2 world);
    void pointerMove(int pointerId, Vec2 world);
    void pointerUp(int pointerId, Vec2 world);
    // A key going down. Key names: "Return", "Escape", "Backspace", "Delete", "Tab", "Left",
    // "Right", "Up", "Down", "Home", "End", "PageUp", "F11", single letters ... `repeat` marks
    // the presses a window's auto-repeat sends while the key stays down.
    void key(std::string name, bool repeat = false);
    // A key coming up.
    void keyUp(std::string name);
    // Typed UTF-8 text.
    void textInput(std::string utf8);
    // Applies the queued input now (tests; update() does it first thing).
    void processInput();
    // Key presses (repeats included) not taken by a focused input field.
    Signal<const std::string&> onKey;
    // What a key held down plays by: (name, true) when it goes down, not for its repeats, and
    // not while an input field has focus; (name, false) when it comes up, focus or not, so that
    // nothing stays held.
    Signal<const std::string&, bool> onKeyState;
    // The object hit now by a pressed pointer, or null.
    SceneObject* hoveredObject(int pointerId) const;
    bool isPointerDown(int pointerId) const;
    // The focused input field, or null.
    InputField* focusedInput() const { return focused_; }
    void setFocus(InputField* field);

    // ---- hit testing and drawing ----
    // The top-most raycast target at a world point, or null.
    SceneObject* hitTest(Vec2 world) const;
    // Fills `out` (cleared first, capacity kept) with the scene's draw items in draw order.
    void buildDrawList(DrawList& out) const;
    // True when the scene would draw differently from the last buildDrawList(): an object
    // moved, resized, turned, shown, hidden or recoloured, a picture or text changed, an
    // animation, particle or routine moved something. The app draws only then (and on resizes
    // and input, which reach the scene as such changes). Costs one walk of the tree.
    bool needsRedraw() const;

    // The camera the backend renders through: the first active Camera found among the roots.
    Camera* mainCamera() const;

    // ---- internal (used by SceneObject, Behaviour and widgets) ----
    RoutineScheduler& routines() const { return *routines_; }
    std::uint64_t nextObjectId() { return ++lastId_; }
    void scheduleDestroy(SceneObject& o);
    void scheduleRemove(Component& c);
    void objectCreated() { ++objectCount_; }
    void objectFreeing(SceneObject& o);
    void objectFreed(SceneObject& o);
    // Re-sorts the roots by sort order (stable).
    void rootsChanged();
    std::vector<std::unique_ptr<SceneObject>>& rootList() { return roots_; }
    void componentGone(Component& c);

  private:
    struct InputEvent;
    struct PointerState;
    void applyEvent(const InputEvent& e);
    void handleDown(int id, Vec2 p);
    void handleMove(int id, Vec2 p);
    void handleUp(int id, Vec2 p);
    void collect();
    void collectFrom(SceneObject& o);
    void freeDestroyed();
    PointerState* pointer(int id);

    Clock& clock_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::vector<InputEvent> queue_;
    std::vector<InputEvent> applying_;
    std::vector<PointerState> pointers_;
    std::vector<Behaviour*> behaviours_; // per-frame snapshot
    std::vector<Component*> tickers_;    // per-frame snapshot
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> removeQueue_;
    std::vector<SceneObject*> chainA_, chainB_;
    InputField* focused_ = nullptr;
    std::uint64_t frame_ = 0;
    std::uint64_t lastId_ = 0;
    std::size_t objectCount_ = 0;
    bool inFrame_ = false;
    bool tearingDown_ = false;
    // Change tracking: the hash of the last list handed out, and a list to compare against it
    // (kept so that asking every frame allocates nothing).
    mutable DrawList probe_;
    mutable std::uint64_t drawnHash_ = 0;
    mutable bool drawn_ = false;
};

} // namespace tonvale::scene
