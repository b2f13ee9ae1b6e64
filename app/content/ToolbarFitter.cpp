#include "content/ToolbarFitter.h"

#include "content/ScreenLayout.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>

namespace tonvale::content {

using scene::SceneObject;

namespace {
// Room kept between the scroll bar and the groups of buttons beside it.
constexpr float ROW_GAP = 8.0f;
// The controller moves the scroll bar 20 units left on screens narrower than 1.4 : 1, which
// every screen too narrow for the row is.
constexpr float SCROLL_BAR_SHIFT = 20.0f;

bool spansWidth(const scene::RectTransform& rt) {
    return rt.anchorMin.x == 0.0f && rt.anchorMax.x == 1.0f;
}
} // namespace

void ToolbarFitter::collect() {
    SceneObject& canvas = gameObject();
    float left = 0.0f, right = 0.0f, scrollWidth = 0.0f;
    for (int i = 0; i < canvas.childCount(); ++i) {
        SceneObject& o = canvas.child(i);
        const scene::RectTransform& rt = o.rectTransform();
        if (i == 0) {
            scrollWidth = rt.sizeDelta.x;
            placed_.push_back({&o, rt.anchoredPosition, rt.localScale, false, false, false});
        } else if (spansWidth(rt)) {
            // A full-screen layer: its cards shrink towards its centre.
            for (int j = 0; j < o.childCount(); ++j)
                placed_.push_back({&o.child(j), o.child(j).anchoredPosition(),
                                   o.child(j).rectTransform().localScale, true, true, false});
        } else {
            const bool inRow = rt.anchorMin.y == 0.5f && rt.anchorMax.y == 0.5f;
            // Hung from the toolbar's top edge, but raised most of the screen's height: placed
            // along the screen's top.
            const bool atTop =
                rt.anchorMin.y == 1.0f && rt.anchoredPosition.y > SCREEN_TOP_FROM_TOOLBAR / 2.0f;
            placed_.push_back({&o, rt.anchoredPosition, rt.localScale, true, inRow, atTop});
            if (inRow && rt.anchorMin.x == 0.0f)
                left = std::max(left, rt.anchoredPosition.x + rt.sizeDelta.x * 0.5f);
            if (inRow && rt.anchorMin.x == 1.0f)
                right = std::max(right, -rt.anchoredPosition.x + rt.sizeDelta.x * 0.5f);
        }
    }
    // The scroll bar stands in the middle, 20 units to the left: each group needs its side.
    const float half = scrollWidth * 0.5f;
    rowWidth_ = 2.0f * std::max(left + ROW_GAP + half + SCROLL_BAR_SHIFT,
                                right + ROW_GAP + half - SCROLL_BAR_SHIFT);
}

void ToolbarFitter::tick(float) {
    const float width = gameObject().size().x;
    if (width != fittedWidth_)
        fit(width);
}

void ToolbarFitter::fit(float width) {
    if (placed_.empty())
        collect();
    fittedWidth_ = width;
    scale_ = rowWidth_ > 0.0f ? std::min(1.0f, width / rowWidth_) : 1.0f;
    for (const Placed& p : placed_) {
        scene::RectTransform& rt = p.object->rectTransform();
        rt.localScale = {p.scale.x * scale_, p.scale.y * scale_};
        if (p.scaleX)
            rt.anchoredPosition.x = p.position.x * scale_;
        if (p.scaleY)
            rt.anchoredPosition.y = p.position.y * scale_;
        if (p.atScreenTop)
            rt.anchoredPosition.y =
                SCREEN_TOP_FROM_TOOLBAR + (p.position.y - SCREEN_TOP_FROM_TOOLBAR) * scale_;
    }
    if (alongTop)
        alongTop->rectTransform().localScale = {scale_, scale_};
}

} // namespace tonvale::content
