#pragma once
// NarrowScreenFitter: keeps a full-screen root canvas laid out for the width its content was
// made for. On a screen narrower than that width (portrait windows, mostly) it scales the canvas
// down by screen width / layout width and makes it as much wider and taller, so that the canvas
// still covers the screen and its rows keep their room; on wider screens it changes nothing.
// A canvas that reaches `overhang` layout units past the screen at the top and at the bottom
// keeps that overhang in its own units, so that what its content places from its edges stays
// where it was on the screen. The controller sizes the canvas to the screen; the fitter refits
// whenever the size it finds is not the one it left.

#include "platform/scene/Component.h"
#include "platform/scene/Geometry.h"

namespace tonvale::content {

class NarrowScreenFitter : public scene::Component {
  public:
    // layoutWidth: layout units, > 0; overhang: layout units, >= 0.
    NarrowScreenFitter(float layoutWidth, float overhang)
        : layoutWidth_(layoutWidth), overhang_(overhang) {
        setWantsTick(true);
    }
    NarrowScreenFitter(const NarrowScreenFitter& o)
        : Component(o), layoutWidth_(o.layoutWidth_), overhang_(o.overhang_) {
        setWantsTick(true);
    }
    void tick(float dt) override;

  private:
    float layoutWidth_;
    float overhang_;
    scene::Vec2 fitted_{-1.0f, -1.0f}; // the size the last fit left
};

} // namespace tonvale::content
