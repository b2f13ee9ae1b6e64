/*
 * Owns the object tree through its roots and drives it one frame at a time. update() applies
 * queued input, collects the active components, runs their callbacks, resumes routines and finally
 * frees what was marked for destruction. Input finds its target with a hit test that walks the
 * tree in the reverse of the drawing order, and both walks place objects with the same localIn().
 * Callbacks can change the tree during a frame, so the raw pointers in the pointer state are
 * nulled when their target goes, and the handlers look that state up again after calling out.
 */
#include "platform/scene/Scene.h"

#include "platform/scene/Behaviour.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Graphic.h"
#include "platform/scene/InputField.h"
#include "platform/scene/RoutineScheduler.h"

#include <algorithm>

namespace tonvale::scene {

// The type decides which fields count: Down, Move and Up use id and position, the others use text,
// and only Key reads repeat.
struct Scene::InputEvent {
    enum class Type { Down, Move, Up, Key, KeyUp, Text };
    Type type;
    int id = 0;
    Vec2 position;
    std::string text;
    bool repeat = false;
};

// One pressed pointer, present from its press to its release. hovered follows the pointer while
// pressObject stays what the press hit. The raw pointers do not own: objectFreed() and
// componentGone() null them, so they have to be checked again after a callback.
struct Scene::PointerState {
    int id = 0;
    Vec2 position;
    Vec2 pressPosition;
    SceneObject* hovered = nullptr;
    SceneObject* pressObject = nullptr;
    Component* pressHandler = nullptr;
    Component* dragHandler = nullptr;
    bool dragging = false;
};

namespace {

// Clears `v` and keeps its capacity for the next frame.
template <class T> void reuse(std::vector<T>& v) {
    v.clear();
}

// The chain from `o` up to its root, leaf first.
void chainOf(SceneObject* o, std::vector<SceneObject*>& out) {
    out.clear();
    for (; o; o = o->parent())
        out.push_back(o);
}

bool inChain(const std::vector<SceneObject*>& chain, const SceneObject* o) {
    return std::find(chain.begin(), chain.end(), o) != chain.end();
}

template <class F> void forBehaviours(SceneObject& o, F&& f) {
    for (int i = 0; i < o.componentCount(); ++i) {
        Component& c = o.component(i);
        if (c.isBehaviour() && c.isActiveAndEnabled())
            f(static_cast<Behaviour&>(c));
    }
}

// Nearest component, from `o` up, that takes presses (or drags).
Component* nearestHandler(SceneObject* o, bool drag) {
    for (; o; o = o->parent()) {
        for (int i = 0; i < o->componentCount(); ++i) {
            Component& c = o->component(i);
            if (!c.isActiveAndEnabled())
                continue;
            if (drag ? c.handlesDrag() : c.handlesPress())
                return &c;
        }
    }
    return nullptr;
}

// Local transform of `o` within a parent rectangle (null for a root).
Affine2 localIn(const SceneObject& o, const Rect* parentRect, Rect& rectOut) {
    const RectTransform& rt = o.rectTransform();
    if (!parentRect) {
        // A root has no parent rectangle, so its own is worked out against a zero-sized parent and
        // its anchored position serves directly as the local position.
        rectOut = rt.rectIn({0, 0});
        return Affine2::trs(rt.anchoredPosition, rt.rotation, rt.localScale);
    }
    rectOut = rt.rectIn(parentRect->size());
    return Affine2::trs(rt.localPositionIn(*parentRect), rt.rotation, rt.localScale);
}

} // namespace

Scene::Scene(Clock& clock) : clock_(clock), routines_(std::make_unique<RoutineScheduler>(*this)) {
    queue_.reserve(32);
    applying_.reserve(32);
    pointers_.reserve(10);
}

Scene::~Scene() {
    // Set first so that notifications from dying objects and components return at once. Routines
    // go before the roots, because destructors of their locals may still refer to scene objects.
    tearingDown_ = true;
    routines_->clear();
    while (!roots_.empty())
        roots_.pop_back();
}

// ---- objects ----

SceneObject& Scene::createRoot(std::string name, int sortOrder) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    o->sortOrder_ = sortOrder;
    SceneObject& ref = *o;
    roots_.push_back(std::move(o));
    rootsChanged();
    ref.refreshActivity(true);
    return ref;
}

