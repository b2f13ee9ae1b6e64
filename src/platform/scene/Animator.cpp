/*
 * Plays keyframed clips on the object that carries the component. play() selects a state and
 * tick() advances time_ by `dt * speed`; both then use apply() to sample the clip's tracks and
 * write them to the transform, alpha, Graphic and Image. clip_ is a plain pointer to a clip that
 * states_ keeps alive, so the two must change together. For a loop time_ keeps growing, and
 * apply() folds it into the clip's length.
 */
#include "platform/scene/Animator.h"

#include "platform/scene/Graphic.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/SceneObject.h"

#include <cmath>

namespace tonvale::scene {

namespace {

template <class T> T lerp(const T& a, const T& b, float t) {
    if constexpr (std::is_same_v<T, Color>) {
        return Color::lerp(a, b, t);
    } else {
        return a + (b - a) * t;
    }
}

// `keys` must not be empty and must be in time order. Times outside the track hold its first or
// last value. With 0 at 0 s and 10 at 2 s, t = 0.5 gives 0 + 10 * 0.25 = 2.5.
template <class T> T sample(const std::vector<Keyframe<T>>& keys, float t) {
    if (t <= keys.front().time)
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].time) {
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            float span = b.time - a.time;
            return span > 0 ? lerp(a.value, b.value, (t - a.time) / span) : b.value;
        }
    }
    return keys.back().value;
}

// Gives the value of the last key at or before t, or the first key's value when t is earlier than
// all of them. `keys` must not be empty, and the pointer is good only as long as they are.
const std::string* step(const std::vector<Keyframe<std::string>>& keys, float t) {
    const std::string* v = &keys.front().value;
    for (auto& k : keys) {
        if (k.time <= t)
            v = &k.value;
    }
    return v;
}

} // namespace

Animator::Animator() {
    setWantsTick(true);
}

void Animator::addState(std::string name, AnimationClip clip) {
    auto shared = std::make_shared<const AnimationClip>(std::move(clip));
    for (auto& s : states_) {
        if (s.name == name) {
            // The assignment below may free the old clip, so clip_ moves to the new one first.
            // time_ stays, and playback goes on from the same moment.
            if (clip_ == s.clip.get())
                clip_ = shared.get();
            s.clip = std::move(shared);
            return;
        }
    }
    if (default_.empty())
        default_ = name;
    states_.push_back({std::move(name), std::move(shared)});
    // States are usually added after the component: the default one starts once it exists.
    if (!clip_ && isActiveAndEnabled() && states_.back().name == default_)
        play(default_, 0.0f);
}

bool Animator::hasState(std::string_view name) const {
    return find(name) != nullptr;
}

void Animator::setDefaultState(std::string name) {
    default_ = std::move(name);
}

const Animator::State* Animator::find(std::string_view name) const {
    for (auto& s : states_) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

void Animator::play(std::string_view state, float normalizedTime) {
    const State* s = find(state);
    if (!s) {
        std::string where = gameObjectOrNull() ? gameObject().path() : std::string("?");
        throw SceneError("no animation state '" + std::string(state) + "' on '" + where + "'",
                         where, std::string(state));
    }
    // A finished clip fails this test, so playing its state again restarts it even with a negative
    // time.
    if (normalizedTime < 0 && current_ == state && clip_ == s->clip.get() && !isFinished())
        return;
    current_ = s->name;
    clip_ = s->clip.get();
    // The start is a fraction of the duration: 0.5 in a clip of 2 s begins at 1 s.
    time_ = normalizedTime < 0 ? 0.0f : normalizedTime * clip_->duration;
    // Without an object the state is only recorded, since apply() has to have one to write to.
    if (gameObjectOrNull())
        apply();
}

float Animator::normalizedTime() const {
    if (!clip_)
        return 0.0f;
    // A clip of no length counts as complete, which also avoids a division by zero.
    return clip_->duration > 0 ? time_ / clip_->duration : 1.0f;
}

bool Animator::isFinished() const {
    return clip_ && !clip_->loop && time_ >= clip_->duration;
}

void Animator::tick(float dt) {
    if (!clip_)
        return;
    if (isFinished())
        return;
    time_ += dt * speed;
    apply();
    // Runs after apply(), so the ending clip's last values are written even where the next clip
    // has no such track. Time past the end is not carried over: a 1 s clip that reaches 1.05 s
    // starts the next state at 0.
    if (isFinished() && !clip_->nextState.empty())
        play(clip_->nextState, 0.0f);
}

void Animator::onEnable() {
    // Showing the object again starts over, as the engine's animators do.
    hasBase_ = false;
    if (!default_.empty() && hasState(default_)) {
        play(default_, 0.0f);
    } else if (clip_) {
        time_ = 0.0f;
        apply();
    }
}

void Animator::apply() {
    const AnimationClip& c = *clip_;
    float t = time_;
    if (c.loop && c.duration > 0) {
        // A 2 s loop at time 5.5 is sampled at 1.5.
        t = std::fmod(time_, c.duration);
    } else if (t > c.duration) {
        t = c.duration;
    }
    SceneObject& o = gameObject();
    RectTransform& rt = o.rectTransform();
    if (!c.scale.empty())
        rt.localScale = sample(c.scale, t);
    if (!c.rotation.empty())
        rt.rotation = sample(c.rotation, t);
    if (!c.positionOffset.empty()) {
        // The offset rides on the position the layout gave; if code moved the object since the
        // last frame, that new place becomes the base.
        if (!hasBase_) {
            basePosition_ = rt.anchoredPosition;
            hasBase_ = true;
        } else if (rt.anchoredPosition != lastPosition_) {
            // The last offset is taken out again, so a move by a distance shifts the base by just
            // that much: base 100 with offset 5 stands at 105, and moved by 20 to 125 it gives
            // base 120.
            basePosition_ = rt.anchoredPosition - lastOffset_;
        }
        lastOffset_ = sample(c.positionOffset, t);
        rt.anchoredPosition = basePosition_ + lastOffset_;
        lastPosition_ = rt.anchoredPosition;
    }
    if (!c.alpha.empty())
        o.setAlpha(sample(c.alpha, t));
    if (!c.color.empty()) {
        if (auto* g = o.getComponent<Graphic>())
            g->setColor(sample(c.color, t));
    }
    if (!c.imageKey.empty()) {
        if (auto* img = o.getComponent<Image>()) {
            const std::string* key = step(c.imageKey, t);
            // The key stays the same between steps, so the image is told only when it changes.
            if (img->imageKey() != *key)
                img->setImageKey(*key);
        }
    }
}

} // namespace tonvale::scene
