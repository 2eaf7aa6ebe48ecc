/*
 * Opens a font file's bytes as a FreeType face and turns character codes into images for atlas
 * pages. create builds the font and its face; createFontAtlas then makes the atlas and, unless
 * glyphs are dynamic, prepares a starting set of letters. For one glyph, getGlyphBitmap yields the
 * image and its metrics, and renderCharAt has to copy that image into a page before the next call
 * reuses the buffers. The stroker and the face belong to one generation of the shared library, so
 * the public methods that read the face check faceAlive first.
 */
#include "lark/text/FontFreeType.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/StringUtils.h"
#include "lark/scene/Director.h"
#include "lark/text/DistanceField.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FreeTypeLibrary.h"

namespace lark {
namespace {

// Both sets switch the auto-hinter off; the distance-field set also drops the font's own hinting,
// so its outlines keep their unfitted shape.
constexpr FT_Int32 kRenderFlags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
constexpr FT_Int32 kDistanceFieldRenderFlags = FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT;
// Glyph images beyond this many pixels a side cannot go on any page; they are
// refused before anything is made from them (a distance map of a huge image
// alone takes seconds).
constexpr long kLargestGlyphSide = FontAtlas::kPageWidth;

// The 94 printable ASCII characters from 0x21 to 0x7E, with the space added last.
std::u16string neheGlyphs() {
    std::u16string units;
    for (char16_t c = 0x21; c <= 0x7E; ++c) units.push_back(c);
    units.push_back(u' ');
    return units;
}

// Printable ASCII, with the first two characters swapped, then 0xA1 to 0xFE and the space: 2 + 92
// + 94 + 1 = 189 units. 0xFF is not among them.
std::u16string asciiGlyphs() {
    std::u16string units = u"\"!";
    for (char16_t c = 0x23; c <= 0x7E; ++c) units.push_back(c);
    for (char16_t c = 0xA1; c <= 0xFE; ++c) units.push_back(c);
    units.push_back(u' ');
    return units;
}

// The pixels a side of the image FreeType would render from the loaded
// glyph: an outline's control box rounded out to whole pixels (as the
// renderer does), or an embedded bitmap's own size. False when either side
// passes what a page holds; the sizes are set in any case.
bool imageSizeOf(const FT_GlyphSlot slot, long& width, long& rows) {
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // 64ths of a pixel; the outline's points are 16.16-bounded longs,
        // so the rounding cannot overflow.
        width = ((box.xMax + 63) >> 6) - (box.xMin >> 6);
        // The low edge rounds down and the high edge up, for negative values too: yMin -10 and
        // yMax 130 give 3 - (-1) = 4 rows.
        rows = ((box.yMax + 63) >> 6) - (box.yMin >> 6);
    } else {
        width = static_cast<long>(slot->bitmap.width);
        rows = static_cast<long>(slot->bitmap.rows);
    }
    return width <= kLargestGlyphSide && rows <= kLargestGlyphSide;
}

float directorContentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

// FreeType's bitmap as one byte a pixel, tightly packed, top row first:
// grey bitmaps with any pitch and one-bit bitmaps (embedded strikes). False
// for the other pixel modes (colour, LCD), which no page can hold.
bool copyBitmap(const FT_Bitmap& bitmap, std::vector<unsigned char>& out, bool& usableInPlace) {
    const long width = bitmap.width;
    const long rows = bitmap.rows;
    // A negative pitch means the rows are stored bottom up; its absolute value is the distance
    // between rows, and the loops below then read the last stored row first.
    const long stride = bitmap.pitch < 0 ? -static_cast<long>(bitmap.pitch) : bitmap.pitch;
    usableInPlace = false;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        if (bitmap.pitch == width) {
            // Already tight and top row first, so nothing is copied and out is left untouched; the
            // caller must read bitmap.buffer instead.
            usableInPlace = true;
            return true;
        }
        out.resize(static_cast<size_t>(width * rows));
        for (long row = 0; row < rows; ++row) {
            const long source = bitmap.pitch < 0 ? (rows - 1 - row) : row;
            std::memcpy(out.data() + row * width, bitmap.buffer + source * stride,
                        static_cast<size_t>(width));
        }
        return true;
    }
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        out.resize(static_cast<size_t>(width * rows));
        for (long row = 0; row < rows; ++row) {
            const long source = bitmap.pitch < 0 ? (rows - 1 - row) : row;
            const unsigned char* bits = bitmap.buffer + source * stride;
            for (long x = 0; x < width; ++x) {
                // Eight pixels a byte, the leftmost in the high bit: pixel 10 is in byte 1 under
                // mask 0x20. Set bits become full coverage, 255.
                out[static_cast<size_t>(row * width + x)] = (bits[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
            }
        }
        return true;
    }
    return false;
}

// Copies `rows` x `columns` pixels of `bytesPerPixel` bytes into a 512 x 512
// page at (x, y), leaving out what falls outside the page.
void blit(unsigned char* page, int x, int y, const unsigned char* image, long columns, long rows,
          int bytesPerPixel) {
    const long pageSide = FontAtlas::kPageWidth;
    // The range of image columns and rows that land on the page: with x = -3 the first three
    // columns are skipped, and 10 columns at x = 508 keep only 4.
    const long firstColumn = std::max(0L, -static_cast<long>(x));
    const long lastColumn = std::min(columns, pageSide - x);
    const long firstRow = std::max(0L, -static_cast<long>(y));
    const long lastRow = std::min(rows, static_cast<long>(FontAtlas::kPageHeight) - y);
    // No column is on the page; going on would turn a negative width into a huge size_t for
    // memcpy. An empty row range needs no such test, as the loop then does not run.
    if (firstColumn >= lastColumn) {
        return;
    }
    for (long row = firstRow; row < lastRow; ++row) {
        const long target = ((y + row) * pageSide + x + firstColumn) * bytesPerPixel;
        const long source = (row * columns + firstColumn) * bytesPerPixel;
        std::memcpy(page + target, image + source,
                    static_cast<size_t>((lastColumn - firstColumn) * bytesPerPixel));
    }
}

}  // namespace

