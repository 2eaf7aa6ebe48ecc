// The glyph images of one font on 512 x 512 texture pages, and for every
// UTF-16 unit the letter definition that says where its image lies and how
// the letter is placed.
//
// Bitmap fonts and character maps fill their atlas once from their own
// tables and image. A TrueType atlas grows on demand: prepareLetterDefinitions
// renders the characters it has not seen into a page buffer kept in memory,
// uploads the changed rows into the current page texture and opens a new
// page when the current one is full. The page buffer, each page's texture
// and each letter's definition are charged to the thread's allocation
// allowance before they are made (AllocationAllowance.h), what FreeType
// keeps of the glyphs as it is measured; a refused page is not made. Pages are A8 (coverage), or AI88 when
// the font has an outline (first byte outline, second byte fill).
//
// A purge drops the pages and definitions of a TrueType atlas and sends
// kPurgeEventName then kResetEventName (user data: the atlas, as an identity
// only) so that the labels using it give it back and fetch a fresh one.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/text/FontLetterDefinition.h"

namespace lark {

class Font;
class FontFreeType;
class GB2312Converter;
class Texture2D;
class TextColorStateCache;

class FontAtlas : public Ref {
public:
    static constexpr int kPageWidth = 512;
    static constexpr int kPageHeight = 512;
    // What a TrueType atlas keeps besides its page buffer and pages: itself,
    // its letter definitions, the program states its labels share and the
    // glyph images FreeType keeps while drawing (about 50 KiB with a Latin
    // font).
    static constexpr int64_t kObjectBytes = 64 * 1024;
    // What each letter's definition keeps in the atlas.
    static constexpr int64_t kLetterBytes = 96;
    static const char* const kPurgeEventName;
    static const char* const kResetEventName;

    // UTF-16 unit -> the code under which the font knows the glyph.
    using CharCodeMap = std::map<char16_t, uint32_t>;
    using PageMap = std::map<int, Texture2D*>;

    // Retains the font. A TrueType font's atlas opens its first page here;
    // the other fonts fill theirs from their createFontAtlas.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    void addLetterDefinition(char16_t utf16Char, const FontLetterDefinition& definition);
    // False when the unit has none; otherwise copies it out and returns
    // whether it is valid.
    bool getLetterDefinitionForChar(char16_t utf16Char, FontLetterDefinition& definition) const;
    // Renders every unit of the text that has no definition yet (TrueType
    // atlases only); true when at least one new character was processed.
    bool prepareLetterDefinitions(const std::u16string& utf16Text);

    const PageMap& getTextures() const { return _pageTextures; }
    // Retains the texture as page `slot`, releasing a page it replaces.
    void addTexture(Texture2D* texture, int slot);
    // Null when the slot has no page.
    Texture2D* getTexture(int slot) const;

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float lineHeight) { _lineHeight = lineHeight; }
    Font* getFont() const { return _font; }
    // The program states labels of this atlas share when the renderer
    // batches them; they go with the atlas.
    TextColorStateCache& getTextColorStates();

    // TrueType atlases only: drops every page and definition, then tells
    // the labels (see the top of this file).
    void purgeTexturesAtlas();
    // Multiplies the placement fields of every definition (a bitmap font
    // drawn at another size).
    void scaleFontLetterDefinition(float scale);

    // Steps of preparation: the units of the text without a definition and
    // their font codes; the GB2312 codes of a text.
    void findNewCharacters(const std::u16string& utf16Text, CharCodeMap& charCodeMap);
    void conversionU16TOGB2312(const std::u16string& utf16Text, CharCodeMap& charCodeMap);

    // The page being filled and where the next glyph goes, in pixels.
    int getCurrentPage() const { return _currentPage; }
    float getPenX() const { return _currentPageOrigX; }
    float getPenY() const { return _currentPageOrigY; }
    // The current page's pixels as kept in memory (row-major, 512 pixels a
    // row, one or two bytes a pixel); empty for atlases that do not grow.
    const std::vector<uint8_t>& getPageBuffer() const { return _currentPageData; }

private:
    void openPage(int page);
    void uploadRows(int startY, int rows);
    bool placeGlyph(char16_t unit, uint32_t code, FontLetterDefinition& definition, float& startY);

    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    PageMap _pageTextures;
    Font* _font = nullptr;
    FontFreeType* _fontFreeType = nullptr;
    std::unique_ptr<GB2312Converter> _converter;
    float _lineHeight = 0.0f;
    int _currentPage = 0;
    std::vector<uint8_t> _currentPageData;
    int _bytesPerPixel = 1;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    int _letterPadding = 0;
    int _letterEdgeExtend = 2;
    int _fontAscender = 0;
    int _currentPageRowHeight = 0;
    bool _antialiasEnabled = true;
    std::unique_ptr<TextColorStateCache> _textColorStates;
};

}  // namespace lark
