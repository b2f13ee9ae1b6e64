/*
 * Simulates and draws a one-shot burst. play() replaces the particles with a new set, tick() moves
 * them and removes the expired, and appendDraw() turns each one left into a quad. Replaying or
 * disabling drops the particles without firing onFinished.
 */
#include "platform/scene/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonvale::scene {

namespace {
// xorshift32: cheap, and every effect repeats the same burst, which keeps tests exact.
float nextUnit(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Keeps the upper 24 bits, which a float holds exactly, so the result stays below 1.
    return float(s >> 8) / float(1u << 24);
}
} // namespace

// The seed must not be zero: xorshift would then yield only zeros.
ParticleEffect::ParticleEffect() : rng_(0x2545F491u) {
    setWantsTick(true);
    setRaycastTarget(false);
}

// Live particles and the playing state are left out, so a copy starts idle.
ParticleEffect::ParticleEffect(const ParticleEffect& o)
    : Graphic(o), count(o.count), lifetime(o.lifetime), speed(o.speed), size(o.size),
      gravity(o.gravity), imageKey(o.imageKey), startColor(o.startColor), onFinished(o.onFinished),
      rng_(o.rng_) {}

void ParticleEffect::play() {
    particles_.clear();
    particles_.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        float angle = nextUnit(rng_) * 2.0f * std::numbers::pi_v<float>;
        // Half to full speed: 300 with a draw of 0.5 gives 225.
        float v = speed * (0.5f + 0.5f * nextUnit(rng_));
        particles_.push_back(
            {{0, 0}, {std::cos(angle) * v, std::sin(angle) * v}, 0.0f, startColor});
    }
    playing_ = true; // an empty burst finishes on the next frame
}

void ParticleEffect::stop() {
    if (!playing_)
        return;
    particles_.clear();
    playing_ = false;
    onFinished.emit();
}

void ParticleEffect::tick(float dt) {
    if (!playing_)
        return;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    float life = lifetime;
    std::erase_if(particles_, [life](const Particle& p) { return p.age >= life; });
    if (particles_.empty()) {
        // Cleared before the signal, so a handler can call play() again.
        playing_ = false;
        onFinished.emit();
    }
}

void ParticleEffect::onDisable() {
    particles_.clear();
    playing_ = false;
}

void ParticleEffect::appendDraw(DrawList& out, const Affine2& world, const Rect&,
                                float alpha) const {
    for (auto& p : particles_) {
        // Share of life used: at 0.5, a size of 24 draws 18 wide at half opacity.
        float f = lifetime > 0 ? std::clamp(p.age / lifetime, 0.0f, 1.0f) : 1.0f;
        float s = size * (1.0f - 0.5f * f);
        DrawItem item;
        item.kind = DrawItem::Kind::Quad;
        item.transform = world * Affine2::translation(p.position);
        item.rect = {-s * 0.5f, -s * 0.5f, s, s};
        item.color = p.color;
        item.color.a *= (1.0f - f) * alpha;
        item.imageKey = &imageKey;
        out.push_back(item);
    }
}

} // namespace tonvale::scene
