#pragma once
// KeyboardContent: the scene pieces of the playable keyboard: one bar with its children,
// voices and strike animation; one overview-strip bar; the mallet template; the glow that
// follows a bar's strike animation. TonvaleScene puts them together; tests build single bars
// from the same pieces.

#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

#include <string>

namespace tonvale::content {

// A bar object under `parent` (a MarimbaBar, a touch area and four voices; children 0 picture
// with "NormalState"/"TapState" and its support and song rectangles, 1 song circle, 2 song
// sub-rectangle, 3 label). The controller binds and lays it out.
scene::SceneObject& addMarimbaBar(scene::SceneObject& parent, std::string name);
// An overview-strip bar (a MiniMarimbaBar; child 0 its highlight).
scene::SceneObject& addMiniMarimbaBar(scene::SceneObject& parent, std::string name);
// The mallet template (its animation plays whenever it is shown).
scene::SceneObject& addMalletTemplate(scene::SceneObject& parent);

// Makes the glow over a bar follow its picture's strike animation: fades in on "TapState",
// settles at 45 % and is gone in "NormalState".
class TapGlowFollower : public scene::Component {
  public:
    TapGlowFollower() { setWantsTick(true); }
    TapGlowFollower(const TapGlowFollower& o) : Component(o) { setWantsTick(true); }
    void tick(float dt) override;

  private:
    float age_ = 0.0f;
    bool wasTapping_ = false;
};

} // namespace tonvale::content
