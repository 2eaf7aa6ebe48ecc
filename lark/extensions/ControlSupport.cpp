/*
 * Places sprites from the frame cache, converts colours between RGB and HSV and joins rectangles,
 * keeping no state between calls. The two conversions work as a pair: hsvFromRgb marks an
 * undefined hue as -1 for black and as not-a-number for a grey, and rgbFromHsv reads those marks
 * when the saturation is 0. A change to the marks in one therefore needs the matching change in
 * the other.
 */
#include "lark/extensions/ControlSupport.h"

#include <algorithm>
#include <cmath>

#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrameCache.h"

namespace lark {
namespace extension {

Sprite* ControlSupport::addSpriteToTarget(const std::string& frameName, Node* parent, const Vec2& position,
                                          const Vec2& anchor) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    // Both are checked before the sprite is made, so a failure leaves the parent untouched.
    if (frame == nullptr || parent == nullptr) {
        return nullptr;
    }
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    if (sprite == nullptr) {
        return nullptr;
    }
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchor);
    parent->addChild(sprite);
    return sprite;
}

ColourHSV ControlSupport::hsvFromRgb(const ColourRGBA& rgb) {
    ColourHSV out;
    const double max = std::max({rgb.r, rgb.g, rgb.b});
    const double min = std::min({rgb.r, rgb.g, rgb.b});
    out.v = max;
    if (!(max > 0.0)) {
        // Black: saturation 0, the hue undefined.
        out.h = -1.0;
        out.s = 0.0;
        return out;
    }
    const double delta = max - min;
    out.s = delta / max;
    // A grey has delta 0: its hue comes out not-a-number (0 / 0), which the
    // way back reads as undefined.
    if (rgb.r >= max) {
        out.h = (rgb.g - rgb.b) / delta;
    } else if (rgb.g >= max) {
        out.h = 2.0 + (rgb.b - rgb.r) / delta;
    } else {
        // The hue is first counted in sixths of the circle: (0.2, 0.4, 0.6) gives 4 + (0.2 - 0.4)
        // / 0.4 = 3.5, which is 210 degrees.
        out.h = 4.0 + (rgb.r - rgb.g) / delta;
    }
    out.h *= 60.0;
    // Red strongest with more blue than green lands below zero: (1, 0, 0.5) gives -30, stored as
    // 330.
    if (out.h < 0.0) {
        out.h += 360.0;
    }
    return out;
}

ColourRGBA ControlSupport::rgbFromHsv(const ColourHSV& hsv) {
    ColourRGBA out;
    out.a = 1.0;
    if (hsv.s <= 0.0) {
        const double grey = std::isnan(hsv.h) ? hsv.v : 0.0;
        out.r = out.g = out.b = grey;
        return out;
    }
    // Hues of 360 and above, and not-a-number, become 0 instead of wrapping round.
    const double hh = hsv.h < 360.0 ? hsv.h / 60.0 : 0.0;
    // Truncated toward zero; every negative sector (hues of -60 and
    // below) falls to the last case, without a cast of a huge value.
    const double whole = std::trunc(hh);
    const long i = whole >= 0.0 && whole <= 6.0 ? static_cast<long>(whole) : -1;
    const double ff = hh - whole;
    // For hue 210, saturation 2/3 and value 0.6, the sector is 3 and ff 0.5, so p is 0.2 and q
    // 0.4: the colour is (0.2, 0.4, 0.6).
    const double p = hsv.v * (1.0 - hsv.s);
    const double q = hsv.v * (1.0 - hsv.s * ff);
    const double t = hsv.v * (1.0 - hsv.s * (1.0 - ff));
    switch (i) {
        case 0:
            out.r = hsv.v, out.g = t, out.b = p;
            break;
        case 1:
            out.r = q, out.g = hsv.v, out.b = p;
            break;
        case 2:
            out.r = p, out.g = hsv.v, out.b = t;
            break;
        case 3:
            out.r = p, out.g = q, out.b = hsv.v;
            break;
        case 4:
            out.r = t, out.g = p, out.b = hsv.v;
            break;
        default:
            out.r = hsv.v, out.g = p, out.b = q;
            break;
    }
    return out;
}

Rect ControlSupport::unionOfRects(const Rect& a, const Rect& b) {
    const float minX = std::min(a.getMinX(), b.getMinX());
    const float minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX());
    const float maxY = std::max(a.getMaxY(), b.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace extension
}  // namespace lark
