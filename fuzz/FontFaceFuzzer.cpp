// TrueType fonts loaded from bytes (FontFreeType::create reads the file
// through the file utilities; the input is written to a private file first),
// then glyph images, kerning and the copy into an atlas page.
// Byte 0: pixel size 4..35; byte 1: bit 0 outline (1 pixel), bit 1 distance
// field; bytes 2-5: two more character codes (16-bit); the rest is the font.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontFreeType.h"
#include "lark/text/FreeTypeLibrary.h"

namespace lark {
namespace fuzz {
namespace {

std::string fontPath() {
    return "/tmp/lark-fuzz-font-" + std::to_string(::getpid()) + ".ttf";
}

bool writeFont(const std::string& path, const Bytes& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    std::fclose(out);
    return written;
}

}  // namespace

void fuzzFontFace(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const float pixels = 4.0f + static_cast<float>(input.byte() % 32);
    const uint8_t flags = input.byte();
    const char16_t first = input.u16();
    const char16_t second = input.u16();
    const std::string path = fontPath();
    if (!writeFont(path, input.rest())) {
        return;
    }
    const float outline = (flags & 1) != 0 ? 1.0f : 0.0f;
    const bool distanceField = (flags & 2) != 0;
    FontFreeType* font =
        FontFreeType::create(path, pixels, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
    if (font != nullptr) {
        const int bytesPerPixel = font->getOutlineSize() > 0.0f ? 2 : 1;
        std::vector<unsigned char> page(
            static_cast<size_t>(FontAtlas::kPageWidth) * FontAtlas::kPageHeight * bytesPerPixel, 0);
        const std::u16string text = {u'A', u'V', u' ', u'g', first, second};
        for (char16_t code : text) {
            long width = 0, height = 0;
            Rect rect;
            int advance = 0;
            const unsigned char* image = font->getGlyphBitmap(code, width, height, rect, advance);
            if (image == nullptr) {
                fuzzCheck(width * height == 0, "FontFace", "no image has no size");
                continue;
            }
            fuzzCheck(width > 0 && height > 0, "FontFace", "an image has a size");
            touch(image, static_cast<size_t>(width * height * bytesPerPixel));
            // Placed near the far corner: the copy must stop at the page.
            font->renderCharAt(page.data(), 500, 500, image, width, height);
            font->renderCharAt(page.data(), 0, 0, image, width, height);
        }
        int count = 0;
        std::unique_ptr<int[]> kernings = font->getHorizontalKerningForTextUTF16(text, count);
        fuzzCheck(kernings == nullptr || (count == int(text.size()) && kernings[0] == 0), "FontFace",
                  "kerning has one entry per unit and none before the first");
        font->release();
    }
    fuzzCheck(FreeTypeLibrary::cachedFontDataCount() == 0, "FontFace", "the font's bytes go with the font");
    std::remove(path.c_str());
}

}  // namespace fuzz
}  // namespace lark
