#include "lark/base/math/Color.h"

namespace lark {

uint8_t colorByteFromFloat(float value) {
    const float scaled = value * 255.0f;
    int32_t truncated;
    // A float outside the int32 range has no defined conversion; saturate
    // it, so +inf keeps the low byte of INT32_MAX (255) and -inf that of
    // INT32_MIN (0). NaN carries no value at all.
    if (scaled != scaled) {
        truncated = 0;
    } else if (scaled >= 2147483648.0f) {
        truncated = INT32_MAX;
    } else if (scaled < -2147483648.0f) {
        truncated = INT32_MIN;
    } else {
        truncated = static_cast<int32_t>(scaled);
    }
    return static_cast<uint8_t>(static_cast<uint32_t>(truncated) & 0xFFu);
}

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color3B::Color3B(const Color4F& color)
    : r(colorByteFromFloat(color.r)), g(colorByteFromFloat(color.g)), b(colorByteFromFloat(color.b)) {}

Color4B::Color4B(const Color4F& color)
    : r(colorByteFromFloat(color.r)),
      g(colorByteFromFloat(color.g)),
      b(colorByteFromFloat(color.b)),
      a(colorByteFromFloat(color.a)) {}

bool Color4B::operator==(const Color4F& c) const {
    return *this == Color4B(c);
}

bool Color4F::operator==(const Color4B& c) const {
    return r == c.r / 255.0f && g == c.g / 255.0f && b == c.b / 255.0f && a == c.a / 255.0f;
}

}  // namespace lark
