// The fixture of the font tests: the shared GL context (atlas pages are
// textures), a fresh headless director whose reset tears the font caches
// and FreeType down after every test, and FreeType's own view of a font to
// hold the engine's glyphs against.
#pragma once

#include <GLES2/gl2.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/DirectorGLTest.h"

namespace lark {
namespace test {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

using TextGLTest = DirectorGLTest;

// A face opened by the test itself, at a 26.6 character size, 72 dpi.
class ReferenceFace {
public:
    ReferenceFace(const std::string& path, long charSize26Dot6) {
        FT_Init_FreeType(&_library);
        if (FT_New_Face(_library, path.c_str(), 0, &_face) != 0) {
            _face = nullptr;
            ADD_FAILURE() << "FreeType cannot open " << path;
            return;
        }
        FT_Set_Char_Size(_face, charSize26Dot6, charSize26Dot6, 72, 72);
    }
    ~ReferenceFace() {
        if (_face != nullptr) FT_Done_Face(_face);
        FT_Done_FreeType(_library);
    }
    ReferenceFace(const ReferenceFace&) = delete;
    ReferenceFace& operator=(const ReferenceFace&) = delete;

    FT_Library library() const { return _library; }
    FT_Face face() const { return _face; }

    // The coverage FreeType renders for a character, top row first.
    std::vector<unsigned char> render(unsigned long code, int& width, int& rows) const {
        FT_Load_Char(_face, code, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
        const FT_Bitmap& bitmap = _face->glyph->bitmap;
        width = static_cast<int>(bitmap.width);
        rows = static_cast<int>(bitmap.rows);
        std::vector<unsigned char> pixels;
        for (int y = 0; y < rows; ++y) {
            const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
            pixels.insert(pixels.end(), row, row + width);
        }
        return pixels;
    }

private:
    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
};

}  // namespace test
}  // namespace lark
