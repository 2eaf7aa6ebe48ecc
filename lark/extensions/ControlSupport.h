// What the controls share: colour-space conversion between RGB and HSV,
// the union of two rectangles and sprites placed from the frame cache.
#pragma once

#include <string>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class Node;
class Sprite;

namespace extension {

// r, g, b, a in 0 .. 1.
struct ColourRGBA {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

// h in degrees, 0 up to 360; -1 (black) or not-a-number (a grey) mark a
// hue that is undefined. s and v in 0 .. 1.
struct ColourHSV {
    double h = 0.0;
    double s = 0.0;
    double v = 0.0;
};

class ControlSupport {
public:
    // A sprite of the named frame of the sprite-frame cache, placed and
    // added to the parent; null (nothing added) when the cache lacks it.
    static Sprite* addSpriteToTarget(const std::string& frameName, Node* parent, const Vec2& position,
                                     const Vec2& anchor);
    static ColourHSV hsvFromRgb(const ColourRGBA& rgb);
    // Alpha 1.
    static ColourRGBA rgbFromHsv(const ColourHSV& hsv);
    // The smallest rectangle holding both; an empty one still holds its
    // origin.
    static Rect unionOfRects(const Rect& a, const Rect& b);

    ControlSupport() = delete;
};

}  // namespace extension
}  // namespace lark
