// The font of a bitmap-font file: its atlas has the file's page image as
// its only page and one letter definition per character of the file.
// Configurations come from the parse cache (FNTConfigLoadFile).
#pragma once

#include <memory>
#include <string>

#include "lark/base/math/Vec2.h"
#include "lark/text/Font.h"

namespace lark {

class BMFontConfiguration;

class FontFNT : public Font {
public:
    // Null when the file cannot be parsed or its page image cannot be
    // loaded. Autoreleased. The image offset is in pixels.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Releases every cached configuration.
    static void purgeCachedData();

    ~FontFNT() override;

    FontAtlas* createFontAtlas() override;
    // Entry i is the kerning of units i and i + 1; the last entry is 0.
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;
    // The size the font was generated at.
    int getOriginalFontSize() const;
    void setFontSize(float fontSize) { _fontSize = fontSize; }
    const BMFontConfiguration* getConfiguration() const { return _configuration; }

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
    float _fontSize = 0.0f;
};

}  // namespace lark
