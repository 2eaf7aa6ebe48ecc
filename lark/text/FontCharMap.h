// The font of a character map: one image cut into a grid of equal cells
// holding consecutive characters row by row from a first character. Its
// atlas has the image as its only page and one letter definition per whole
// cell; there is no kerning.
#pragma once

#include <memory>
#include <string>

#include "lark/text/Font.h"

namespace lark {

class Texture2D;

class FontCharMap : public Font {
public:
    // From a property list ("textureFilename", "itemWidth", "itemHeight",
    // "firstChar"); null when the image cannot be loaded or the cell size is
    // not usable. Autoreleased.
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap);
    // Null only when the texture is null or the cell size is not usable:
    // at least 1 x 1 pixel and no larger than the image.
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // Taken from the texture cache, not retained: the atlas holds it.
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

}  // namespace lark
