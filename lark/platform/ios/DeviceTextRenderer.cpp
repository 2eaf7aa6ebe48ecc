#include "lark/platform/ios/DeviceTextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/StringUtils.h"
#include "lark/platform/ios/SystemFontFaceCache.h"
#include "lark/platform/ios/SystemFontLocator.h"

namespace lark {

namespace {

constexpr float kUnbounded = std::numeric_limits<float>::infinity();
constexpr int kOverflowClamp = 1;
constexpr int kOverflowShrink = 2;

struct Line {
    std::size_t begin;
    std::size_t end;
    float width;
};

struct Layout {
    std::vector<Line> lines;
    float width = 0.0f;
    float height = 0.0f;
};

// "fonts/abc.ttf" -> "abc".
std::string fontBaseName(const std::string& name) {
    std::string base = name;
    const std::size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) {
        base = base.substr(slash + 1);
    }
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    return base;
}

bool isBreakingSpace(char32_t ch) {
    return ch == U' ' || ch == U'\t';
}

// One face of one font, lent by the face cache for one render, measured at
// one size at a time.
class FontFace {
public:
    FontFace() = default;
    ~FontFace() {
        // Before the lease ends: the stroker is the lent library's.
        if (_stroker != nullptr) {
            FT_Stroker_Done(_stroker);
        }
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool open(const SystemFontLocator::FontFile& file) {
        _lease = SystemFontFaceCache::acquire(file.path, file.faceIndex);
        _face = _lease.face();
        return static_cast<bool>(_lease);
    }

    // False for sizes of 0 or less, which draw nothing.
    bool setSize(int size) {
        _advances.clear();
        _size = size;
        if (size <= 0 || FT_Set_Char_Size(_face, 0, static_cast<FT_F26Dot6>(size) * 64, 72, 72) != 0) {
            _lineHeight = 0.0f;
            _ascender = 0.0f;
            return false;
        }
        if (FT_IS_SCALABLE(_face) && _face->units_per_EM != 0) {
            const float scale = static_cast<float>(size) / static_cast<float>(_face->units_per_EM);
            // The font's own line spacing, leading included.
            _lineHeight = static_cast<float>(_face->height) * scale;
            _ascender = static_cast<float>(_face->ascender) * scale;
        } else {
            _lineHeight = static_cast<float>(_face->size->metrics.height) / 64.0f;
            _ascender = static_cast<float>(_face->size->metrics.ascender) / 64.0f;
        }
        return true;
    }

    int getSize() const { return _size; }
    float getAscender() const { return _ascender; }

    float advance(char32_t ch) {
        if (ch < 0x20) {
            return 0.0f;
        }
        auto found = _advances.find(ch);
        if (found != _advances.end()) {
            return found->second;
        }
        float value = 0.0f;
        if (FT_Load_Char(_face, ch, loadFlags()) == 0) {
            value = static_cast<float>(_face->glyph->linearHoriAdvance) / 65536.0f;
        }
        _advances.emplace(ch, value);
        return value;
    }

    // Lines of the text within maxWidth (kUnbounded: one line per
    // paragraph); only the lines that fit in maxHeight are kept (at least
    // one).
    Layout layout(const std::u32string& text, float maxWidth, float maxHeight) {
        Layout result;
        if (_lineHeight <= 0.0f) {
            return result;
        }
        std::size_t paragraphBegin = 0;
        while (paragraphBegin <= text.size()) {
            std::size_t paragraphEnd = text.find(U'\n', paragraphBegin);
            if (paragraphEnd == std::u32string::npos) {
                paragraphEnd = text.size();
            }
            wrapParagraph(text, paragraphBegin, paragraphEnd, maxWidth, result.lines);
            paragraphBegin = paragraphEnd + 1;
        }
        if (maxHeight != kUnbounded) {
            const auto fitting =
                static_cast<std::size_t>(std::max(1.0f, std::floor(maxHeight / _lineHeight)));
            if (result.lines.size() > fitting) {
                result.lines.resize(fitting);
            }
        }
        for (const Line& line : result.lines) {
            result.width = std::max(result.width, line.width);
        }
        result.height = static_cast<float>(result.lines.size()) * _lineHeight;
        if (result.width <= 0.0f) {
            result.height = 0.0f;
        }
        return result;
    }

    float lineHeight() const { return _lineHeight; }

    // Outline drawing with a line of the given width, centred on the
    // glyph outlines; 0 or less draws none.
    FT_Stroker makeStroker(float lineWidth) {
        if (lineWidth <= 0.0f) {
            return nullptr;
        }
        if (_stroker == nullptr && FT_Stroker_New(_lease.library(), &_stroker) != 0) {
            _stroker = nullptr;
            return nullptr;
        }
        FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(std::lround(lineWidth * 32.0f)),
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        return _stroker;
    }

    // The coverage bitmap of one glyph with its pen at (penX, baseline),
    // y down; false when the glyph cannot be drawn.
    template <typename Blit>
    bool drawGlyph(char32_t ch, float penX, float baseline, FT_Stroker stroker, const Blit& blit) {
        if (ch < 0x20 || FT_Load_Char(_face, ch, loadFlags()) != 0) {
            return false;
        }
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(_face->glyph, &glyph) != 0) {
            return false;
        }
        if (stroker != nullptr && FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
            FT_Done_Glyph(glyph);
            return false;
        }
        const float baseX = std::floor(penX);
        const float baseY = std::floor(baseline);
        FT_Vector origin;
        origin.x = static_cast<FT_Pos>(std::lround((penX - baseX) * 64.0f));
        origin.y = -static_cast<FT_Pos>(std::lround((baseline - baseY) * 64.0f));
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) != 0) {
            FT_Done_Glyph(glyph);
            return false;
        }
        auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            blit(bitmap, static_cast<int>(baseX) + bitmapGlyph->left,
                 static_cast<int>(baseY) - bitmapGlyph->top);
        }
        FT_Done_Glyph(glyph);
        return true;
    }