// Two-stage construction: the constructor makes the stroker, createFontObject the face. On failure
// the font is deleted, and its destructor gives back whatever had been acquired by then.
FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outline) {
    auto* font = new FontFreeType(distanceFieldEnabled, outline);
    if (outline > 0.0f && font->_stroker == nullptr) {
        delete font;
        return nullptr;
    }
    font->_glyphCollection = glyphs;
    if (glyphs == GlyphCollection::CUSTOM && customGlyphs != nullptr) {
        font->_customGlyphs = customGlyphs;
    }
    if (!font->createFontObject(fontName, fontSize)) {
        delete font;
        return nullptr;
    }
    return font;
}

// Fonts may outlive this call: they keep stale pointers, but their generation no longer matches,
// so faceAlive reports false, glyphs and kernings come back null, and the destructor frees nothing
// of FreeType's.
void FontFreeType::shutdownFreeType() {
    FreeTypeLibrary::shutdown();
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outline)
    : _libraryGeneration(FreeTypeLibrary::generation()),
      // A distance map has one byte a pixel; outlined pages have two.
      _distanceFieldEnabled(distanceFieldEnabled && outline <= 0.0f) {
    if (outline > 0.0f) {
        _outlineSize = outline * directorContentScale();
        _stroker = FreeTypeLibrary::newStroker();
        if (_stroker != nullptr) {
            // The radius is in 64ths of a pixel, with any fraction of a 64th dropped: an outline
            // of 2 at content scale 1.5 is 3 pixels, so 192.
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(static_cast<int>(_outlineSize * 64)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            log("FontFreeType: the outline stroker cannot be made");
        }
    }
}

FontFreeType::~FontFreeType() {
    // After FreeType was shut down the face, the stroker and the font data
    // are gone already.
    if (_libraryGeneration == FreeTypeLibrary::generation()) {
        FreeTypeLibrary::doneStroker(_stroker);
        // The face is closed before the font data is given back: FreeType reads a memory face from
        // those bytes and keeps no copy of them.
        if (_fontFace != nullptr) FT_Done_Face(_fontFace);
        if (_fontDataHeld) FreeTypeLibrary::releaseFontData(_fontName);
    }
}

// The pointer alone proves nothing, since a shutdown destroys the face without clearing _fontFace.
bool FontFreeType::faceAlive() const {
    return _fontFace != nullptr && _libraryGeneration == FreeTypeLibrary::generation();
}

// Opens the face, picks a character map, sets the size and charges the memory. _fontFace is
// assigned only after every step has succeeded, so the failure paths that already have a face must
// close it themselves.
bool FontFreeType::createFontObject(const std::string& fontName, float fontSize) {
    _fontName = fontName;
    const Data* bytes = FreeTypeLibrary::acquireFontData(fontName);
    if (bytes == nullptr) {
        log("FontFreeType: the font file %s gives no bytes", printableName(fontName).c_str());
        return false;
    }
    _fontDataHeld = true;
    FT_Library library = FreeTypeLibrary::get();
    if (library == nullptr) {
        return false;
    }
    _libraryGeneration = FreeTypeLibrary::generation();
    const int64_t heldBefore = FreeTypeLibrary::bytesInUse();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes->getBytes(), static_cast<FT_Long>(bytes->getSize()), 0, &face) !=
        0) {
        log("FontFreeType: %s is not a font FreeType can open", printableName(fontName).c_str());
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        // Without a Unicode map the first map with a known encoding is taken, and _encoding
        // records which kind of codes the face then expects.
        FT_CharMap usable = nullptr;
        for (int i = 0; i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE) {
                usable = face->charmaps[i];
                break;
            }
        }
        if (usable == nullptr || FT_Select_Charmap(face, usable->encoding) != 0) {
            log("FontFreeType: %s has no usable character map", printableName(fontName).c_str());
            FT_Done_Face(face);
            return false;
        }
        _encoding = usable->encoding;
    }
    // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: size 24 at
    // content scale 1.5 becomes 2304, or 36 pixels.
    const auto charSize = static_cast<FT_F26Dot6>(static_cast<int>(fontSize * 64 * directorContentScale()));
    if (FT_Set_Char_Size(face, charSize, charSize, 72, 72) != 0) {
        log("FontFreeType: %s cannot be set to size %.2f", printableName(fontName).c_str(),
            static_cast<double>(fontSize));
        FT_Done_Face(face);
        return false;
    }
    // Each size of a font opens a face of its own, and what one keeps
    // differs tenfold between fonts (a CJK face about 1 MB): charged as
    // measured, before the atlas drawn from it; a refused face is dropped at
    // once.
    if (!AllocationAllowance::chargeCurrent(FreeTypeLibrary::bytesInUse() - heldBefore, "a font face")) {
        FT_Done_Face(face);
        return false;
    }
    _fontFace = face;
    _lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    return true;
}

