/*
 * Maintains the scene tree: it resolves paths, reorders, moves and clones nodes, derives their
 * geometry and tells components when they come alive or go quiet. Each placed node is owned by its
 * parent's children_ or, for a root, by the scene's root list, while parent_ is a plain back
 * pointer that must agree with that list. Adding, moving, cloning, hiding and destroying all end
 * in refreshActivity(), which compares the cached activity with the wanted one and calls
 * onEnable() or onDisable() only on a change. destroy() and removeComponent() just mark and queue;
 * the scene frees the memory later.
 */
#include "platform/scene/SceneObject.h"

#include "platform/scene/Behaviour.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/Scene.h"

#include <algorithm>
#include <charconv>

namespace tonvale::scene {

namespace {

// Resolves a '/'-separated path below `start`; errors name the path and the failing element.
SceneObject* resolve(const SceneObject* start, std::string_view path, std::string_view fullPath,
                     bool throwing) {
    const SceneObject* at = start;
    std::size_t pos = 0;
    // The bound is <= so that a trailing slash is an error: for "A/", pos becomes 2, equal to the
    // size, and one more pass finds an empty element.
    while (pos <= path.size()) {
        // For "Panel/#2" the first pass finds the slash at 5 and takes "Panel"; pos becomes 6 and
        // the second pass takes "#2", the child at index 2.
        std::size_t slash = path.find('/', pos);
        std::string_view element = path.substr(
            pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (element.empty()) {
            if (!throwing)
                return nullptr;
            throw SceneError("empty element in path '" + std::string(fullPath) + "'",
                             std::string(fullPath), std::string(element));
        }
        const SceneObject* next = nullptr;
        // A leading '#' means an index, so a child whose own name starts with '#' cannot be
        // reached by name through a path.
        if (element[0] == '#') {
            int index = -1;
            auto digits = element.substr(1);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            // The whole rest of the element must be a number that fits an int: "#", "#2x" and
            // "#+1" are refused here.
            if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
                if (!throwing)
                    return nullptr;
                throw SceneError("bad child index '" + std::string(element) + "' in path '" +
                                     std::string(fullPath) + "'",
                                 std::string(fullPath), std::string(element));
            }
            // "#-1" parses as a number, so it gets past the syntax check and is reported as a
            // missing child instead.
            if (index >= 0 && index < at->childCount())
                next = &at->child(index);
            if (!next) {
                if (!throwing)
                    return nullptr;
                throw SceneError("no child " + std::string(element) + " under '" + at->path() +
                                     "' (it has " + std::to_string(at->childCount()) +
                                     " children) in path '" + std::string(fullPath) + "'",
                                 std::string(fullPath), std::string(element));
            }
        } else {
            next = at->findChild(element);
            if (!next) {
                if (!throwing)
                    return nullptr;
                throw SceneError("no child '" + std::string(element) + "' under '" + at->path() +
                                     "' in path '" + std::string(fullPath) + "'",
                                 std::string(fullPath), std::string(element));
            }
        }
        at = next;
        if (slash == std::string_view::npos)
            break;
        pos = slash + 1;
    }
    return const_cast<SceneObject*>(at);
}

} // namespace

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), id_(scene.nextObjectId()) {
    scene.objectCreated();
}

// freeing_ goes up first, so clean-up code that calls destroy() or removeComponent() on this
// object queues nothing. Children die before this object's components, and components go one by
// one, last attached first. The scene is told before and after, so it must still be usable here.
SceneObject::~SceneObject() {
    freeing_ = true;
    scene_->objectFreeing(*this);
    children_.clear();
    while (!components_.empty())
        components_.pop_back();
    scene_->objectFreed(*this);
}

// ---- naming and children ----

SceneObject& SceneObject::child(int index) const {
    if (index < 0 || index >= childCount()) {
        throw SceneError("child index " + std::to_string(index) + " out of range under '" + path() +
                             "' (" + std::to_string(childCount()) + " children)",
                         path(), "#" + std::to_string(index));
    }
    return *children_[index];
}

// Destroyed children stay in the list until they are freed; skipping them lets a new child with
// the same name be found at once.
SceneObject* SceneObject::findChild(std::string_view name) const {
    for (auto& c : children_) {
        if (!c->destroyed_ && c->name_ == name)
            return c.get();
    }
    return nullptr;
}

SceneObject& SceneObject::find(std::string_view p) const {
    // An entirely empty path means this object itself, whereas an empty element inside a path is
    // an error.
    if (p.empty())
        return const_cast<SceneObject&>(*this);
    return *resolve(this, p, p, true);
}

SceneObject* SceneObject::tryFind(std::string_view p) const {
    if (p.empty())
        return const_cast<SceneObject*>(this);
    return resolve(this, p, p, false);
}

std::string SceneObject::path() const {
    if (!parent_)
        return name_;
    return parent_->path() + "/" + name_;
}

