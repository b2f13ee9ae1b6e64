#pragma once
// Graphic: a component that draws something in its object's rectangle and can catch touches.
// `raycastTarget` makes the object a hit-test target while enabled. A Graphic subclass that
// draws nothing (appendDraw left empty) catches touches without being drawn.

#include "platform/scene/Color.h"
#include "platform/scene/Component.h"
#include "platform/scene/DrawList.h"

namespace tonvale::scene {

class Graphic : public Component {
  public:
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    // A multiplier on the colour when drawn, owned by the widget that shows its pressed or
    // disabled state through this graphic (code keeps reading and setting color()).
    const Color& tint() const { return tint_; }
    void setTint(const Color& t) { tint_ = t; }
    // color() times tint(), times a group alpha.
    Color drawColor(float alpha) const {
        return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b,
                color_.a * tint_.a * alpha};
    }
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    // Appends this graphic's items; world = the object's local-to-world transform, rect = the
    // object's local rectangle, alpha = the product of the group alphas above it.
    virtual void appendDraw(DrawList& out, const Affine2& world, const Rect& rect,
                            float alpha) const {}

  protected:
    Graphic();
    Graphic(const Graphic&) = default;

  private:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    bool raycastTarget_ = true;
};

// Catches touches over its object's rectangle and draws nothing.
class TouchArea : public Graphic {
  public:
    TouchArea() = default;
};

} // namespace tonvale::scene
