/*
 * Packs rendered glyphs left to right in rows, and rows top to bottom, into one in-memory page
 * that is mirrored to a texture. Text enters through prepareLetterDefinitions, which asks
 * findNewCharacters for codes, has placeGlyph draw each one and then uploads the touched rows in
 * one go. The pen position, row height, page number and buffer are shared by these steps, so they
 * have to change together. Atlases of fonts other than FontFreeType skip all this and only store
 * the definitions and textures given to them.
 */
#include "lark/text/FontAtlas.h"

#include <algorithm>
#include <cstring>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/text/Font.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/text/FontFreeType.h"
#include "lark/text/FreeTypeLibrary.h"
#include "lark/text/GB2312Converter.h"
#include "lark/text/TextColorStateCache.h"

namespace lark {

const char* const FontAtlas::kPurgeEventName = "__lk_PURGE_FONTATLAS";
const char* const FontAtlas::kResetEventName = "__lk_RESET_FONTATLAS";

namespace {

// Split evenly around a distance-field glyph: 3 of the 6 pixels count for each side when
// placeGlyph works out the offsets.
constexpr int kDistanceFieldPadding = 6;

float contentScaleFactor() {
    return Director::getInstance()->getContentScaleFactor();
}

}  // namespace

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    // This cast decides what kind of atlas this is: a null result means it never renders by
    // itself, and the other methods test the pointer for that.
    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    if (_fontFreeType == nullptr) {
        return;
    }
    _lineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    _letterPadding = _fontFreeType->isDistanceFieldEnabled() ? kDistanceFieldPadding : 0;
    // An outline reaches out on both sides, so a 40 pixel line with an outline of 2 becomes 44.
    // The pixel size has to be settled before pageBytes is computed: 262144 bytes with one byte a
    // pixel, 524288 with two.
    if (_fontFreeType->getOutlineSize() > 0.0f) {
        _lineHeight += 2.0f * _fontFreeType->getOutlineSize();
        _bytesPerPixel = 2;
    }
    // The buffer glyphs are drawn into, then each page's texture, are
    // charged before they are made: a file picks the fonts and sizes.
    const size_t pageBytes = static_cast<size_t>(kPageWidth) * kPageHeight * _bytesPerPixel;
    if (!AllocationAllowance::chargeCurrent(kObjectBytes + static_cast<int64_t>(pageBytes),
                                            "a glyph atlas")) {
        return;
    }
    _currentPageData.assign(pageBytes, 0);
    openPage(0);
}

FontAtlas::~FontAtlas() {
    // The cache is told first, so that no lookup can find an atlas that is being taken apart.
    FontAtlasCache::forgetAtlas(this);
    // Someone else may hold the font: it must not hand this atlas out again.
    if (_fontFreeType != nullptr && _fontFreeType->_fontAtlas == this) {
        _fontFreeType->_fontAtlas = nullptr;
    }
    for (auto& page : _pageTextures) {
        if (page.second != nullptr) page.second->release();
    }
    // Released last, because _fontFreeType points at the same object and is still used above.
    _font->release();
}

TextColorStateCache& FontAtlas::getTextColorStates() {
    // Made on the first request; the reference returned is good only as long as the atlas lives.
    if (_textColorStates == nullptr) {
        _textColorStates = std::make_unique<TextColorStateCache>();
    }
    return *_textColorStates;
}

// Makes the texture for a page from whatever the buffer holds, so callers clear the buffer first
// when the page is to start blank. After a refusal or a failure the slot stays without a texture,
// and getTexture returns null for it.
void FontAtlas::openPage(int page) {
    if (!AllocationAllowance::chargeCurrent(static_cast<int64_t>(_currentPageData.size()),
                                            "a page of a glyph atlas")) {
        return;
    }
    auto* texture = new Texture2D();
    if (_antialiasEnabled) {
        texture->setAntiAliasTexParameters();
    } else {
        texture->setAliasTexParameters();
    }
    const Texture2D::PixelFormat format =
        _bytesPerPixel == 2 ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    if (texture->initWithData(_currentPageData.data(), static_cast<ssize_t>(_currentPageData.size()), format,
                              kPageWidth, kPageHeight, Size(kPageWidth, kPageHeight))) {
        addTexture(texture, page);
    } else {
        log("FontAtlas: page %d cannot be made", page);
    }
    // addTexture took its own reference, so this drops the one from new and leaves the page map as
    // owner. When the texture could not be initialised, this is the last reference.
    texture->release();
}

