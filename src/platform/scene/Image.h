#pragma once
// Image: a picture (by image key, e.g. "art/bar_wood") tinted by its colour and stretched over
// the object's rectangle. An empty key draws a plain rectangle of the colour. Disabling the
// component stops drawing (and hit testing) without hiding the object's children.

#include "platform/scene/Graphic.h"

#include <string>

namespace tonvale::scene {

class Image : public Graphic {
  public:
    Image() = default;
    explicit Image(std::string imageKey, Color color = Color::white()) : key_(std::move(imageKey)) {
        setColor(color);
    }

    const std::string& imageKey() const { return key_; }
    void setImageKey(std::string key) { key_ = std::move(key); }
    // Fit the picture inside the rectangle keeping its aspect ratio.
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool on) { preserveAspect_ = on; }

    void appendDraw(DrawList& out, const Affine2& world, const Rect& rect,
                    float alpha) const override;

  private:
    std::string key_;
    bool preserveAspect_ = false;
};

} // namespace tonvale::scene
