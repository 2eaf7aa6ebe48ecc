// The FreeType state every TrueType font shares: the library handle,
// initialised on first need and ended by shutdown (the director's reset),
// and the font-data cache: the bytes of each font file, shared by the fonts
// of that name and kept while any of them lives, since FreeType reads faces
// from them in place.
//
// shutdown ends the library, which frees every face made with it; each end
// starts a new generation, so a font that outlives it can tell that its face
// is gone. Main thread only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <cstdint>
#include <string>

namespace lark {

class Data;

class FreeTypeLibrary {
public:
    // The library, initialised when needed; null (logged) when FreeType
    // cannot start.
    static FT_Library get();
    static bool isInitialised();
    // Counts the ends of the library.
    static uint32_t generation();
    // What the library's faces and glyphs hold on the heap now, counted as
    // FreeType allocates and frees (what a face keeps differs tenfold
    // between fonts, so it is measured rather than guessed).
    static int64_t bytesInUse();
    static void shutdown();

    // Strokers are not faces: ending the library does not free them, so
    // they are made and ended here, and shutdown ends those still alive.
    static FT_Stroker newStroker();
    static void doneStroker(FT_Stroker stroker);

    // The whole file of the font, read through the file utilities on the
    // first request and counted per request; null (nothing counted) when the
    // file gives no bytes.
    static const Data* acquireFontData(const std::string& fontName);
    // Drops one request; the bytes go with the last one.
    static void releaseFontData(const std::string& fontName);
    // Number of font files held (for tests).
    static size_t cachedFontDataCount();
    // Whether a character this font file lacks is still to be reported:
    // true the first time for a file held, so that its fonts of every size
    // report once between them; true for a file not held (its font keeps
    // its own count).
    static bool firstMissingGlyphOf(const std::string& fontName);
};

}  // namespace lark
