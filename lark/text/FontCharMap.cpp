/*
 * Turns an image cut into equal cells into a font, where each cell is the glyph of one consecutive
 * character code. The create overloads that take a file load the image and end in the one that
 * takes a texture, which checks the cell size. createFontAtlas then numbers the cells row by row
 * from the first character and fills a complete atlas, with the image as its only page.
 */
#include "lark/text/FontCharMap.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Value.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "lark/text/FontAtlas.h"

namespace lark {
namespace {

// The number of different UTF-16 units, and so the most definitions an atlas can hold.
constexpr long kCodeUnits = 0x10000;

Texture2D* loadImage(const std::string& path) {
    TextureCache* textures = Director::getInstance()->getTextureCache();
    Texture2D* texture = textures == nullptr ? nullptr : textures->addImage(path);
    if (texture == nullptr) {
        log("FontCharMap: the image %s cannot be loaded", printableName(path).c_str());
    }
    return texture;
}

int intValue(const ValueMap& dictionary, const char* key) {
    auto found = dictionary.find(key);
    // A missing key reads as 0. For the cell sizes that makes create refuse the font; for the
    // first character it means that codes start at 0.
    return found == dictionary.end() ? 0 : found->second.asInt();
}

}  // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plistFile);
    if (path.empty()) {
        UnloadableFiles::notFound("FontCharMap", plistFile);
        return nullptr;
    }
    // The image is named relative to the plist: for /a/fonts/digits.plist the directory is
    // /a/fonts/.
    const size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? path : path.substr(0, slash) + "/";
    const ValueMap dictionary = files->getValueMapFromFile(plistFile);
    auto name = dictionary.find("textureFilename");
    const std::string image =
        directory + (name == dictionary.end() ? std::string() : name->second.asString());
    Texture2D* texture = loadImage(image);
    if (texture == nullptr) {
        return nullptr;
    }
    return create(texture, intValue(dictionary, "itemWidth"), intValue(dictionary, "itemHeight"),
                  intValue(dictionary, "firstChar"));
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startCharMap) {
    Texture2D* texture = loadImage(charMapFile);
    return texture == nullptr ? nullptr : create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (texture == nullptr) {
        return nullptr;
    }
    // Both sizes must be positive, as createFontAtlas divides by them.
    if (itemWidth <= 0 || itemHeight <= 0 || itemWidth > texture->getPixelsWide() ||
        itemHeight > texture->getPixelsHigh()) {
        log("FontCharMap: cells of %d x %d pixels do not cut a %d x %d image", itemWidth, itemHeight,
            texture->getPixelsWide(), texture->getPixelsHigh());
        return nullptr;
    }
    auto* font = new FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    // The caller gets no reference of its own. An atlas made from the font retains it and so keeps
    // it alive.
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

std::unique_ptr<int[]> FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& /*text*/,
                                                                     int& /*outNumLetters*/) const {
    // Null stands for no kerning, and the letter count is left untouched.
    return nullptr;
}

FontAtlas* FontCharMap::createFontAtlas() {
    // The font is not a FontFreeType, so the constructor opens no page and everything is filled in
    // here. The caller receives the atlas's first reference.
    auto* atlas = new FontAtlas(*this);
    const Size imageSize = _texture->getContentSizeInPixels();
    // Partial cells at the right and bottom edges are dropped: an image 100 pixels wide with 16
    // pixel cells has 6 columns.
    const long rows = static_cast<long>(imageSize.height / _itemHeight);
    const long columns = static_cast<long>(imageSize.width / _itemWidth);
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const float scale = Director::getInstance()->getContentScaleFactor();
    FontLetterDefinition definition;
    definition.textureID = 0;
    definition.validDefinition = true;
    definition.width = static_cast<float>(_itemWidth) / scale;
    definition.height = static_cast<float>(_itemHeight) / scale;
    // The advance stays in pixels, unlike the width and height above, which are divided by the
    // content scale.
    definition.xAdvance = _itemWidth;

    // Codes wrap around at 16 bits, so a later cell replaces the one 65536
    // cells before it: only the last 65536 cells decide the definitions.
    const long cells = rows * columns;
    const auto firstChar = static_cast<uint16_t>(_mapStartChar);
    // With 70000 cells the loop starts at cell 4464.
    for (long cell = cells > kCodeUnits ? cells - kCodeUnits : 0; cell < cells; ++cell) {
        const long row = cell / columns;
        const long column = cell % columns;
        definition.U = static_cast<float>(column * _itemWidth) / scale;
        definition.V = static_cast<float>(row * _itemHeight) / scale;
        // With 16 columns and first character 48, cell 17 lies in row 1, column 1 and becomes code
        // 65, the letter A. For 16 pixel cells at scale 2, its U and V are both 8.
        atlas->addLetterDefinition(static_cast<char16_t>((firstChar + cell) & 0xFFFF), definition);
    }
    // Slot 0 matches the textureID in the definitions. The atlas takes its own reference to the
    // texture.
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace lark