void FontAtlas::uploadRows(int startY, int rows) {
    // Cuts the range at the bottom of the page: 30 rows from row 500 become 12.
    rows = std::min(rows, kPageHeight - startY);
    Texture2D* texture = getTexture(_currentPage);
    if (texture == nullptr || rows <= 0 || startY < 0) {
        return;
    }
    // Rows go up at full width, so the data is one unbroken piece of the buffer. Row 100 at two
    // bytes a pixel starts at byte 102400.
    const size_t offset = static_cast<size_t>(startY) * kPageWidth * _bytesPerPixel;
    texture->updateWithData(_currentPageData.data() + offset, 0, startY, kPageWidth, rows);
}

void FontAtlas::addLetterDefinition(char16_t utf16Char, const FontLetterDefinition& definition) {
    _letterDefinitions[utf16Char] = definition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t utf16Char, FontLetterDefinition& definition) const {
    auto found = _letterDefinitions.find(utf16Char);
    if (found == _letterDefinitions.end()) {
        return false;
    }
    definition = found->second;
    // Units that were tried but gave neither an image nor an advance are stored too, marked
    // invalid. They return false here, yet findNewCharacters does not pick them again.
    return definition.validDefinition;
}

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    // The new texture is retained before the old one is released, so putting the same texture into
    // its own slot again cannot destroy it.
    if (texture != nullptr) {
        texture->retain();
    }
    Texture2D*& entry = _pageTextures[slot];
    if (entry != nullptr) {
        entry->release();
    }
    entry = texture;
}

Texture2D* FontAtlas::getTexture(int slot) const {
    auto found = _pageTextures.find(slot);
    return found == _pageTextures.end() ? nullptr : found->second;
}

void FontAtlas::findNewCharacters(const std::u16string& utf16Text, CharCodeMap& charCodeMap) {
    std::u16string newChars;
    if (_letterDefinitions.empty()) {
        // With nothing defined yet the lookups are pointless, so the whole text is taken. Repeated
        // characters do no harm, as the map keeps one entry for each unit.
        newChars = utf16Text;
    } else {
        for (char16_t unit : utf16Text) {
            if (_letterDefinitions.find(unit) == _letterDefinitions.end()) {
                newChars.push_back(unit);
            }
        }
    }
    if (newChars.empty() || _fontFreeType == nullptr) {
        return;
    }
    switch (_fontFreeType->getEncoding()) {
        case FT_ENCODING_UNICODE:
            for (char16_t unit : newChars) {
                charCodeMap[unit] = unit;
            }
            break;
        case FT_ENCODING_GB2312:
            conversionU16TOGB2312(newChars, charCodeMap);
            break;
        default:
            // The map stays empty here, so prepareLetterDefinitions returns false and stores no
            // definition for these characters.
            log("FontAtlas: %s uses a character map this atlas cannot convert to",
                printableName(_fontFreeType->getFontName()).c_str());
            break;
    }
}

