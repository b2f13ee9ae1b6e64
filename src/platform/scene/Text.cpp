/*
 * Adds one text item to the draw list, or none for an empty string; the item points at text_, so
 * the label must outlive its use.
 */
#include "platform/scene/Text.h"

namespace tonvale::scene {

void Text::appendDraw(DrawList& out, const Affine2& world, const Rect& rect, float alpha) const {
    if (text_.empty())
        return;
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.transform = world;
    item.rect = rect;
    item.color = drawColor(alpha);
    item.text = &text_;
    item.fontSize = fontSize_;
    item.alignment = static_cast<int>(alignment_);
    out.push_back(item);
}

} // namespace tonvale::scene
