#pragma once
// Shared set-up of the scene tests: a scene on a manual clock, and a behaviour that records
// what the scene tells it.

#include "platform/scene/Behaviour.h"
#include "platform/scene/Image.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvale::scene::test {

// Appends "<name>:<event>" to a shared log for every hook the scene calls.
class Recorder : public Behaviour {
  public:
    Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}

    void start() override { add("start"); }
    void update() override { add("update"); }
    void onEnable() override { add("enable"); }
    void onDisable() override { add("disable"); }
    void onPointerEnter(const PointerEvent& e) override {
        add("enter" + std::to_string(e.pointerId));
    }
    void onPointerExit(const PointerEvent& e) override {
        add("exit" + std::to_string(e.pointerId));
    }

    const std::string& label() const { return name_; }

  private:
    void add(const std::string& what) {
        if (log_)
            log_->push_back(name_ + ":" + what);
    }
    std::vector<std::string>* log_;
    std::string name_;
};

struct SceneTest : ::testing::Test {
    ManualClock clock;
    Scene scene{clock};
    std::vector<std::string> log;

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.step();
            scene.update();
        }
    }
    // A child with a touchable picture of the given size at an anchored position (centre
    // anchors and pivot).
    SceneObject& box(SceneObject& parent, const std::string& name, Vec2 pos, Vec2 size) {
        SceneObject& o = parent.addChild(name);
        o.rectTransform().anchoredPosition = pos;
        o.rectTransform().sizeDelta = size;
        o.addComponent<Image>();
        return o;
    }
    // The log's entries and clears it.
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

} // namespace tonvale::scene::test