private:
    static FT_Int32 loadFlags() { return FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP; }

    float widthOf(const std::u32string& text, std::size_t begin, std::size_t end) {
        while (end > begin && isBreakingSpace(text[end - 1])) {
            --end;
        }
        float width = 0.0f;
        for (std::size_t i = begin; i < end; ++i) {
            width += advance(text[i]);
        }
        return width;
    }

    void wrapParagraph(const std::u32string& text, std::size_t begin, std::size_t end, float maxWidth,
                       std::vector<Line>& lines) {
        std::size_t lineBegin = begin;
        std::size_t breakAt = std::u32string::npos;
        float width = 0.0f;
        std::size_t i = begin;
        while (i < end) {
            const char32_t ch = text[i];
            const float charWidth = advance(ch);
            if (isBreakingSpace(ch)) {
                // Spaces may hang past the edge; the next word may start a
                // new line.
                width += charWidth;
                ++i;
                breakAt = i;
                continue;
            }
            if (i > lineBegin && width + charWidth > maxWidth) {
                const bool atSpace = breakAt != std::u32string::npos && breakAt > lineBegin;
                const std::size_t lineEnd = atSpace ? breakAt : i;
                lines.push_back(Line{lineBegin, lineEnd, widthOf(text, lineBegin, lineEnd)});
                lineBegin = lineEnd;
                breakAt = std::u32string::npos;
                width = widthOf(text, lineBegin, i);
                continue;
            }
            width += charWidth;
            ++i;
        }
        lines.push_back(Line{lineBegin, end, widthOf(text, lineBegin, end)});
    }

    SystemFontFaceCache::Lease _lease;
    FT_Face _face = nullptr;
    FT_Stroker _stroker = nullptr;
    int _size = 0;
    float _lineHeight = 0.0f;
    float _ascender = 0.0f;
    std::unordered_map<char32_t, float> _advances;
};