void FontAtlas::conversionU16TOGB2312(const std::u16string& utf16Text, CharCodeMap& charCodeMap) {
    if (_converter == nullptr) {
        _converter = std::make_unique<GB2312Converter>();
    }
    // Counted and logged once after the loop, so a long text gives one message rather than one for
    // each character.
    size_t unconverted = 0;
    char16_t firstUnconverted = 0;
    for (char16_t unit : utf16Text) {
        uint32_t code = 0;
        if (!_converter->convert(unit, code)) {
            // Looked up by its own value: the raw text rather than nothing.
            if (unconverted++ == 0) firstUnconverted = unit;
            code = unit;
        }
        charCodeMap[unit] = code;
    }
    if (unconverted > 0) {
        log("FontAtlas: %zu characters (the first U+%04X) have no GB2312 code; their glyphs are looked up by "
            "their "
            "own values",
            unconverted, unsigned(firstUnconverted));
    }
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16Text) {
    if (_fontFreeType == nullptr) {
        return false;
    }
    CharCodeMap codes;
    findNewCharacters(utf16Text, codes);
    if (codes.empty()) {
        return false;
    }
    // Each new letter's definition is charged before it is made; what
    // FreeType keeps of the glyphs drawn (a CJK face several times a Latin
    // one's) as it is measured, so that the next charge sees it.
    if (!AllocationAllowance::chargeCurrent(static_cast<int64_t>(codes.size()) * kLetterBytes,
                                            "a glyph atlas's letters")) {
        return false;
    }
    const int64_t heldBefore = FreeTypeLibrary::bytesInUse();
    if (getTexture(_currentPage) == nullptr) {
        // A purged atlas starts again from an empty first page.
        std::fill(_currentPageData.begin(), _currentPageData.end(), 0);
        openPage(_currentPage);
    }
    // Top of the rows not yet uploaded. placeGlyph sets it back to 0 when it turns to a new page,
    // having uploaded the old page itself.
    float startY = _currentPageOrigY;
    for (const auto& entry : codes) {
        FontLetterDefinition definition;
        placeGlyph(entry.first, entry.second, definition, startY);
        _letterDefinitions[entry.first] = definition;
    }
    AllocationAllowance::chargeCurrent(FreeTypeLibrary::bytesInUse() - heldBefore,
                                       "the glyphs of a font face");
    const int firstRow = static_cast<int>(startY);
    // Covers everything from startY to the end of the row being filled. If startY is 40 and the
    // pen ends on row 80 with a row height of 38, 78 rows go up.
    uploadRows(firstRow, static_cast<int>(_currentPageOrigY - startY) + _currentPageRowHeight);
    return true;
}

