// A TrueType (or OpenType) font loaded through FreeType from the bytes of its
// file, sized for the screen, rendering single glyphs for its FontAtlas.
//
// Besides plain coverage glyphs it has two variants: an outline, for which
// each glyph is rendered twice (stroked border and fill) and merged into two
// bytes a pixel, and a distance field, for which the coverage image becomes
// a signed distance map (spread kDistanceMapSpread) that label shaders
// threshold. Sizes are points times the director's content scale factor.
//
// create returns a font that is not autoreleased: its atlas takes it over in
// createFontAtlas. Main thread only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/math/Rect.h"
#include "lark/text/Font.h"
#include "lark/text/TTFConfig.h"

namespace lark {

class FontFreeType : public Font {
public:
    static constexpr int kDistanceMapSpread = 3;

    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false,
                                float outline = 0.0f);
    // Ends the FreeType library and empties the font-data cache.
    static void shutdownFreeType();

    ~FontFreeType() override;

    FontAtlas* createFontAtlas() override;
    // Entry c (c >= 1) is the kerning between units c - 1 and c; entry 0 is 0.
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;
    int getFontMaxHeight() const override { return _lineHeight; }
    int getFontAscender() const;

    FT_Encoding getEncoding() const { return _encoding; }
    float getOutlineSize() const { return _outlineSize; }
    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    const std::string& getFontName() const { return _fontName; }
    GlyphCollection getGlyphCollection() const { return _glyphCollection; }

    // The glyph image of a code (Unicode, or GB2312 in a GB2312 font): one
    // byte a pixel, or two with an outline; null when the glyph has none.
    // outRect receives bearing X, minus bearing Y, width and height in
    // pixels. The bytes stay valid until the next call on this font.
    const unsigned char* getGlyphBitmap(uint32_t charCode, long& outWidth, long& outHeight, Rect& outRect,
                                        int& xAdvance);
    // Copies an image from getGlyphBitmap into a 512-pixel-wide page buffer
    // with its top-left pixel at (x, y); with a distance field the map, 6
    // pixels wider and taller, is copied instead. Pixels that would fall
    // outside a 512 x 512 page are not written.
    void renderCharAt(unsigned char* pageBuffer, int x, int y, const unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);

private:
    // Its atlas forgets itself here when it dies before the font.
    friend class FontAtlas;

    FontFreeType(bool distanceFieldEnabled, float outline);
    bool createFontObject(const std::string& fontName, float fontSize);
    bool faceAlive() const;
    const unsigned char* outlinedGlyph(uint32_t charCode, long& outWidth, long& outHeight, Rect& outRect);
    bool renderOutline(uint32_t charCode, FT_BBox& box, std::vector<unsigned char>& pixels);
    void noteMissingGlyph(uint32_t charCode);

    FT_Face _fontFace = nullptr;
    FT_Stroker _stroker = nullptr;
    uint32_t _libraryGeneration = 0;
    FT_Encoding _encoding = FT_ENCODING_UNICODE;
    std::string _fontName;
    bool _fontDataHeld = false;
    bool _distanceFieldEnabled = false;
    bool _missingGlyphNoted = false;
    // Whether a glyph too large for a page was told of: once per font, since
    // a hostile font makes every letter so.
    bool _oversizeNoted = false;
    float _outlineSize = 0.0f;
    int _lineHeight = 0;
    FontAtlas* _fontAtlas = nullptr;
    bool _handedToAtlas = false;
    GlyphCollection _glyphCollection = GlyphCollection::ASCII;
    std::string _customGlyphs;
    // The image handed out by getGlyphBitmap when FreeType's own buffer
    // cannot be used as it is, and the outline pass's scratch.
    std::vector<unsigned char> _glyphImage;
    std::vector<unsigned char> _fillCopy;
    std::vector<unsigned char> _outlineImage;
    std::vector<unsigned char> _distanceMap;
};

}  // namespace lark
