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
    bool raycastTarget_ = true;
};

// Catches touches over its object's rectangle and draws nothing.
class TouchArea : public Graphic {
public:
    TouchArea() = default;
};

} // namespace tonvale::scene
