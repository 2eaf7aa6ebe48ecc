// Rectangle: lower-left origin and size. Width and height may be negative;
// they are stored as given.
#pragma once

#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class Rect {
public:
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    void setRect(float x, float y, float width, float height) {
        origin.x = x;
        origin.y = y;
        size.width = width;
        size.height = height;
    }

    // Origins equal per Vec2::equals and sizes per Size::equals.
    bool equals(const Rect& rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }

    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }

    // Edges included.
    bool containsPoint(const Vec2& point) const {
        return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
    }

    // Rectangles that only touch intersect.
    bool intersectsRect(const Rect& rect) const {
        return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
                 rect.getMaxY() < getMinY());
    }

    static const Rect ZERO;

    Vec2 origin;
    Size size;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace lark
