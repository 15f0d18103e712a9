/*
 * Small value types for 2-D layout that hold floats or bytes and own nothing. Equality compares
 * members exactly, with no tolerance for rounding. A rectangle is stored as origin plus size, and
 * its other edges are computed from those on each call. Transforms carry points and rectangles
 * from one coordinate space to another; they are chained with operator* and undone with inverse().
 */
#pragma once
// Points, sizes, rectangles, colours and 2-D affine transforms in design units.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(Vec2 o) const { return (*this - o).length(); }
};
using Point = Vec2;

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMidY() const { return origin.y + size.height / 2; }
    // Negative sizes count as empty too, so the tests below never compare a maximum edge that lies
    // before its minimum.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // An empty rectangle (a node scaled to 0) contains nothing.
    bool containsPoint(Vec2 p) const {
        // All four edges are inside, so a point on the border shared by two adjacent rectangles is
        // in both.
        return !isEmpty() && p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    bool intersectsRect(const Rect& r) const {
        // Touching counts: (0, 0, 10, 10) and (10, 0, 5, 5) meet at x = 10, and since 10 < 10 is
        // false they intersect.
        return !isEmpty() && !r.isEmpty() &&
               !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    bool operator==(const Rect&) const = default;
};

struct Rgb {
    uint8_t r = 255, g = 255, b = 255;
    bool operator==(const Rgb&) const = default;
    static constexpr Rgb white() { return {255, 255, 255}; }
    static constexpr Rgb black() { return {0, 0, 0}; }
};

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// Column form: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // (this * o): apply o first, then this.
    AffineTransform operator*(const AffineTransform& o) const {
        // If this scales by 2 and o moves x by 5, tx is 2 * 5 + 0 = 10: the move is scaled as
        // well.
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    AffineTransform inverse() const {
        float det = a * d - b * c;
        // A zero scale cannot be undone; the all-zero result avoids the division and sends every
        // point to (0, 0).
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // For a = 2, d = 4, tx = 10, ty = 20 the determinant is 8, giving ia = 0.5, id = 0.25 and
        // a translation of (-5, -5), which takes (10, 20) back to (0, 0).
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // Axis-aligned box of a rectangle under this transform.
    Rect applyToRect(const Rect& r) const {
        // All four corners are needed because rotation can make any of them the extreme one. A
        // quarter turn (a = 0, b = 1, c = -1, d = 0) takes (0, 0, 10, 4) to (-4, 0, 4, 10).
        Vec2 p[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                     apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (auto& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

}  // namespace engine