// Fills in the definition and moves the pen; returns true only when an image was drawn. The caller
// stores the definition either way.
bool FontAtlas::placeGlyph(char16_t unit, uint32_t code, FontLetterDefinition& definition, float& startY) {
    long imageWidth = 0;
    long imageHeight = 0;
    Rect rect;
    int xAdvance = 0;
    const unsigned char* bitmap =
        _fontFreeType->getGlyphBitmap(code, imageWidth, imageHeight, rect, xAdvance);
    definition.xAdvance = xAdvance;

    const int padding = _letterPadding;
    const int extend = _letterEdgeExtend;
    // The cell holds the glyph's box and its image, whichever is larger, so
    // that no image reaches into the next cell or past the page.
    const float cellWidth = std::max(rect.size.width, static_cast<float>(imageWidth)) + padding + extend;
    const float cellHeight = std::max(rect.size.height, static_cast<float>(imageHeight)) + padding + extend;
    const bool hasImage = bitmap != nullptr && imageWidth >= 1 && imageHeight >= 1;
    const bool fits = cellWidth <= kPageWidth && cellHeight <= kPageHeight;
    if (hasImage && !fits) {
        log("FontAtlas: glyph U+%04X needs a %d x %d cell, larger than a %d x %d page; it is left out",
            unsigned(unit), static_cast<int>(cellWidth), static_cast<int>(cellHeight), kPageWidth,
            kPageHeight);
    }
    if (!hasImage || !fits) {
        // A character without a drawable image, such as a space, is still valid if it moves the
        // text on.
        definition.validDefinition = xAdvance != 0;
        _currentPageOrigX += 1;
        return false;
    }

    const int halfPadding = padding / 2;
    const int halfExtend = extend / 2;
    definition.validDefinition = true;
    definition.width = cellWidth;
    definition.height = cellHeight;
    // The cell starts before the glyph by half of the padding and edge, so the offset moves back
    // as much: 3 + 1 = 4 pixels for a distance field, 1 otherwise.
    definition.offsetX = rect.origin.x - halfPadding - halfExtend;
    definition.offsetY = static_cast<float>(_fontAscender) + rect.origin.y - halfPadding - halfExtend;

    // A cell may end exactly at the edge: 22 pixels fit at pen 490, but at 500 they start a new
    // row below the tallest cell of this one.
    if (_currentPageOrigX + cellWidth > kPageWidth) {
        _currentPageOrigY += static_cast<float>(_currentPageRowHeight);
        _currentPageRowHeight = 0;
        _currentPageOrigX = 0;
    }
    // An untouched page is never turned. Otherwise a line height of 510 plus the 2 pixel edge
    // would meet the limit on every fresh page, and each glyph would open another.
    const bool pageUsed = _currentPageOrigX > 0 || _currentPageOrigY > 0;
    if (pageUsed && (_currentPageOrigY + _lineHeight + padding + extend >= kPageHeight ||
                     _currentPageOrigY + cellHeight > kPageHeight)) {
        const int firstRow = static_cast<int>(startY);
        // The order matters: uploadRows reads the buffer and _currentPage, so the old page is sent
        // before either changes. The buffer is then cleared before openPage, which creates the new
        // texture from it.
        uploadRows(firstRow, kPageHeight - firstRow);
        startY = 0;
        _currentPageOrigX = 0;
        _currentPageOrigY = 0;
        _currentPageRowHeight = 0;
        std::fill(_currentPageData.begin(), _currentPageData.end(), 0);
        _currentPage += 1;
        openPage(_currentPage);
    }
    _currentPageRowHeight = std::max(_currentPageRowHeight, static_cast<int>(cellHeight));
    // Drawn half the edge inside the cell, which keeps a blank pixel between the image and the
    // cell's border.
    _fontFreeType->renderCharAt(_currentPageData.data(), static_cast<int>(_currentPageOrigX + halfExtend),
                                static_cast<int>(_currentPageOrigY + halfExtend), bitmap, imageWidth,
                                imageHeight);

    definition.U = _currentPageOrigX;
    definition.V = _currentPageOrigY;
    definition.textureID = _currentPage;
    // One more column separates neighbouring cells, so a 22 pixel cell moves the pen by 23.
    _currentPageOrigX += cellWidth + 1;

    // Texture position and size are divided by the content scale, while offsets and advance stay
    // in pixels. At scale 2, a cell at U 100 that is 22 wide is stored as 50 and 11.
    const float scale = contentScaleFactor();
    definition.U /= scale;
    definition.V /= scale;
    definition.width /= scale;
    definition.height /= scale;
    return true;
}

void FontAtlas::purgeTexturesAtlas() {
    if (_fontFreeType == nullptr) {
        return;
    }
    for (auto& page : _pageTextures) {
        if (page.second != nullptr) page.second->release();
    }
    _pageTextures.clear();
    // Pen and page return to the start along with the pages. The buffer keeps its old pixels until
    // prepareLetterDefinitions finds no texture for page 0 and clears it.
    _currentPageRowHeight = 0;
    _currentPage = 0;
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    _letterDefinitions.clear();

    // The labels may give this atlas back (and so destroy it) while the
    // first event is delivered: nothing below touches it again.
    void* identity = this;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (dispatcher != nullptr) {
        dispatcher->dispatchCustomEvent(kPurgeEventName, identity);
        dispatcher->dispatchCustomEvent(kResetEventName, identity);
    }
}

void FontAtlas::scaleFontLetterDefinition(float scale) {
    for (auto& entry : _letterDefinitions) {
        FontLetterDefinition& definition = entry.second;
        definition.width *= scale;
        definition.height *= scale;
        definition.offsetX *= scale;
        definition.offsetY *= scale;
        // The advance is cut to a whole number: 15 scaled by 0.5 gives 7. Calls build on each
        // other, so the factor is relative to the current size. U and V keep their place in the
        // texture.
        definition.xAdvance = static_cast<int>(static_cast<float>(definition.xAdvance) * scale);
    }
}

}  // namespace lark
