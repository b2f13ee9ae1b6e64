#pragma once
// Camera: an orthographic view centred on its object's world position. The screen shows the
// world rectangle 2 x orthographicSize high and 2 x orthographicSize x aspect wide. The backend
// sets the aspect from the window; the content chooses the half-height.

#include "platform/scene/Component.h"
#include "platform/scene/Geometry.h"

namespace tonvale::scene {

class Camera : public Component {
  public:
    explicit Camera(float orthographicSize = 540.0f, float aspect = 16.0f / 9.0f)
        : size_(orthographicSize), aspect_(aspect) {}

    // Half-height of the view in layout units (> 0).
    float orthographicSize() const { return size_; }
    void setOrthographicSize(float halfHeight) { size_ = halfHeight; }
    // Width / height of the screen (> 0).
    float aspect() const { return aspect_; }
    void setAspect(float aspect) { aspect_ = aspect; }

    // The world rectangle on screen.
    Rect viewRect() const;
    // Pixel coordinates (origin top-left, y down) of a screen of screenSize pixels to world,
    // and back.
    Vec2 screenToWorld(Vec2 pixel, Vec2 screenSize) const;
    Vec2 worldToScreen(Vec2 world, Vec2 screenSize) const;
    // World to pixels as an affine transform (for the renderer).
    Affine2 worldToScreenTransform(Vec2 screenSize) const;

  private:
    float size_;
    float aspect_;
};

} // namespace tonvale::scene