FontAtlas* FontFreeType::createFontAtlas() {
    if (_fontAtlas != nullptr) {
        return _fontAtlas;
    }
    _fontAtlas = new FontAtlas(*this);
    if (_fontAtlas->getTexture(0) == nullptr) {
        AllocationAllowance::logFailure("FontFreeType: no atlas page for %s",
                                        printableName(_fontName).c_str());
        _fontAtlas->release();
        _fontAtlas = nullptr;
    } else if (_glyphCollection != GlyphCollection::DYNAMIC) {
        // A dynamic collection starts with no letters prepared; the others are handled here in one
        // go. Custom glyphs that fail to convert from UTF-8 count as an empty set.
        std::u16string utf16;
        if (_glyphCollection == GlyphCollection::NEHE) {
            utf16 = neheGlyphs();
        } else if (_glyphCollection == GlyphCollection::ASCII) {
            utf16 = asciiGlyphs();
        } else if (!StringUtils::UTF8ToUTF16(_customGlyphs, utf16)) {
            utf16.clear();
        }
        _fontAtlas->prepareLetterDefinitions(utf16);
    }
    // The creator's reference goes to the first atlas, once.
    if (!_handedToAtlas) {
        // This runs even when no atlas could be made, so after the first call the creator must not
        // release the font. The flag keeps a later call, made after the atlas is gone, from giving
        // up a second reference.
        _handedToAtlas = true;
        autorelease();
    }
    return _fontAtlas;
}

int FontFreeType::getFontAscender() const {
    return faceAlive() ? static_cast<int>(_fontFace->size->metrics.ascender >> 6) : 0;
}