// Lowers the size from the font's own until the text fits W x H; a W or H
// of 0 or less takes the first fitting size's measure. The size reached
// (possibly below 0 when nothing fits) is left in size.
Layout shrinkToFit(FontFace& font, const std::u32string& text, bool wrap, int& size, float width,
                   float height) {
    Layout fitted;
    int trySize = size + 1;
    float actualWidth = width + 1.0f;
    float actualHeight = height + 1.0f;
    while (actualWidth > width || actualHeight > height) {
        --trySize;
        if (trySize < 0) {
            fitted = Layout();
            break;
        }
        if (!font.setSize(trySize)) {
            continue;
        }
        Layout fit = font.layout(text, wrap && width > 0.0f ? width : kUnbounded, kUnbounded);
        if (fit.width == 0.0f || fit.height == 0.0f) {
            continue;
        }
        fitted = fit;
        actualWidth = fit.width;
        actualHeight = fit.height;
        if (width <= 0.0f) {
            width = actualWidth;
        }
        if (height <= 0.0f) {
            height = actualHeight;
        }
        if (trySize <= 0) {
            break;
        }
    }
    size = trySize;
    return fitted;
}

// A dimension as a whole number of pixels: negative (or not a number) is 0;
// false when it does not fit an int.
bool toPixels(float value, int64_t& out) {
    if (!(value > 0.0f)) {
        out = 0;
        return true;
    }
    if (value >= static_cast<float>(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    out = static_cast<int64_t>(value);
    return true;
}

struct Paint {
    float red;
    float green;
    float blue;
    float alpha;
};

// A bitmap of part of a text's drawing: the pixels from (originX, originY)
// of the whole drawing, width wide, rows top to bottom. Glyphs are placed
// in the whole drawing's coordinates, so a part holds exactly the pixels
// the whole drawing has there.
class Canvas {
public:
    Canvas(unsigned char* pixels, int width, int height, int originX, int originY, int clipX0, int clipY0,
           int clipX1, int clipY1)
        : _pixels(pixels),
          _width(width),
          _originX(originX),
          _originY(originY),
          _clipX0(std::max(originX, clipX0)),
          _clipY0(std::max(originY, clipY0)),
          _clipX1(std::min(originX + width, clipX1)),
          _clipY1(std::min(originY + height, clipY1)) {}

    // Source-over of the coverage in the paint, premultiplied.
    void blit(const FT_Bitmap& bitmap, int left, int top, const Paint& paint) const {
        const int rows = static_cast<int>(bitmap.rows);
        const int columns = static_cast<int>(bitmap.width);
        const int pitch = bitmap.pitch;
        for (int row = 0; row < rows; ++row) {
            const int y = top + row;
            if (y < _clipY0 || y >= _clipY1) {
                continue;
            }
            const unsigned char* source =
                pitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * pitch
                           : bitmap.buffer + static_cast<std::ptrdiff_t>(rows - 1 - row) * -pitch;
            for (int column = 0; column < columns; ++column) {
                const int x = left + column;
                if (x < _clipX0 || x >= _clipX1 || source[column] == 0) {
                    continue;
                }
                const float a = static_cast<float>(source[column]) / 255.0f * paint.alpha;
                unsigned char* pixel =
                    _pixels + (static_cast<std::size_t>(y - _originY) * _width + (x - _originX)) * 4;
                const float keep = 1.0f - a;
                pixel[0] = toByte(paint.red * a + pixel[0] * keep);
                pixel[1] = toByte(paint.green * a + pixel[1] * keep);
                pixel[2] = toByte(paint.blue * a + pixel[2] * keep);
                pixel[3] = toByte(255.0f * a + pixel[3] * keep);
            }
        }
    }

private:
    static unsigned char toByte(float value) {
        return static_cast<unsigned char>(std::lround(std::min(255.0f, std::max(0.0f, value))));
    }

    unsigned char* _pixels;
    std::size_t _width;
    int _originX;
    int _originY;
    int _clipX0;
    int _clipY0;
    int _clipX1;
    int _clipY1;
};

void drawLayout(FontFace& font, const std::u32string& text, const Layout& layout, float boxX, float boxY,
                float boxWidth, int horizontal, FT_Stroker stroker, const Canvas& canvas,
                const Paint& paint) {
    for (std::size_t index = 0; index < layout.lines.size(); ++index) {
        const Line& line = layout.lines[index];
        float penX = boxX;
        if (horizontal == 2) {
            penX += boxWidth - line.width;
        } else if (horizontal == 3) {
            penX += (boxWidth - line.width) / 2.0f;
        }
        const float baseline = boxY + static_cast<float>(index) * font.lineHeight() + font.getAscender();
        for (std::size_t i = line.begin; i < line.end; ++i) {
            font.drawGlyph(text[i], penX, baseline, stroker, [&](const FT_Bitmap& bitmap, int left, int top) {
                canvas.blit(bitmap, left, top, paint);
            });
            penX += font.advance(text[i]);
        }
    }
}

// What a text's bitmap will hold, worked out before a pixel is drawn: the
// face lent for it, its lines, the font size after any shrinking and the
// sizes of the text and of the bitmap.
struct TextPlan {
    FontFace font;
    std::u32string characters;
    Layout layout;
    int fontSize = 0;
    float measuredWidth = 0.0f;
    float measuredHeight = 0.0f;
    int64_t bitmapWidth = 0;
    int64_t bitmapHeight = 0;
};

// Steps 1 to 8 of a render, but for the bitmap's limits; false (logged
// where it says why) when the text draws nothing.
bool planText(const char* text, const FontDefinition& definition, TextPlan& plan) {
    if (text == nullptr || text[0] == '\0') {
        return false;
    }

    FontFace& font = plan.font;
    SystemFontLocator::FontFile file;
    const bool named = SystemFontLocator::findFont(fontBaseName(definition._fontName), file);
    if (!(named && font.open(file)) && !font.open(SystemFontLocator::systemFont())) {
        log("Device: no font for \"%s\"", printableName(definition._fontName).c_str());
        return false;
    }

    if (!StringUtils::UTF8ToUTF32(text, plan.characters)) {
        return false;
    }

    int64_t boxWidth = 0;
    int64_t boxHeight = 0;
    if (!toPixels(definition._dimensions.width, boxWidth) ||
        !toPixels(definition._dimensions.height, boxHeight)) {
        log("Device: text dimensions %g x %g are too large", definition._dimensions.width,
            definition._dimensions.height);
        return false;
    }
    const auto constraintWidth = static_cast<float>(boxWidth);
    const auto constraintHeight = static_cast<float>(boxHeight);

    // 6. Measure.
    plan.fontSize = definition._fontSize;
    if (definition._overflow == kOverflowShrink) {
        plan.layout = shrinkToFit(font, plan.characters, definition._enableWrap, plan.fontSize,
                                  constraintWidth, constraintHeight);
        plan.measuredWidth = plan.layout.width;
        plan.measuredHeight = plan.layout.height;
    } else {
        if (!font.setSize(plan.fontSize)) {
            return false;
        }
        const bool unboundedWidth =
            boxWidth == 0 || (definition._overflow == kOverflowClamp && !definition._enableWrap);
        const bool unboundedHeight = boxHeight == 0 || definition._overflow == kOverflowClamp;
        plan.layout = font.layout(plan.characters, unboundedWidth ? kUnbounded : constraintWidth,
                                  unboundedHeight ? kUnbounded : constraintHeight);
        plan.measuredWidth = std::ceil(plan.layout.width);
        plan.measuredHeight = std::ceil(plan.layout.height);
    }
    // 7.
    if (plan.measuredWidth <= 0.0f || plan.measuredHeight <= 0.0f) {
        return false;
    }

    // 8. Bitmap size.
    plan.bitmapWidth = boxWidth != 0 ? boxWidth : static_cast<int64_t>(plan.measuredWidth);
    plan.bitmapHeight = boxHeight != 0 ? boxHeight : static_cast<int64_t>(plan.measuredHeight);
    return plan.bitmapWidth > 0 && plan.bitmapHeight > 0;
}

// The bytes of a width x height bitmap; false (logged) when no texture
// could hold it: past the maximum texture size (once known), or 2 GiB.
bool bitmapBytes(int64_t width, int64_t height, int64_t& bytes) {
    const int32_t maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    if ((maxTextureSize > 0 && (width > maxTextureSize || height > maxTextureSize)) ||
        __builtin_mul_overflow(width, height, &bytes) || __builtin_mul_overflow(bytes, int64_t{4}, &bytes) ||
        bytes > std::numeric_limits<int32_t>::max()) {
        log("Device: a text bitmap of %lld x %lld is too large", static_cast<long long>(width),
            static_cast<long long>(height));
        return false;
    }
    return true;
}

// Step 9: where the text's lines go in its bitmap (the top-left corner of
// its measured box, placed by the alignment, a Device::TextAlign code), and
// the part of the bitmap that box covers, in whole pixels: what the text is
// drawn in. The part keeps a pixel of the bitmap's transparent border on
// each side where there is one, so that a texture of the part, filtered
// where it is drawn scaled, blends at its edges exactly as the whole one;
// and it is at least one pixel, so that a text drawn wholly outside its box
// still has a bitmap, an empty one, as the whole bitmap would be there.
struct Placement {
    float boxX = 0.0f;
    float boxY = 0.0f;
    DeviceTextRenderer::DrawnPart part;
};

Placement placeText(const TextPlan& plan, uint8_t align) {
    const int horizontal = align & 0x0F;
    const int vertical = (align >> 4) & 0x0F;
    const auto bitmapWidth = static_cast<float>(plan.bitmapWidth);
    const auto bitmapHeight = static_cast<float>(plan.bitmapHeight);
    Placement placement;
    if (horizontal == 2) {
        placement.boxX = bitmapWidth - plan.measuredWidth;
    } else if (horizontal == 3) {
        placement.boxX = (bitmapWidth - plan.measuredWidth) / 2.0f;
    }
    if (vertical == 2) {
        placement.boxY = bitmapHeight - plan.measuredHeight;
    } else if (vertical == 3) {
        placement.boxY = (bitmapHeight - plan.measuredHeight) / 2.0f;
    }
    const auto span = [](float from, float length, int64_t whole, int& start, int& size) {
        const int64_t first =
            std::min<int64_t>(std::max<int64_t>(static_cast<int64_t>(std::floor(from)) - 1, 0), whole - 1);
        const int64_t end = std::max<int64_t>(
            std::min<int64_t>(static_cast<int64_t>(std::ceil(from + length)) + 1, whole), first + 1);
        start = static_cast<int>(first);
        size = static_cast<int>(end - first);
    };
    DeviceTextRenderer::DrawnPart& part = placement.part;
    span(placement.boxX, plan.measuredWidth, plan.bitmapWidth, part.x, part.width);
    span(placement.boxY, plan.measuredHeight, plan.bitmapHeight, part.y, part.height);
    part.bitmapWidth = static_cast<int>(plan.bitmapWidth);
    part.bitmapHeight = static_cast<int>(plan.bitmapHeight);
    return placement;
}

std::atomic<uint64_t> gRenders{0};

// Steps 10 to 14: the pixels of the bitmap from (originX, originY), width x
// height of them, charged to the thread's allocation allowance before they
// are made.
Data drawText(TextPlan& plan, const FontDefinition& definition, uint8_t align, const Placement& placement,
              int originX, int originY, int width, int height, int64_t byteCount) {
    // A text area or a font size read from a file sizes the bitmap: a
    // build that pays for what it makes pays before it is made.
    gRenders.fetch_add(1);
    if (!AllocationAllowance::chargeCurrent(byteCount, "a text bitmap")) {
        return Data();
    }
    FontFace& font = plan.font;
    const int horizontal = align & 0x0F;

    // 10.
    auto* pixels = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(byteCount), 1));
    if (pixels == nullptr) {
        return Data();
    }
    const float boxX = placement.boxX;
    const float boxY = placement.boxY;
    const Canvas canvas(pixels, width, height, originX, originY, static_cast<int>(std::floor(boxX)),
                        static_cast<int>(std::floor(boxY)),
                        static_cast<int>(std::ceil(boxX + plan.measuredWidth)),
                        static_cast<int>(std::ceil(boxY + plan.measuredHeight)));

    // 12. The outline first, at the size the fill is drawn at, so that it
    // surrounds the fill exactly; its line is stroke size wide.
    if (definition._strokeEnabled && plan.fontSize > 0) {
        FT_Stroker stroker = font.makeStroker(definition._strokeSize);
        if (stroker != nullptr) {
            const Paint strokePaint{static_cast<float>(definition._strokeColor.r),
                                    static_cast<float>(definition._strokeColor.g),
                                    static_cast<float>(definition._strokeColor.b),
                                    static_cast<float>(definition._strokeAlpha) / 255.0f};
            drawLayout(font, plan.characters, plan.layout, boxX, boxY, plan.measuredWidth, horizontal,
                       stroker, canvas, strokePaint);
        }
    }
    // 13.
    const Paint fillPaint{
        static_cast<float>(definition._fontFillColor.r), static_cast<float>(definition._fontFillColor.g),
        static_cast<float>(definition._fontFillColor.b), static_cast<float>(definition._fontAlpha) / 255.0f};
    drawLayout(font, plan.characters, plan.layout, boxX, boxY, plan.measuredWidth, horizontal, nullptr,
               canvas, fillPaint);

    // 14.
    Data result;
    result.adoptBuffer(pixels, byteCount);
    return result;
}

}  // namespace

