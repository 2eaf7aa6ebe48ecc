// Conversions between straight and premultiplied alpha over RGBA8888 pixels,
// in place or into a row buffer.
#pragma once

#include <cstddef>

namespace lark {

// Each colour channel c of every pixel becomes (c x (a + 1)) >> 8; alpha
// stays. (For c = 4, a = 191 this gives 3 where c x a / 255 would give 2.)
void premultiplyAlpha(unsigned char* rgba, size_t pixelCount);

// The inverse for writing files that store straight alpha: c x 255 / a
// rounded and clamped to 255; a fully transparent pixel becomes 0, 0, 0, 0.
void unpremultiplyAlpha(const unsigned char* rgba, unsigned char* out, size_t pixelCount);

}  // namespace lark
