// Shares glyph atlases between labels: every request for the same font with
// the same settings gets the same FontAtlas, keyed by a text made from the
// settings (the whole text: keys are never cut short).
//
// The cache holds no reference of its own: creating an atlas hands its first
// reference to the caller, every hit adds one, and releaseFontAtlas gives one
// back, dropping the entry with the last. Inside a script call, where the
// last release parks the atlas until the frame's drain, its entry stays until
// the atlas dies: a title set at one size and then another, widget after
// widget, finds the first size's atlas again instead of building it anew.
// A purge (the director's purge and
// reset) purges the TrueType atlases, which tells their labels to fetch fresh
// ones, and then forgets every entry; atlases still held stay alive and are
// still given back through releaseFontAtlas. The system fonts' faces that
// text renders keep go with a purge too. Main thread only.
#pragma once

#include <string>

#include "lark/base/math/Vec2.h"
#include "lark/text/TTFConfig.h"

namespace lark {

class FontAtlas;
class Texture2D;

class FontAtlasCache {
public:
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                          int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    // Gives one reference back; false (nothing released) for null or an
    // atlas this cache never handed out.
    static bool releaseFontAtlas(FontAtlas* atlas);
    static void purgeCachedData();

    // The director's purge and reset run the caches of fonts and bitmap-font
    // files (and the reset ends FreeType); done on first use.
    static void registerWithDirector();

    // Entries that can still be found (for tests).
    static size_t size();
    // Forgets a dying atlas's entries (its destructor tells).
    static void forgetAtlas(const FontAtlas* atlas);

    FontAtlasCache() = delete;
};

}  // namespace lark