std::unique_ptr<int[]> FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                      int& outNumLetters) const {
    if (!faceAlive()) {
        return nullptr;
    }
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) {
        return nullptr;
    }
    std::unique_ptr<int[]> kernings(new int[text.size()]());
    if (!FT_HAS_KERNING(_fontFace)) {
        return kernings;
    }
    for (size_t c = 1; c < text.size(); ++c) {
        const FT_UInt left = FT_Get_Char_Index(_fontFace, text[c - 1]);
        const FT_UInt right = FT_Get_Char_Index(_fontFace, text[c]);
        // Index 0 is the missing-glyph entry; a pair that includes it keeps the 0 from the array's
        // initialisation.
        if (left == 0 || right == 0) {
            continue;
        }
        FT_Vector delta;
        if (FT_Get_Kerning(_fontFace, left, right, FT_KERNING_DEFAULT, &delta) == 0) {
            // Kerning arrives in 64ths of a pixel, so -128 becomes -2.
            kernings[c] = static_cast<int>(delta.x >> 6);
        }
    }
    return kernings;
}

// A text in a font that lacks some of its characters shows without them:
// said once per font file (a text of many such characters, or of many
// sizes, would otherwise fill the log). Control characters (a line feed)
// are no glyphs any font draws.
void FontFreeType::noteMissingGlyph(uint32_t charCode) {
    if (_missingGlyphNoted || charCode < 0x20 || charCode == 0x7F) {
        return;
    }
    // Two checks: the flag spares this font further lookups, and the library's record by font name
    // silences other fonts opened from the same file at other sizes.
    _missingGlyphNoted = true;
    if (FreeTypeLibrary::firstMissingGlyphOf(_fontName)) {
        log("FontFreeType: %s has no glyph for character %u (U+%04X); characters the font lacks are left out "
            "of the text (said once per font)",
            printableName(_fontName).c_str(), charCode, charCode);
    }
}

// Works in a fixed order: reject missing characters, load without rendering, judge the size,
// render, then convert the pixels. The outputs are zeroed first, so an early return leaves a null
// image with zero sizes; an oversized or inkless glyph still reports its advance.
const unsigned char* FontFreeType::getGlyphBitmap(uint32_t charCode, long& outWidth, long& outHeight,
                                                  Rect& outRect, int& xAdvance) {
    outWidth = 0;
    outHeight = 0;
    outRect = Rect();
    xAdvance = 0;
    if (!faceAlive()) {
        return nullptr;
    }
    // A character the font lacks would come back as the font's
    // missing-glyph box; it has no letter.
    if (FT_Get_Char_Index(_fontFace, charCode) == 0) {
        noteMissingGlyph(charCode);
        return nullptr;
    }
    // Loaded without its image first: the size of the image is judged from
    // the glyph's outline before FreeType renders (and allocates) it.
    const FT_Int32 renderFlags = _distanceFieldEnabled ? kDistanceFieldRenderFlags : kRenderFlags;
    if (FT_Load_Char(_fontFace, charCode, renderFlags & ~FT_LOAD_RENDER) != 0) {
        return nullptr;
    }
    const FT_GlyphSlot slot = _fontFace->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    // Metrics are in 64ths of a pixel with y pointing up; the rectangle has y pointing down, so a
    // bearing of 640 above the baseline becomes -10.
    Rect rect(static_cast<float>(metrics.horiBearingX >> 6), static_cast<float>(-(metrics.horiBearingY >> 6)),
              static_cast<float>(metrics.width >> 6), static_cast<float>(metrics.height >> 6));
    const int advance = static_cast<int>(metrics.horiAdvance >> 6);
    long imageWidth = 0;
    long imageRows = 0;
    if (!imageSizeOf(slot, imageWidth, imageRows)) {
        if (!_oversizeNoted) {
            _oversizeNoted = true;
            log("FontFreeType: glyph %u of %s is %ld x %ld pixels, larger than a %d x %d page; such glyphs "
                "are "
                "left out (said once per font)",
                charCode, printableName(_fontName).c_str(), imageWidth, imageRows, FontAtlas::kPageWidth,
                FontAtlas::kPageHeight);
        }
        // Its advance still spaces the text.
        xAdvance = advance;
        return nullptr;
    }
    // An embedded bitmap is already an image after loading; only other formats need rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return nullptr;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr) {
        // A glyph without ink (a space): its advance still places letters.
        outRect = rect;
        xAdvance = advance;
        return nullptr;
    }
    if (static_cast<long>(bitmap.width) > kLargestGlyphSide ||
        static_cast<long>(bitmap.rows) > kLargestGlyphSide) {
        log("FontFreeType: glyph %u of %s is %u x %u pixels, larger than a %d x %d page; it is left out",
            charCode, printableName(_fontName).c_str(), bitmap.width, bitmap.rows, FontAtlas::kPageWidth,
            FontAtlas::kPageHeight);
        xAdvance = advance;
        return nullptr;
    }
    bool inPlace = false;
    if (!copyBitmap(bitmap, _glyphImage, inPlace)) {
        log("FontFreeType: glyph %u of %s has pixel mode %d, which no page holds", charCode,
            printableName(_fontName).c_str(), bitmap.pixel_mode);
        return nullptr;
    }
    const long width = bitmap.width;
    const long height = bitmap.rows;
    // Points either into FreeType's glyph slot or into _glyphImage; both are overwritten by later
    // glyphs, hence the short life of the returned pointer.
    const unsigned char* image = inPlace ? bitmap.buffer : _glyphImage.data();

    if (_outlineSize > 0.0f) {
        // The fill has to be saved here: outlinedGlyph loads the glyph again, which replaces the
        // slot's bitmap, and then builds its result in _glyphImage.
        _fillCopy.assign(image, image + width * height);
        const unsigned char* combined = outlinedGlyph(charCode, outWidth, outHeight, rect);
        if (combined == nullptr) {
            outWidth = 0;
            outHeight = 0;
            return nullptr;
        }
        outRect = rect;
        xAdvance = advance;
        return combined;
    }
    outWidth = width;
    outHeight = height;
    outRect = rect;
    xAdvance = advance;
    return image;
}