bool DeviceTextRenderer::measure(const char* text, const FontDefinition& definition, int& width,
                                 int& height) {
    TextPlan plan;
    int64_t bytes = 0;
    if (!planText(text, definition, plan) || !bitmapBytes(plan.bitmapWidth, plan.bitmapHeight, bytes)) {
        return false;
    }
    width = static_cast<int>(plan.bitmapWidth);
    height = static_cast<int>(plan.bitmapHeight);
    return true;
}

bool DeviceTextRenderer::measureDrawnPart(const char* text, const FontDefinition& definition, uint8_t align,
                                          DrawnPart& part) {
    TextPlan plan;
    int64_t bytes = 0;
    if (!planText(text, definition, plan)) {
        return false;
    }
    const Placement placement = placeText(plan, align);
    if (!bitmapBytes(placement.part.width, placement.part.height, bytes)) {
        return false;
    }
    part = placement.part;
    return true;
}

uint64_t DeviceTextRenderer::renderCount() {
    return gRenders.load();
}

Data DeviceTextRenderer::render(const char* text, const FontDefinition& definition, uint8_t align, int& width,
                                int& height, bool& hasPremultipliedAlpha) {
    TextPlan plan;
    int64_t bytes = 0;
    if (!planText(text, definition, plan) || !bitmapBytes(plan.bitmapWidth, plan.bitmapHeight, bytes)) {
        return Data();
    }
    const auto wholeWidth = static_cast<int>(plan.bitmapWidth);
    const auto wholeHeight = static_cast<int>(plan.bitmapHeight);
    Data result =
        drawText(plan, definition, align, placeText(plan, align), 0, 0, wholeWidth, wholeHeight, bytes);
    if (!result.isNull()) {
        width = wholeWidth;
        height = wholeHeight;
        hasPremultipliedAlpha = true;
    }
    return result;
}

Data DeviceTextRenderer::renderDrawnPart(const char* text, const FontDefinition& definition, uint8_t align,
                                         DrawnPart& part, bool& hasPremultipliedAlpha) {
    TextPlan plan;
    int64_t bytes = 0;
    if (!planText(text, definition, plan)) {
        return Data();
    }
    const Placement placement = placeText(plan, align);
    const DrawnPart& drawn = placement.part;
    if (!bitmapBytes(drawn.width, drawn.height, bytes)) {
        return Data();
    }
    Data result =
        drawText(plan, definition, align, placement, drawn.x, drawn.y, drawn.width, drawn.height, bytes);
    if (!result.isNull()) {
        part = drawn;
        hasPremultipliedAlpha = true;
    }
    return result;
}

}  // namespace lark