void Scene::rootsChanged() {
    // Insertion sort: stable, allocation-free, and the roots are few.
    for (std::size_t i = 1; i < roots_.size(); ++i) {
        // The strict comparison keeps equal orders in creation order. With orders 0, 5, 5 and a
        // new root of 0 at the end, it swaps past both fives and stops behind the first zero.
        // Later roots draw over earlier ones.
        for (std::size_t j = i; j > 0 && roots_[j - 1]->sortOrder_ > roots_[j]->sortOrder_; --j) {
            std::swap(roots_[j - 1], roots_[j]);
        }
    }
}

SceneObject* Scene::findRoot(std::string_view name) const {
    for (auto& r : roots_) {
        if (!r->destroyed_ && r->name_ == name)
            return r.get();
    }
    return nullptr;
}

SceneObject& Scene::find(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    SceneObject* root = findRoot(first);
    if (!root) {
        throw SceneError("no root object '" + std::string(first) + "' in path '" +
                             std::string(path) + "'",
                         std::string(path), std::string(first));
    }
    if (slash == std::string_view::npos)
        return *root;
    if (slash + 1 == path.size()) {
        throw SceneError("empty element in path '" + std::string(path) + "'", std::string(path),
                         {});
    }
    try {
        return root->find(path.substr(slash + 1));
    } catch (const SceneError& e) {
        // Name the whole path, not only the part below the root.
        std::string msg = e.what();
        std::string inner = "in path '" + std::string(path.substr(slash + 1)) + "'";
        // Depends on the wording of the inner message. The last match is taken because names
        // earlier in the text could contain the same words; with no match the message is passed on
        // unchanged.
        if (auto at = msg.rfind(inner); at != std::string::npos) {
            msg.replace(at, inner.size(), "in path '" + std::string(path) + "'");
        }
        throw SceneError(msg, std::string(path), e.element());
    }
}

SceneObject* Scene::tryFind(std::string_view path) const {
    std::size_t slash = path.find('/');
    SceneObject* root = findRoot(path.substr(0, slash));
    if (!root || slash == std::string_view::npos)
        return root;
    if (slash + 1 == path.size())
        return nullptr;
    return root->tryFind(path.substr(slash + 1));
}

SceneObject& Scene::root(int index) const {
    if (index < 0 || index >= rootCount()) {
        throw SceneError("root index " + std::to_string(index) + " out of range (" +
                         std::to_string(rootCount()) + " roots)");
    }
    return *roots_[index];
}

void Scene::scheduleDestroy(SceneObject& o) {
    destroyQueue_.push_back(&o);
}

void Scene::scheduleRemove(Component& c) {
    removeQueue_.push_back(&c);
}

void Scene::objectFreeing(SceneObject& o) {
    if (tearingDown_)
        return;
    // Destructors may have queued this object or its components after the queues were taken.
    if (!destroyQueue_.empty())
        std::erase(destroyQueue_, &o);
    if (!removeQueue_.empty()) {
        // Reads the owner through each queued component, so this has to run while the components
        // of o still exist.
        std::erase_if(removeQueue_, [&](Component* c) { return c->owner_ == &o; });
    }
}

void Scene::objectFreed(SceneObject& o) {
    if (tearingDown_)
        return;
    --objectCount_;
    for (auto& p : pointers_) {
        if (p.hovered == &o)
            p.hovered = nullptr;
        if (p.pressObject == &o)
            p.pressObject = nullptr;
    }
}

