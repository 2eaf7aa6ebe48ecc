// How a label asks for a TrueType font: file, size, which glyphs to prepare
// ahead, distance field or outline, and the style flags the label applies.
// Fonts and atlases are shared by every label asking with the same file,
// size and outline (see FontAtlasCache).
#pragma once

#include <string>
#include <utility>

namespace lark {

// The glyphs a TrueType atlas prepares when it is made.
enum class GlyphCollection : int {
    DYNAMIC = 0,  // none: every glyph on demand
    NEHE = 1,     // U+0021..U+007E and a space
    ASCII = 2,    // the printable ASCII and Latin-1 characters
    CUSTOM = 3,   // the configuration's custom glyphs
};

struct TTFConfig {
    TTFConfig() = default;
    explicit TTFConfig(std::string filePath, float size = 12.0f,
                       GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
                       const char* customGlyphCollection = nullptr, bool useDistanceField = false,
                       int outline = 0, bool useItalics = false, bool useBold = false,
                       bool useUnderline = false, bool useStrikethrough = false)
        : fontFilePath(std::move(filePath)),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline),
          italics(useItalics),
          bold(useBold),
          underline(useUnderline),
          strikethrough(useStrikethrough) {}

    std::string fontFilePath;
    float fontSize = 12.0f;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    // A zero-terminated UTF-8 text owned by the caller; read for CUSTOM only.
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
    bool italics = false;
    bool bold = false;
    bool underline = false;
    bool strikethrough = false;
};

}  // namespace lark
