/*
 * Appends a single quad that covers the object's rectangle.
 */
#include "platform/scene/Image.h"

namespace tonvale::scene {

void Image::appendDraw(DrawList& out, const Affine2& world, const Rect& rect, float alpha) const {
    DrawItem item;
    item.kind = DrawItem::Kind::Quad;
    item.transform = world;
    item.rect = rect;
    item.color = drawColor(alpha);
    // Borrowed address: the item must not outlive this image.
    item.imageKey = &key_;
    item.preserveAspect = preserveAspect_;
    out.push_back(item);
}

} // namespace tonvale::scene