// Renders the glyph's outer stroke border as one byte a pixel, tightly packed. On success box
// holds its edges in 64ths of a pixel, rounded to whole pixels, and pixels has exactly the size
// box implies; after false neither is to be used. Needs a live face and a stroker.
bool FontFreeType::renderOutline(uint32_t charCode, FT_BBox& box, std::vector<unsigned char>& pixels) {
    if (FT_Load_Char(_fontFace, charCode, FT_LOAD_NO_BITMAP) != 0 ||
        _fontFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontFace->glyph, &glyph) != 0) {
        return false;
    }
    bool rendered = false;
    // The arguments ask for the outside border and let the stroked glyph replace the copy, so
    // glyph is the one object to free at the end, whether or not the stroking worked.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
        const long width = (box.xMax - box.xMin) >> 6;
        const long rows = (box.yMax - box.yMin) >> 6;
        if (width > 0 && rows > 0 && width <= kLargestGlyphSide && rows <= kLargestGlyphSide) {
            // Cleared first, because the rasteriser writes only the spans the outline covers.
            pixels.assign(static_cast<size_t>(width * rows), 0);
            FT_Bitmap target;
            std::memset(&target, 0, sizeof(target));
            target.buffer = pixels.data();
            target.width = static_cast<unsigned int>(width);
            target.rows = static_cast<unsigned int>(rows);
            target.pitch = static_cast<int>(width);
            target.pixel_mode = FT_PIXEL_MODE_GRAY;
            target.num_grays = 256;
            FT_Raster_Params params;
            std::memset(&params, 0, sizeof(params));
            params.source = outline;
            params.target = &target;
            params.flags = FT_RASTER_FLAG_AA;
            // Moves the box's lower left corner to the origin, where the bitmap begins; a border
            // starting at -2 pixels would otherwise lose its left part.
            FT_Outline_Translate(outline, -box.xMin, -box.yMin);
            rendered = FT_Outline_Render(FreeTypeLibrary::get(), outline, &params) == 0;
        }
    }
    FT_Done_Glyph(glyph);
    return rendered;
}