void Scene::componentGone(Component& c) {
    if (tearingDown_)
        return;
    for (auto& p : pointers_) {
        if (p.pressHandler == &c)
            p.pressHandler = nullptr;
        if (p.dragHandler == &c) {
            // The component is leaving, so later moves and the release must not reach it, and it
            // gets no onEndDrag().
            p.dragHandler = nullptr;
            p.dragging = false;
        }
    }
    // Cleared directly rather than through setFocus(), which would call focusLost() on a field
    // that is going away.
    if (focused_ == &c)
        focused_ = nullptr;
}

// ---- frame ----

void Scene::update() {
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inFrame_};
    inFrame_ = true;
    ++frame_;

    // Input comes before collect(), so objects that its callbacks create or enable are already in
    // this frame's lists. Components added later, during start() or update(), are not in the lists
    // and wait for the next frame.
    processInput();
    collect();
    for (Behaviour* b : behaviours_) {
        if (!b->started_ && b->isActiveAndEnabled()) {
            // Set before the call, so a start() that throws is not run a second time.
            b->started_ = true;
            b->start();
        }
    }
    for (Behaviour* b : behaviours_) {
        // Checked again because earlier callbacks may have disabled it. One that was disabled
        // during the start pass and enabled since has started_ false and is not updated before its
        // start().
        if (b->started_ && b->isActiveAndEnabled())
            b->update();
    }
    float dt = clock_.deltaTime();
    for (Component* c : tickers_) {
        if (c->isActiveAndEnabled())
            c->tick(dt);
    }
    routines_->resumeReady();
    freeDestroyed();
}

void Scene::collectFrom(SceneObject& o) {
    for (auto& c : o.components_) {
        if (!c->enabled_ || c->destroyed_)
            continue;
        // Parents come before their children in both lists. A behaviour goes only into
        // behaviours_, so it gets no tick() even with wantsTick_ set.
        if (c->traits_ & Component::BEHAVIOUR) {
            behaviours_.push_back(static_cast<Behaviour*>(c.get()));
        } else if (c->wantsTick_) {
            tickers_.push_back(c.get());
        }
    }
    for (auto& ch : o.children_) {
        if (ch->activeInHierarchy_)
            collectFrom(*ch);
    }
}

void Scene::collect() {
    reuse(behaviours_);
    reuse(tickers_);
    for (auto& r : roots_) {
        if (r->activeInHierarchy_)
            collectFrom(*r);
    }
}

void Scene::freeDestroyed() {
    while (!removeQueue_.empty() || !destroyQueue_.empty()) {
        while (!removeQueue_.empty()) {
            Component* c = removeQueue_.back();
            removeQueue_.pop_back();
            c->owner_->eraseComponent(*c);
        }
        if (destroyQueue_.empty())
            break;
        // An object whose ancestor also goes is freed with that ancestor.
        std::erase_if(destroyQueue_, [](SceneObject* o) {
            for (SceneObject* p = o->parent_; p; p = p->parent_) {
                if (p->destroyed_)
                    return true;
            }
            return false;
        });
        while (!destroyQueue_.empty()) {
            SceneObject* o = destroyQueue_.back();
            destroyQueue_.pop_back();
            auto& list = o->parent_ ? o->parent_->children_ : roots_;
            auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == o; });
            if (it == list.end())
                continue;
            // Moved out and unlinked before it is destroyed, so destructors that look at the list
            // find neither a null entry nor the dying object.
            std::unique_ptr<SceneObject> gone = std::move(*it);
            list.erase(it);
            gone.reset(); // destructors may queue more; the outer loop takes them
        }
    }
}

// ---- input ----

