/*
 * Turns a parsed bitmap-font configuration into a font and its atlas. create takes the
 * configuration from the parse cache and checks that the page image loads; the constructor retains
 * the configuration, so it outlives a purge of that cache. createFontAtlas then converts the
 * characters' pixel rectangles by the content scale and registers them as letters of page 0.
 * Kerning comes straight from the configuration and needs no atlas.
 */
#include "lark/text/FontFNT.h"

#include <cmath>
#include <limits>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "lark/text/BMFontConfiguration.h"
#include "lark/text/FontAtlas.h"

namespace lark {

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (configuration == nullptr) {
        return nullptr;
    }
    TextureCache* textures = Director::getInstance()->getTextureCache();
    if (textures == nullptr || textures->addImage(configuration->getAtlasName()) == nullptr) {
        log("FontFNT::create: the page image %s of %s cannot be loaded",
            printableName(configuration->getAtlasName()).c_str(), printableName(fntFilePath).c_str());
        return nullptr;
    }
    auto* font = new FontFNT(configuration, imageOffset);
    font->autorelease();
    return font;
}

void FontFNT::purgeCachedData() {
    FNTConfigRemoveCache();
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _fontSize(static_cast<float>(configuration->getFontSize())) {
    _configuration->retain();
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The offset arrives in pixels and is kept divided by the content scale, the unit of the
    // letter rectangles it is added to: 4 pixels at scale 2 are stored as 2.
    _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
}

FontFNT::~FontFNT() {
    _configuration->release();
}

int FontFNT::getOriginalFontSize() const {
    return _configuration->getFontSize();
}

std::unique_ptr<int[]> FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                 int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) {
        return nullptr;
    }
    // Zero-filled, since the loop stops one unit early: a text of one unit gets a single 0, and
    // the last entry has no right-hand neighbour to ask about.
    std::unique_ptr<int[]> kernings(new int[text.size()]());
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        kernings[i] = _configuration->getKerningAmount(text[i], text[i + 1]);
    }
    return kernings;
}

FontAtlas* FontFNT::createFontAtlas() {
    if (_configuration->getFontDefDictionary().empty() || _configuration->getCharacterSet().empty() ||
        _configuration->getCommonHeight() == 0) {
        return nullptr;
    }
    auto* atlas = new FontAtlas(*this);
    const float originalSize = static_cast<float>(_configuration->getFontSize());
    // A file that states no size is drawn at its own size.
    const float factor =
        std::fabs(_fontSize - originalSize) < std::numeric_limits<float>::epsilon() || originalSize <= 0.0f
            ? 1.0f
            : _fontSize / originalSize;
    // The line height follows the size set on the font: a file generated at 32 with a common
    // height of 36, used at 48, gives a factor of 1.5 and a line height of 54.
    atlas->setLineHeight(static_cast<float>(_configuration->getCommonHeight()) * factor);

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const auto& entry : _configuration->getFontDefDictionary()) {
        const BMFontDef& character = entry.second;
        // Letters are keyed by one UTF-16 unit; a larger code cut to 16 bits could land on another
        // letter, as 0x1F600 would become 0xF600.
        if (character.charID > 0xFFFF) {
            continue;
        }
        const Rect rect(character.rect.origin.x / scale, character.rect.origin.y / scale,
                        character.rect.size.width / scale, character.rect.size.height / scale);
        FontLetterDefinition definition;
        definition.offsetX = character.xOffset;
        definition.offsetY = character.yOffset;
        definition.U = rect.origin.x + _imageOffset.x;
        definition.V = rect.origin.y + _imageOffset.y;
        definition.width = rect.size.width;
        definition.height = rect.size.height;
        definition.textureID = 0;
        definition.validDefinition = true;
        definition.xAdvance = character.xAdvance;
        atlas->addLetterDefinition(static_cast<char16_t>(character.charID), definition);
    }

    // Asked for again by name, since the font keeps no pointer to the page that create loaded; on
    // failure the half-built atlas is released.
    TextureCache* textures = Director::getInstance()->getTextureCache();
    Texture2D* page = textures == nullptr ? nullptr : textures->addImage(_configuration->getAtlasName());
    if (page == nullptr) {
        log("FontFNT::createFontAtlas: the page image %s cannot be loaded",
            printableName(_configuration->getAtlasName()).c_str());
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(page, 0);
    return atlas;
}

}  // namespace lark
