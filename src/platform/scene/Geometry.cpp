/*
 * Builds, inverts and measures the affine transforms, and maps rectangles through them. Matrices
 * are stored by columns: (a, b) is the transformed x axis and (c, d) the y axis.
 */
#include "platform/scene/Geometry.h"

#include <algorithm>
#include <numbers>

namespace tonvale::scene {

Affine2 Affine2::rotation(float degrees) {
    if (degrees == 0.0f)
        return {};
    double r = double(degrees) * std::numbers::pi / 180.0;
    float c = float(std::cos(r));
    float s = float(std::sin(r));
    return {c, s, -s, c, 0, 0};
}

Affine2 Affine2::trs(Vec2 t, float degrees, Vec2 s) {
    // Skipping the rotation keeps unrotated transforms free of trigonometric rounding.
    if (degrees == 0.0f)
        return {s.x, 0, 0, s.y, t.x, t.y};
    Affine2 r = rotation(degrees);
    // Scale applies before rotation, so each axis column takes its own factor: 90 degrees with
    // scale (2, 3) sends (1, 0) to about (0, 2).
    return {r.a * s.x, r.b * s.x, r.c * s.y, r.d * s.y, t.x, t.y};
}

Affine2 Affine2::inverse() const {
    float det = determinant();
    if (std::fabs(det) < 1e-12f) {
        constexpr float FAR = 1e30f;
        return {0, 0, 0, 0, FAR, FAR};
    }
    float inv = 1.0f / det;
    Affine2 r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
    // The offset is undone through the inverted axes: scale 2 with tx 10 gives a = 0.5 and tx =
    // -5.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

float Affine2::rotationDegrees() const {
    return float(std::atan2(double(b), double(a)) * 180.0 / std::numbers::pi);
}

Vec2 Affine2::axisScale() const {
    float sx = std::sqrt(a * a + b * b);
    float sy = std::sqrt(c * c + d * d);
    // a mirrored transform keeps its mirror on the y axis
    if (determinant() < 0)
        sy = -sy;
    // Scale (-2, 3) comes back as (2, -3), the mirror being counted as part of the rotation.
    return {sx, sy};
}

std::array<Vec2, 4> corners(const Affine2& t, const Rect& r) {
    return {t.apply({r.xMin(), r.yMin()}), t.apply({r.xMin(), r.yMax()}),
            t.apply({r.xMax(), r.yMax()}), t.apply({r.xMax(), r.yMin()})};
}

Bounds bounds(const Affine2& t, const Rect& r) {
    const auto c = corners(t, r);
    // Starting from a real corner, not zero, keeps the origin out of the box.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {{x0, y0}, {x1, y1}};
}

} // namespace tonvale::scene
