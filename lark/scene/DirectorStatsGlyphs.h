// The statistics display's glyph image, built into the program: a PNG of
// 999 x 54 RGBA pixels with the characters from '.' (46) to '~' (126) in
// code order, one per cell 12 pixels wide, glyphs within the top 32 rows.
#pragma once

#include <cstddef>

namespace lark {

extern const unsigned char kStatsGlyphsPng[];
extern const std::size_t kStatsGlyphsPngSize;

}  // namespace lark
