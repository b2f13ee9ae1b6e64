#include "platform/scene/Camera.h"

#include "platform/scene/SceneObject.h"

namespace tonvale::scene {

Rect Camera::viewRect() const {
    Vec2 c = gameObjectOrNull() ? gameObject().worldPosition() : Vec2{};
    float h = size_ * 2.0f;
    float w = h * aspect_;
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

Affine2 Camera::worldToScreenTransform(Vec2 screenSize) const {
    Rect v = viewRect();
    float sx = v.width > 0 ? screenSize.x / v.width : 0.0f;
    float sy = v.height > 0 ? screenSize.y / v.height : 0.0f;
    // x grows right in both; y grows up in the world and down on screen.
    return {sx, 0, 0, -sy, -v.x * sx, v.yMax() * sy};
}

Vec2 Camera::worldToScreen(Vec2 world, Vec2 screenSize) const {
    return worldToScreenTransform(screenSize).apply(world);
}

Vec2 Camera::screenToWorld(Vec2 pixel, Vec2 screenSize) const {
    return worldToScreenTransform(screenSize).inverse().apply(pixel);
}

} // namespace tonvale::scene
