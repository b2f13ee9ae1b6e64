#pragma once
// ToolbarFitter: keeps the toolbar's one row of controls from overlapping on screens narrower
// than the row (portrait windows, mostly). It sits on "UICanvas"; whenever the controller gives
// the canvas a new width it scales the canvas's controls and panels by width / row width (never
// above 1) towards the edges they are anchored to, and the cards inside the full-screen layers
// (the dialog, the welcome) towards the screen's centre; the few controls along the screen's
// top edge (the song's name, the zoom) shrink towards that edge, and so does the passage strip
// of its own canvas along that edge (`alongTop`, which keeps the screen's width itself). On
// screens as wide as the row nothing changes. The position scroll bar only shrinks: its place
// is the controller's.

#include "platform/scene/Component.h"
#include "platform/scene/Geometry.h"

#include <vector>

namespace tonvale::content {

class ToolbarFitter : public scene::Component {
  public:
    ToolbarFitter() { setWantsTick(true); }
    ToolbarFitter(const ToolbarFitter& o) : Component(o) { setWantsTick(true); }
    void tick(float dt) override;

    // The scale given to the toolbar's controls at the last fit (1 on wide screens).
    float scale() const { return scale_; }

    // A root canvas hung from the screen's top edge, scaled with the row (set by the content).
    scene::SceneObject* alongTop = nullptr;

  private:
    struct Placed {
        scene::SceneObject* object;
        scene::Vec2 position; // as the scene built it
        scene::Vec2 scale;
        bool scaleX, scaleY; // which coordinates follow the scale
        bool atScreenTop;    // y counts from the screen's top edge (shrinks towards it)
    };
    void collect();
    void fit(float width);

    std::vector<Placed> placed_;
    float rowWidth_ = 0.0f;
    float fittedWidth_ = -1.0f;
    float scale_ = 1.0f;
};

} // namespace tonvale::content
