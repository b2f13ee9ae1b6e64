#pragma once
// RaycastTarget: a graphic that draws nothing and only catches fingers. The scene puts it where
// an area must take touches without being drawn (a bar's whole rectangle, a panel's backdrop).
// No code calls it.

#include "platform/scene/Graphic.h"

class RaycastTarget : public tonvale::scene::Graphic {
  public:
    RaycastTarget() = default;
    RaycastTarget(const RaycastTarget&) = default;
    // Nothing to draw: the mesh is empty and is never marked for redrawing.
    void appendDraw(tonvale::scene::DrawList&, const tonvale::scene::Affine2&,
                    const tonvale::scene::Rect&, float) const override {}
};