SceneObject& SceneObject::addChild(std::string name) {
    auto child = std::unique_ptr<SceneObject>(new SceneObject(*scene_, std::move(name)));
    child->parent_ = this;
    SceneObject& ref = *child;
    children_.push_back(std::move(child));
    // A new object starts with activeInHierarchy_ false, so this call activates it when the parent
    // is active.
    ref.refreshActivity(activeInHierarchy_);
    return ref;
}

int SceneObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->rootList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this)
            return static_cast<int>(i);
    }
    return -1;
}

void SceneObject::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->rootList();
    int from = siblingIndex();
    // The target is the index after the move: taking A to 2 in A B C D erases it first, giving B C
    // D, then inserts at 2 for B C A D.
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from < 0 || from == to)
        return;
    auto self = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
    // Re-sorting by sort order means a root can only change places among roots of the same order.
    if (!parent_)
        scene_->rootsChanged();
}

void SceneObject::setSortOrder(int order) {
    sortOrder_ = order;
    if (!parent_)
        scene_->rootsChanged();
}

bool SceneObject::isChildOf(const SceneObject& other) const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (o == &other)
            return true;
    }
    return false;
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorldPosition) {
    if (newParent == parent_)
        return; // already there: keeps its place among its siblings
    // isChildOf() counts the object itself, so this also refuses making it its own parent.
    if (newParent && newParent->isChildOf(*this)) {
        throw SceneError("cannot move '" + path() + "' under its own descendant '" +
                         newParent->path() + "'");
    }
    if (newParent && newParent->scene_ != scene_) {
        throw SceneError("cannot move '" + path() + "' into another scene");
    }
    // Must be read before the move, because localToWorld() goes through the current parent_.
    Affine2 world = keepWorldPosition ? localToWorld() : Affine2{};

    auto& from = parent_ ? parent_->children_ : scene_->rootList();
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    // Taking ownership out of the list first keeps the erase from freeing the object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);
    if (newParent) {
        newParent->children_.push_back(std::move(self));
    } else {
        scene_->rootList().push_back(std::move(self));
        scene_->rootsChanged();
    }
    // parent_ still holds the old parent here, so this covers an object that has just left the
    // roots.
    if (!parent_)
        scene_->rootsChanged();
    parent_ = newParent;

    if (keepWorldPosition) {
        Affine2 local = parent_ ? parent_->worldToLocal() * world : world;
        rt_.rotation = local.rotationDegrees();
        // Snaps the tiny angle that matrix rounding can leave back to exactly zero.
        if (std::fabs(rt_.rotation) < 1e-4f)
            rt_.rotation = 0.0f;
        rt_.localScale = local.axisScale();
        // What the anchors contribute under the new parent, so parent_ must already be set. With
        // localPosition() (60,40) and anchoredPosition (10,0) it is (50,40); a wanted origin of
        // (80,40) then gives anchoredPosition (30,0).
        Vec2 anchorRef = localPosition() - rt_.anchoredPosition;
        rt_.anchoredPosition = local.origin() - anchorRef;
    }
    refreshActivity(parent_ ? parent_->activeInHierarchy_ : true);
}

// ---- activity ----

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    refreshActivity(parent_ ? parent_->activeInHierarchy_ : true);
}

// live_ records the state last announced to the component. It is updated before the callback, so a
// nested refresh from inside onEnable() or onDisable() does not announce the same change twice.
void SceneObject::refreshComponent(Component& c) {
    bool want = c.isActiveAndEnabled();
    if (want == c.live_)
        return;
    c.live_ = want;
    if (want) {
        c.onEnable();
    } else {
        c.onDisable();
    }
}

void SceneObject::refreshActivity(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyed_;
    // Stopping here leaves the subtree alone: activating an object under an inactive parent
    // changes only activeSelf_, and the callbacks come when the parent is activated.
    if (now == activeInHierarchy_)
        return;
    activeInHierarchy_ = now;
    // Callbacks may add components (handled by attach) or change activity again; each step
    // reads the current state rather than `now`.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        refreshComponent(c);
        if (!activeInHierarchy_ && (c.traits_ & Component::BEHAVIOUR)) {
            scene_->routines().stopAll(static_cast<Behaviour&>(c));
        }
    }
    if (children_.empty())
        return;
    // Callbacks may reorder, add or move children, which would upset a walk over children_ itself.
    std::vector<SceneObject*> snapshot;
    snapshot.reserve(children_.size());
    for (auto& ch : children_)
        snapshot.push_back(ch.get());
    for (SceneObject* ch : snapshot) {
        // A child that a callback moved elsewhere was already refreshed by setParent() against its
        // new parent.
        if (ch->parent_ == this)
            ch->refreshActivity(activeInHierarchy_);
    }
}

void SceneObject::destroy() {
    if (destroyed_ || freeing_)
        return;
    // Set before any callback runs, so a second destroy() from onDisable() returns early and
    // refreshActivity() can no longer turn the object on.
    destroyed_ = true;
    scene_->scheduleDestroy(*this);
    refreshActivity(false);
}

// ---- layout and world geometry ----

Rect SceneObject::parentRect() const {
    if (!parent_)
        return {};
    return parent_->rect();
}

