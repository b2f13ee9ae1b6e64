/*
 * Each tick compares the canvas size with the one the last fit stored and returns early when they
 * match.
 */
#include "content/NarrowScreenFitter.h"

#include "platform/scene/SceneObject.h"

#include <algorithm>

namespace tonvale::content {

void NarrowScreenFitter::tick(float) {
    scene::SceneObject& canvas = gameObject();
    const scene::Vec2 screen = canvas.size();
    if (screen.x == fitted_.x && screen.y == fitted_.y)
        return;
    const float scale = screen.x > 0.0f ? std::min(1.0f, screen.x / layoutWidth_) : 1.0f;
    canvas.rectTransform().localScale = {scale, scale};
    // With layout width 1580, no overhang and a 790 x 1280 screen, scale is 0.5 and the size
    // becomes 1580 x 2560, which still covers the screen.
    fitted_ = {screen.x / scale, (screen.y - 2.0f * overhang_) / scale + 2.0f * overhang_};
    canvas.setSize(fitted_);
}

} // namespace tonvale::content
