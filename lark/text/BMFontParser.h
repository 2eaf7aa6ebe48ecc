// Reads bitmap-font descriptions (".fnt"): the line-oriented text form and the
// binary form that starts with "BMF". Every line, key and block is read within
// its bounds; what the reader cannot trust is refused with a log line.
//
// Text: lines end at '\n' (a last line without one is not read); a line is
// known by its first characters ("info face", "common lineHeight", "page id",
// "chars c", "char", "kerning first"); a line lacking one of the keys it is
// read with is left out. Binary: blocks of a type byte, a 32-bit
// little-endian size and that many bytes, to the exact end of the file; a
// block running past the end, or too short for the fields read from it,
// refuses the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "lark/base/math/Rect.h"

namespace lark {

struct BMFontDef {
    unsigned int charID = 0;
    Rect rect;  // on the page image, in pixels
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct BMFontFile {
    std::map<unsigned int, BMFontDef> characters;
    // Key: (first << 16) | (second & 0xFFFF).
    std::unordered_map<uint32_t, int> kerning;
    std::set<unsigned int> characterSet;
    int commonHeight = 0;
    int fontSize = 0;
    BMFontPadding padding;
    // The page image, resolved against the ".fnt" file.
    std::string atlasName;
};

namespace bmfont {

// Turns a page name into its path (the file utilities join the ".fnt"
// file's directory and the name after name lookup).
using PageResolver = std::function<std::string(const std::string& pageName)>;

// Parses a whole ".fnt" file: binary when it starts with "BMF", else text.
// False (logged) for an empty file, a text starting with a zero byte or a
// binary file that lies about its blocks.
bool parse(const char* bytes, size_t size, const PageResolver& resolvePage, BMFontFile& out);

bool parseText(const char* bytes, size_t size, const PageResolver& resolvePage, BMFontFile& out);
bool parseBinary(const unsigned char* bytes, size_t size, const PageResolver& resolvePage, BMFontFile& out);

// The key of a kerning pair.
inline uint32_t kerningKey(uint32_t first, uint32_t second) {
    return (first << 16) | (second & 0xFFFFu);
}

}  // namespace bmfont
}  // namespace lark
