// Draws a text with a system font into an RGBA bitmap, with FreeType.
//
// The font is looked up by the last path component of its name without the
// extension, falling back to the system font. Lines break at spaces (inside
// a word when a word alone is too wide) and at line feeds; each line is
// aligned inside the text's box, and the box inside the bitmap. An outline
// is stroked before the fill. Glyph positions are not snapped to pixels.
//
// Sizes: with 0 dimensions the bitmap fits the measured text (rounded up);
// otherwise it has the given dimensions. Overflow 2 (shrink) lowers the
// font size until the text fits the dimensions. renderDrawnPart makes only
// the part of that bitmap the text is drawn in (its measured box, placed by
// the alignment), with the same pixels there: a letter in a large text area
// is a bitmap of the letter's size, not of the area's. A bitmap larger than
// the maximum texture size (once known), or than 2 GiB, is refused; so is
// one the thread's allocation allowance refuses (AllocationAllowance.h),
// which is charged for the bitmap before it is made.
//
// measure and measureDrawnPart work out the sizes render and
// renderDrawnPart would give, without drawing.
// The faces come from the face cache (SystemFontFaceCache), which lends each
// to one render at a time: renders on several threads never share a face.
#pragma once

#include <cstdint>

#include "lark/base/Data.h"
#include "lark/base/FontDefinition.h"

namespace lark {

class DeviceTextRenderer {
public:
    // The part of a text's whole bitmap that it is drawn in, in pixels from
    // the whole bitmap's top-left corner, and the whole bitmap's size.
    struct DrawnPart {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int bitmapWidth = 0;
        int bitmapHeight = 0;
    };

    // align is a Device::TextAlign code. Empty result, outputs untouched,
    // on failure.
    static Data render(const char* text, const FontDefinition& definition, uint8_t align, int& width,
                       int& height, bool& hasPremultipliedAlpha);
    // The width and height render would give; false, outputs untouched, where
    // render would fail.
    static bool measure(const char* text, const FontDefinition& definition, int& width, int& height);
    // Only the drawn part of that bitmap: width x height pixels of it, rows
    // top to bottom. Empty result, outputs untouched, on failure.
    static Data renderDrawnPart(const char* text, const FontDefinition& definition, uint8_t align,
                                DrawnPart& part, bool& hasPremultipliedAlpha);
    static bool measureDrawnPart(const char* text, const FontDefinition& definition, uint8_t align,
                                 DrawnPart& part);
    // The bitmaps rendered since the process started.
    static uint64_t renderCount();
};

}  // namespace lark
