#pragma once
// RectTransform: the layout rectangle of a scene object, with a game-engine UI's semantics.
//
// Anchors are fractions of the parent's rectangle; the pivot is a fraction of the object's own
// rectangle. The object's size is the anchors' span times the parent's size plus sizeDelta (so
// with equal anchors sizeDelta is the size). anchoredPosition is the pivot's offset from the
// anchor reference point (the point between the anchors at the pivot's fractions). Rotation z
// turns the object about its pivot, counter-clockwise in degrees; localScale scales about it.
// A root object has no parent rectangle: its pivot sits at anchoredPosition and its size is
// sizeDelta.

#include "platform/scene/Geometry.h"

namespace tonvale::scene {

struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};
    float rotation = 0.0f; // z, degrees
    Vec2 localScale{1.0f, 1.0f};

    // Sets both anchors to one point.
    void setAnchors(Vec2 anchor) { anchorMin = anchorMax = anchor; }
    // Stretches over the whole parent (anchors 0,0..1,1, sizeDelta 0).
    void stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }

    // The local rectangle, relative to the pivot, for a parent rectangle of parentSize.
    Rect rectIn(Vec2 parentSize) const {
        Vec2 size = (anchorMax - anchorMin).scaled(parentSize) + sizeDelta;
        return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    }
    // The pivot's position in the parent's local space (parentRect relative to its pivot).
    Vec2 localPositionIn(const Rect& parentRect) const {
        Vec2 lo = parentRect.min() + anchorMin.scaled(parentRect.size());
        Vec2 hi = parentRect.min() + anchorMax.scaled(parentRect.size());
        Vec2 ref{lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};
        return ref + anchoredPosition;
    }
};

} // namespace tonvale::scene
