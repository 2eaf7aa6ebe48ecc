// A source of glyphs behind atlas-based labels: TrueType (FontFreeType),
// bitmap-font files (FontFNT) and character maps (FontCharMap). Each makes
// one FontAtlas that holds the glyph images and the letter definitions.
#pragma once

#include <memory>
#include <string>

#include "lark/base/Ref.h"

namespace lark {

class FontAtlas;

class Font : public Ref {
public:
    ~Font() override = default;

    // The font's atlas, or null when it cannot be made.
    virtual FontAtlas* createFontAtlas() = 0;
    // One kerning amount per UTF-16 unit of the text (how each font fills
    // it is its own), or null; outNumLetters receives the number of units.
    virtual std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                    int& outNumLetters) const = 0;
    // The line height of fonts that know it (TrueType); 0 otherwise.
    virtual int getFontMaxHeight() const { return 0; }
};

}  // namespace lark
