#pragma once
// Animator: named animation states of its object ("NormalState", "TapState", ...), each an
// AnimationClip. The first state added is the default one, entered whenever the component is
// enabled (so hiding and showing the object restarts it).

#include "platform/scene/AnimationClip.h"
#include "platform/scene/Component.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tonvale::scene {

class Animator : public Component {
  public:
    Animator();
    Animator(const Animator& o) = default;

    // Adds or replaces a state.
    void addState(std::string name, AnimationClip clip);
    bool hasState(std::string_view name) const;
    void setDefaultState(std::string name);
    const std::string& defaultState() const { return default_; }

    // Switches to a state. normalizedTime >= 0 starts it there (0 = from the start); a negative
    // one starts from the start unless the state is already playing. Throws SceneError for an
    // unknown state.
    void play(std::string_view state, float normalizedTime = -1.0f);
    const std::string& currentState() const { return current_; }
    // Time into the current state over its duration (grows past 1 while a loop repeats).
    float normalizedTime() const;
    // The current state's clip has reached its end (never for a loop).
    bool isFinished() const;
    // Playback speed factor (>= 0).
    float speed = 1.0f;

    void tick(float dt) override;
    void onEnable() override;

  private:
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip; // immutable, shared by clones
    };
    const State* find(std::string_view name) const;
    void apply();

    std::vector<State> states_;
    std::string default_;
    std::string current_;
    const AnimationClip* clip_ = nullptr;
    float time_ = 0.0f;
    Vec2 basePosition_;
    Vec2 lastPosition_;
    Vec2 lastOffset_;
    bool hasBase_ = false;
};

} // namespace tonvale::scene
