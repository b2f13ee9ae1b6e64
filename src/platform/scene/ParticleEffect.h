#pragma once
// ParticleEffect: a one-shot burst of small tinted pictures flying out of the object's pivot.
// play() emits `count` particles in random directions; each moves at `speed` (layout units/s),
// shrinks and fades over `lifetime` seconds. When the last one dies onFinished fires (also after
// stop() of a playing effect). Deactivation clears the particles silently.

#include "platform/scene/Graphic.h"
#include "platform/scene/Signal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvale::scene {

class ParticleEffect : public Graphic {
  public:
    ParticleEffect();
    ParticleEffect(const ParticleEffect& o);

    int count = 16;
    float lifetime = 0.5f; // seconds
    float speed = 300.0f;  // layout units per second
    float size = 24.0f;    // layout units at birth
    float gravity = 0.0f;  // layout units per second squared, downwards
    std::string imageKey = "art/particle";
    // Colour of new particles (the Graphic colour is not used).
    Color startColor = Color::white();
    void setStartColor(const Color& c) { startColor = c; }

    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    int aliveCount() const { return static_cast<int>(particles_.size()); }
    Signal<> onFinished;

    void tick(float dt) override;
    void onDisable() override;
    void onCloned(const CloneMap& map) override { onFinished.remap(map); }
    void appendDraw(DrawList& out, const Affine2& world, const Rect& rect,
                    float alpha) const override;

  private:
    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age;
        Color color;
    };
    std::vector<Particle> particles_;
    std::uint32_t rng_;
    bool playing_ = false;
};

} // namespace tonvale::scene