Rect SceneObject::rect() const {
    if (!parent_)
        return rt_.rectIn({0, 0});
    return rt_.rectIn(parent_->size());
}

void SceneObject::setSize(Vec2 size) {
    // The span is the size the anchors already give. With anchors 0 to 1 across and equal anchors
    // vertically in a 400 by 300 parent, it is (400,0), so a size of (380,50) stores sizeDelta
    // (-20,50). A root has no span.
    Vec2 span = parent_ ? (rt_.anchorMax - rt_.anchorMin).scaled(parent_->size()) : Vec2{};
    rt_.sizeDelta = size - span;
}

Vec2 SceneObject::localPosition() const {
    if (!parent_)
        return rt_.anchoredPosition;
    return rt_.localPositionIn(parent_->rect());
}

Affine2 SceneObject::localTransform() const {
    return Affine2::trs(localPosition(), rt_.rotation, rt_.localScale);
}

Affine2 SceneObject::localToWorld() const {
    if (!parent_)
        return localTransform();
    // The local transform applies first, then the parent's. Nothing is cached: each call climbs to
    // the root, so layout changes show at once and the cost grows with depth.
    return parent_->localToWorld() * localTransform();
}

void SceneObject::setWorldPosition(Vec2 world) {
    Vec2 local = parent_ ? parent_->worldToLocal().apply(world) : world;
    // Adds only the difference, which leaves the anchors' share untouched: moving from local
    // (20,0) to (50,0) adds (30,0).
    rt_.anchoredPosition += local - localPosition();
}

// ---- components ----

void SceneObject::attach(std::unique_ptr<Component> c) {
    // The owner is set and the component listed before refreshComponent(), so onEnable() can
    // already use its object and find itself there.
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    refreshComponent(ref);
}

void SceneObject::missingComponent(const char* type) const {
    throw SceneError(std::string("object '") + path() + "' has no component " + type, path());
}

void SceneObject::removeComponent(Component& c) {
    if (c.owner_ != this || c.destroyed_ || freeing_)
        return;
    c.destroyed_ = true;
    refreshComponent(c);
    // Needed here as well because removing a component from an active object does not pass through
    // refreshActivity().
    if (c.traits_ & Component::BEHAVIOUR)
        scene_->routines().stopAll(static_cast<Behaviour&>(c));
    scene_->scheduleRemove(c);
}

void SceneObject::eraseComponent(Component& c) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](auto& p) { return p.get() == &c; });
    if (it == components_.end())
        return;
    // Held until the function returns, so the component's destructor runs when components_ no
    // longer lists it.
    std::unique_ptr<Component> gone = std::move(*it);
    components_.erase(it);
}

// ---- cloning ----

void SceneObject::cloneInto(SceneObject& copy, CloneMap& map) const {
    copy.rt_ = rt_;
    copy.alpha_ = alpha_;
    copy.clipsChildren_ = clipsChildren_;
    copy.activeSelf_ = activeSelf_;
    copy.sortOrder_ = sortOrder_;
    // Records original and copy as a pair, for components and children too, so that onCloned() can
    // translate references afterwards.
    map.add(this, &copy);
    for (auto& c : components_) {
        if (c->destroyed_)
            continue;
        std::unique_ptr<Component> cc = c->clone();
        cc->owner_ = &copy;
        // The copy may carry over the source's live_ flag although its own onEnable() has not run;
        // clearing it lets the later refresh deliver that call.
        cc->live_ = false;
        cc->destroyed_ = false;
        map.add(c.get(), cc.get());
        copy.components_.push_back(std::move(cc));
    }
    for (auto& ch : children_) {
        if (ch->destroyed_)
            continue;
        auto cc = std::unique_ptr<SceneObject>(new SceneObject(*scene_, ch->name_));
        cc->parent_ = &copy;
        SceneObject& ref = *cc;
        copy.children_.push_back(std::move(cc));
        ch->cloneInto(ref, map);
    }
}

namespace {
// Runs only once the whole subtree is copied, so a reference to a later sibling also has its entry
// in the map.
void callOnCloned(SceneObject& o, const CloneMap& map) {
    for (int i = 0; i < o.componentCount(); ++i)
        o.component(i).onCloned(map);
    for (int i = 0; i < o.childCount(); ++i)
        callOnCloned(o.child(i), map);
}
} // namespace

SceneObject& SceneObject::clone(SceneObject* parent) const {
    if (parent && parent->scene_ != scene_)
        throw SceneError("cannot clone into another scene");
    auto copy = std::unique_ptr<SceneObject>(new SceneObject(*scene_, name_));
    CloneMap map;
    // The copy joins the tree only after this is done, so cloning an object under itself does not
    // copy the copy.
    cloneInto(*copy, map);
    callOnCloned(*copy, map);
    SceneObject& ref = *copy;
    ref.parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(copy));
    } else {
        scene_->rootList().push_back(std::move(copy));
        scene_->rootsChanged();
    }
    // Comes last, so onEnable() runs with references re-pointed and the copy in its final place.
    ref.refreshActivity(parent ? parent->activeInHierarchy_ : true);
    return ref;
}

} // namespace tonvale::scene