const unsigned char* FontFreeType::outlinedGlyph(uint32_t charCode, long& outWidth, long& outHeight,
                                                 Rect& rect) {
    // The fill copy is in _fillCopy, rect is the fill's rectangle in pixels
    // (its size the metrics', the image's from FreeType's bitmap).
    const long fillWidth = static_cast<long>(_fontFace->glyph->bitmap.width);
    const long fillHeight = static_cast<long>(_fontFace->glyph->bitmap.rows);
    FT_BBox box;
    if (!renderOutline(charCode, box, _outlineImage)) {
        return nullptr;
    }
    const long fillLeft = static_cast<long>(rect.origin.x);
    const long fillTop = -static_cast<long>(rect.origin.y);
    const long fillRight = fillLeft + fillWidth;
    const long fillBottom = fillTop - fillHeight;
    const long outlineLeft = box.xMin >> 6;
    const long outlineTop = box.yMax >> 6;
    const long outlineRight = box.xMax >> 6;
    const long outlineBottom = box.yMin >> 6;
    const long outlineWidth = outlineRight - outlineLeft;
    const long outlineHeight = outlineTop - outlineBottom;

    // The result covers both images, with y still pointing up. A 6 x 10 fill at left 1, top 10 and
    // a border from -1 to 9 across and 12 to -2 down give left -1, top 12, width 10, height 14;
    // the border then goes in at (0, 0) and the fill at (2, 2). With an outline size of 2, rect's
    // y is 2 - 12 = -10.
    const long left = std::min(fillLeft, outlineLeft);
    const long top = std::max(fillTop, outlineTop);
    const long width = std::max(fillRight, outlineRight) - left;
    const long height = top - std::min(fillBottom, outlineBottom);
    rect.origin.x = static_cast<float>(left);
    rect.origin.y = _outlineSize - static_cast<float>(top);
    // The border alone fits a page, but its union with the fill may not.
    if (width <= 0 || height <= 0 || width > kLargestGlyphSide || height > kLargestGlyphSide) {
        return nullptr;
    }
    // Two bytes a pixel, border first and fill second; pixels that one image does not reach keep 0
    // in its channel.
    _glyphImage.assign(static_cast<size_t>(width * height * 2), 0);
    auto merge = [&](const std::vector<unsigned char>& source, long sourceWidth, long sourceHeight, long dx,
                     long dy, int channel) {
        for (long y = 0; y < sourceHeight; ++y) {
            const long row = dy + y;
            if (row < 0 || row >= height) continue;
            for (long x = 0; x < sourceWidth; ++x) {
                const long column = dx + x;
                if (column < 0 || column >= width) continue;
                _glyphImage[static_cast<size_t>((row * width + column) * 2 + channel)] =
                    source[static_cast<size_t>(y * sourceWidth + x)];
            }
        }
    };
    merge(_outlineImage, outlineWidth, outlineHeight, outlineLeft - left, top - outlineTop, 0);
    merge(_fillCopy, fillWidth, fillHeight, fillLeft - left, top - fillTop, 1);
    rect.size.width = static_cast<float>(width);
    rect.size.height = static_cast<float>(height);
    outWidth = width;
    outHeight = height;
    return _glyphImage.data();
}

// Expects the sizes getGlyphBitmap gave with this image; the bytes a pixel follow from the font's
// variant, not from an argument. A null or empty image leaves the page untouched.
void FontFreeType::renderCharAt(unsigned char* pageBuffer, int x, int y, const unsigned char* bitmap,
                                long bitmapWidth, long bitmapHeight) {
    if (bitmap == nullptr || bitmapWidth <= 0 || bitmapHeight <= 0) {
        return;
    }
    // The constructor turns the distance field off for outlined fonts, so the map is made from
    // one-byte images only. With a spread of 3, a 20 x 30 glyph gives a 26 x 36 map.
    if (_distanceFieldEnabled) {
        distanceField::makeDistanceMap(bitmap, static_cast<int>(bitmapWidth), static_cast<int>(bitmapHeight),
                                       kDistanceMapSpread, _distanceMap);
        blit(pageBuffer, x, y, _distanceMap.data(), bitmapWidth + 2 * kDistanceMapSpread,
             bitmapHeight + 2 * kDistanceMapSpread, 1);
    } else if (_outlineSize > 0.0f) {
        blit(pageBuffer, x, y, bitmap, bitmapWidth, bitmapHeight, 2);
    } else {
        blit(pageBuffer, x, y, bitmap, bitmapWidth, bitmapHeight, 1);
    }
}

}  // namespace lark
