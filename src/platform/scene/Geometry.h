#pragma once
// Small value types of the scene's 2D geometry: points, rectangles and affine transforms.
// Layout units throughout; y points up; angles in degrees where a caller sees them.

#include <array>
#include <cmath>

namespace tonvale::scene {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    // Component-wise product (scale a size by fractions).
    constexpr Vec2 scaled(Vec2 o) const { return {x * o.x, y * o.y}; }
    float length() const { return std::sqrt(x * x + y * y); }
};

// Axis-aligned rectangle: (x, y) is the lower-left corner, width and height are >= 0.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Inclusive of the lower and left edges, exclusive of the upper and right ones.
    constexpr bool contains(Vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

// 2D affine transform: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2 {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static constexpr Affine2 identity() { return {}; }
    static constexpr Affine2 translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine2 scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // degrees counter-clockwise (y up)
    static Affine2 rotation(float degrees);
    // translate * rotate * scale, the order of a layout object's local transform.
    static Affine2 trs(Vec2 t, float degrees, Vec2 s);

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Direction only (no translation).
    constexpr Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    constexpr Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    constexpr float determinant() const { return a * d - b * c; }
    // The inverse; a singular transform (zero scale) gives a transform that maps everything to
    // a far-away point, so hit tests against it fail instead of dividing by zero.
    Affine2 inverse() const;
    constexpr Vec2 origin() const { return {tx, ty}; }
    // Rotation in degrees of the x axis.
    float rotationDegrees() const;
    // Lengths of the transformed unit axes.
    Vec2 axisScale() const;
};

// The four corners of r under t: lower-left, upper-left, upper-right, lower-right (clockwise
// from the bottom left, the order a game engine's world corners use).
std::array<Vec2, 4> corners(const Affine2& t, const Rect& r);
// The axis-aligned box around r under t (around its four corners): its lowest and highest
// coordinates.
struct Bounds {
    Vec2 min;
    Vec2 max;
};
Bounds bounds(const Affine2& t, const Rect& r);

} // namespace tonvale::scene