void Scene::pointerDown(int id, Vec2 world) {
    queue_.push_back({InputEvent::Type::Down, id, world, {}});
}
void Scene::pointerMove(int id, Vec2 world) {
    queue_.push_back({InputEvent::Type::Move, id, world, {}});
}
void Scene::pointerUp(int id, Vec2 world) {
    queue_.push_back({InputEvent::Type::Up, id, world, {}});
}
void Scene::key(std::string name, bool repeat) {
    queue_.push_back({InputEvent::Type::Key, 0, {}, std::move(name), repeat});
}
void Scene::keyUp(std::string name) {
    queue_.push_back({InputEvent::Type::KeyUp, 0, {}, std::move(name)});
}
void Scene::textInput(std::string utf8) {
    queue_.push_back({InputEvent::Type::Text, 0, {}, std::move(utf8)});
}

void Scene::processInput() {
    while (!queue_.empty()) {
        // Callbacks may push events while applying_ is being walked, so those go to the other
        // vector. The outer loop then applies them in the same frame.
        std::swap(queue_, applying_);
        for (auto& e : applying_)
            applyEvent(e);
        reuse(applying_);
    }
}

void Scene::applyEvent(const InputEvent& e) {
    switch (e.type) {
    case InputEvent::Type::Down:
        handleDown(e.id, e.position);
        break;
    case InputEvent::Type::Move:
        handleMove(e.id, e.position);
        break;
    case InputEvent::Type::Up:
        handleUp(e.id, e.position);
        break;
    case InputEvent::Type::Key:
        // A focused field takes the key press alone, yet KeyUp is always emitted, so onKeyState
        // listeners can see a release without a press before it. Repeats reach onKey but not
        // onKeyState.
        if (focused_) {
            focused_->onKey(e.text);
        } else {
            onKey.emit(e.text);
            if (!e.repeat)
                onKeyState.emit(e.text, true);
        }
        break;
    case InputEvent::Type::KeyUp:
        onKeyState.emit(e.text, false);
        break;
    case InputEvent::Type::Text:
        if (focused_)
            focused_->onText(e.text);
        break;
    }
}

