// Where one glyph lies on a font atlas page and how a letter is placed and
// advanced: the record labels lay text out from.
#pragma once

namespace lark {

struct FontLetterDefinition {
    // The glyph image on its page: left and top edge, width and height.
    // TrueType atlases store these in points, bitmap fonts and character
    // maps in their own units.
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // From the pen position to the image's left edge, and from the top of
    // the line down to the image's top edge.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // The page index.
    int textureID = 0;
    // The letter can be laid out: it has an image, or at least an advance.
    bool validDefinition = false;
    int xAdvance = 0;
};

}  // namespace lark
