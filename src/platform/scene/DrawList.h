#pragma once
// DrawList: what the renderer draws for one frame, in order (later items over earlier ones).
//
// Quads and texts carry a world transform (the object's local space, pivot at origin, to world)
// and a rectangle in that local space; the renderer maps world to pixels through the camera.
// Clip items bracket the items drawn inside a clipping object: PushClip narrows the clip to the
// world quad of its transform and rect (intersected with the current one), PopClip restores the
// previous clip. Strings are referenced, not copied: a draw list is valid until the scene
// changes.

#include "platform/scene/Color.h"
#include "platform/scene/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvale::scene {

enum class TextAlignment;

struct DrawItem {
    enum class Kind { Quad, Text, PushClip, PopClip };
    Kind kind = Kind::Quad;
    Affine2 transform; // local -> world
    Rect rect;         // in local space
    Color color;       // alpha already multiplied by group alphas
    const std::string* imageKey =
        nullptr; // Quad: picture key ("art/bar_wood"); null or empty: plain colour
    const std::string* text = nullptr; // Text: UTF-8
    float fontSize = 0.0f;             // Text: layout units
    int alignment = 0;                 // Text: a TextAlignment value
    bool preserveAspect = false;       // Quad: fit the picture inside rect keeping its aspect
};

using DrawList = std::vector<DrawItem>;

// A content hash of one item (its kind, transform, rectangle, colour, picture key, text and
// text settings, with the strings' contents, not their addresses), chained from `seed`: two
// frames whose items hash alike look alike. Chaining the previous item's hash in makes the
// order count too.
constexpr std::uint64_t DRAW_HASH_SEED = 0xcbf29ce484222325ULL;
std::uint64_t drawItemHash(const DrawItem& item, std::uint64_t seed = DRAW_HASH_SEED);
// The chained hash of a whole list.
std::uint64_t drawListHash(const DrawList& list);

} // namespace tonvale::scene