Scene::PointerState* Scene::pointer(int id) {
    for (auto& p : pointers_) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

SceneObject* Scene::hoveredObject(int pointerId) const {
    for (auto& p : pointers_) {
        if (p.id == pointerId)
            return p.hovered;
    }
    return nullptr;
}

bool Scene::isPointerDown(int pointerId) const {
    for (auto& p : pointers_) {
        if (p.id == pointerId)
            return true;
    }
    return false;
}

void Scene::setFocus(InputField* field) {
    if (focused_ == field)
        return;
    InputField* old = focused_;
    // Changed before focusLost() runs, so the callback sees the new focus, and a nested call for
    // that same field returns at once.
    focused_ = field;
    if (old)
        old->focusLost();
    if (field)
        field->refreshView();
}

void Scene::handleDown(int id, Vec2 p) {
    // A press without its release: close the old one where it was first.
    if (PointerState* old = pointer(id))
        handleUp(id, old->position);
    SceneObject* hit = hitTest(p);
    if (focused_ && (!hit || !hit->isChildOf(focused_->gameObject())))
        setFocus(nullptr);

    pointers_.push_back({});
    PointerState st;
    st.id = id;
    st.position = st.pressPosition = p;
    st.hovered = hit;
    st.pressObject = hit;
    pointers_.back() = st;
    PointerEvent ev{id, p, {}, p, hit, hit};

    // A pointer is unknown until it presses, so the press itself counts as entering the whole
    // chain under it, leaf first.
    chainOf(hit, chainA_);
    for (SceneObject* o : chainA_) {
        forBehaviours(*o, [&](Behaviour& b) { b.onPointerEnter(ev); });
    }
    // Callbacks may have released or destroyed things: look the pointer up again.
    PointerState* s = pointer(id);
    if (!s || !s->pressObject)
        return;
    Component* press = nearestHandler(s->pressObject, false);
    Component* drag = nearestHandler(s->pressObject, true);
    s->pressHandler = press;
    s->dragHandler = drag;
    if (press)
        press->onPointerDown(ev);
    s = pointer(id);
    // A component that handles both begins dragging at once, without the threshold. It stays the
    // press handler too, so on release it gets onEndDrag() and then onPointerUp().
    if (s && drag && drag == press && s->dragHandler == drag) {
        s->dragging = true;
        drag->onBeginDrag(ev);
    }
}

void Scene::handleMove(int id, Vec2 p) {
    PointerState* s = pointer(id);
    if (!s)
        return; // hovering without a press is not a pointer
    Vec2 delta = p - s->position;
    s->position = p;
    SceneObject* hit = hitTest(p);
    PointerEvent ev{id, p, delta, s->pressPosition, hit, s->pressObject};
    if (hit != s->hovered) {
        SceneObject* old = s->hovered;
        s->hovered = hit;
        chainOf(old, chainA_);
        chainOf(hit, chainB_);
        // Both chains run leaf first, and each loop stops at the first common ancestor. Moving
        // from root/a/b to root/c sends exit to b and a, then enter to c; root hears nothing.
        for (SceneObject* o : chainA_) {
            if (inChain(chainB_, o))
                break;
            forBehaviours(*o, [&](Behaviour& b) { b.onPointerExit(ev); });
        }
        for (SceneObject* o : chainB_) {
            if (inChain(chainA_, o))
                break;
            forBehaviours(*o, [&](Behaviour& b) { b.onPointerEnter(ev); });
        }
        s = pointer(id);
        if (!s)
            return;
    }
    if (s->dragging) {
        if (s->dragHandler)
            s->dragHandler->onDrag(ev);
        return;
    }
    // Measured in a straight line from the press point, so jitter around it does not add up to a
    // drag.
    if (s->dragHandler && (p - s->pressPosition).length() >= DRAG_THRESHOLD) {
        Component* drag = s->dragHandler;
        // Another component takes the gesture over, so the press is cancelled. Its handler is
        // cleared before the callback, so the release sends it no onPointerUp().
        if (s->pressHandler && s->pressHandler != drag) {
            Component* press = s->pressHandler;
            s->pressHandler = nullptr;
            press->onPointerCancel(ev);
            s = pointer(id);
            if (!s || s->dragHandler != drag)
                return;
        }
        s->dragging = true;
        drag->onBeginDrag(ev);
        // The move that crosses the threshold also counts as the first drag step, unless
        // onBeginDrag() removed the handler.
        s = pointer(id);
        if (s && s->dragHandler == drag)
            drag->onDrag(ev);
    }
}

void Scene::handleUp(int id, Vec2 p) {
    PointerState* s = pointer(id);
    if (!s)
        return;
    if (p != s->position) {
        // A release at a new position is played as a move first, so hover and drag are up to date
        // before they end.
        handleMove(id, p);
        s = pointer(id);
        if (!s)
            return;
    }
    PointerState st = *s;
    // The pointer is gone before the callbacks run, so a callback cannot see it half-released.
    pointers_.erase(pointers_.begin() + (s - pointers_.data()));
    SceneObject* hit = hitTest(p);
    PointerEvent ev{id, p, {}, st.pressPosition, hit, st.pressObject};
    if (st.dragging && st.dragHandler)
        st.dragHandler->onEndDrag(ev);
    if (st.pressHandler) {
        // Judged by what lies under the release point now, so releasing over empty space gives
        // false even though the press began on the handler.
        bool over = hit && hit->isChildOf(st.pressHandler->gameObject());
        st.pressHandler->onPointerUp(ev, over);
    }
    // The released pointer leaves the whole chain it was over.
    chainOf(st.hovered, chainA_);
    for (SceneObject* o : chainA_) {
        forBehaviours(*o, [&](Behaviour& b) { b.onPointerExit(ev); });
    }
}

// ---- hit testing and drawing ----

namespace {

// Tests children from last to first and before their parent, the reverse of DrawWalk, so the
// object drawn on top wins. Opacity plays no part: an active object with zero alpha can still be
// hit.
struct HitWalk {
    Vec2 point;

    // Top-most hit in o's subtree; `world` is the parent's local-to-world transform.
    SceneObject* visit(SceneObject& o, const Affine2& parentWorld, const Rect* parentRect) const {
        if (!o.activeInHierarchy())
            return nullptr;
        Rect rect;
        Affine2 world = parentWorld * localIn(o, parentRect, rect);
        Affine2 inv = world.inverse();
        Vec2 local = inv.apply(point);
        bool inside = rect.contains(local);
        // Children may reach outside a parent that does not clip, so they are tested even when the
        // point misses its rectangle.
        if (!o.clipsChildren() || inside) {
            for (int i = o.childCount() - 1; i >= 0; --i) {
                if (SceneObject* h = visit(o.child(i), world, &rect))
                    return h;
            }
        }
        if (!inside)
            return nullptr;
        for (int i = 0; i < o.componentCount(); ++i) {
            Component& c = o.component(i);
            if (!c.isGraphic())
                continue;
            auto& g = static_cast<Graphic&>(c);
            if (g.raycastTarget() && g.isActiveAndEnabled())
                return &o;
        }
        return nullptr;
    }
};

struct DrawWalk {
    DrawList& out;

    void visit(const SceneObject& o, const Affine2& parentWorld, const Rect* parentRect,
               float alpha) const {
        if (!o.activeInHierarchy())
            return;
        Rect rect;
        Affine2 world = parentWorld * localIn(o, parentRect, rect);
        // Opacity multiplies down the tree: 0.5 under 0.5 draws at 0.25. At zero the whole subtree
        // is skipped, before a clip is pushed.
        alpha *= o.alpha();
        if (alpha <= 0.0f)
            return;
        for (int i = 0; i < o.componentCount(); ++i) {
            const Component& c = o.component(i);
            if (!c.isGraphic() || !c.isActiveAndEnabled())
                continue;
            static_cast<const Graphic&>(c).appendDraw(out, world, rect, alpha);
        }
        if (o.childCount() == 0)
            return;
        // Pushed after the object's own graphics, which are therefore not clipped by it. No return
        // lies between push and pop, so the items stay paired.
        if (o.clipsChildren()) {
            DrawItem clip;
            clip.kind = DrawItem::Kind::PushClip;
            clip.transform = world;
            clip.rect = rect;
            out.push_back(clip);
        }
        for (int i = 0; i < o.childCount(); ++i)
            visit(o.child(i), world, &rect, alpha);
        if (o.clipsChildren()) {
            DrawItem pop;
            pop.kind = DrawItem::Kind::PopClip;
            out.push_back(pop);
        }
    }
};

} // namespace

SceneObject* Scene::hitTest(Vec2 world) const {
    HitWalk walk{world};
    for (int i = rootCount() - 1; i >= 0; --i) {
        if (SceneObject* h = walk.visit(*roots_[i], Affine2{}, nullptr))
            return h;
    }
    return nullptr;
}

void Scene::buildDrawList(DrawList& out) const {
    out.clear();
    DrawWalk walk{out};
    for (auto& r : roots_)
        walk.visit(*r, Affine2{}, nullptr, 1.0f);
    drawnHash_ = drawListHash(out);
    drawn_ = true;
}

bool Scene::needsRedraw() const {
    if (!drawn_)
        return true;
    // Builds the full list again and compares hashes. The stored hash is not updated here, so the
    // answer stays true until buildDrawList() runs or the scene returns to what was drawn.
    probe_.clear();
    DrawWalk walk{probe_};
    for (auto& r : roots_)
        walk.visit(*r, Affine2{}, nullptr, 1.0f);
    return drawListHash(probe_) != drawnHash_;
}

Camera* Scene::mainCamera() const {
    for (auto& r : roots_) {
        if (!r->activeInHierarchy_)
            continue;
        // One camera per root is considered: if it is disabled, the search moves to the next root.
        if (auto* c = r->getComponentInChildren<Camera>(); c && c->isActiveAndEnabled())
            return c;
    }
    return nullptr;
}

} // namespace tonvale::scene
