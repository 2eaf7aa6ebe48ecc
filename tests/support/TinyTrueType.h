// A TrueType font written byte by byte, for tests of what a font's own
// numbers make the engine do: the printable ASCII characters, each one
// square glyph of `side` font units on an em of `unitsPerEm` units, with an
// advance of `advance` units. A few kilobytes whatever the squares' size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lark {
namespace test {

class TinyTrueType {
public:
    static std::string write(int unitsPerEm, int side, int advance) {
        const int glyphs = 1 + (0x7E - 0x20 + 1);
        std::string glyf;
        std::string loca;
        // Glyph 0 (no outline) starts and ends at 0; glyph g ends at g squares.
        put32(loca, 0);
        put32(loca, 0);
        for (int g = 1; g < glyphs; ++g) {
            put16(glyf, 1);  // one contour
            put16(glyf, 0);
            put16(glyf, 0);
            put16(glyf, side);
            put16(glyf, side);
            put16(glyf, 3);                                      // its last point
            put16(glyf, 0);                                      // no instructions
            for (int i = 0; i < 4; ++i) glyf.push_back('\x01');  // on the curve, 16-bit deltas
            for (int dx : {0, side, 0, -side}) put16(glyf, dx);
            for (int dy : {0, 0, side, 0}) put16(glyf, dy);
            put32(loca, static_cast<uint32_t>(glyf.size()));
        }

        std::string head;
        put32(head, 0x00010000);
        put32(head, 0x00010000);
        put32(head, 0);
        put32(head, 0x5F0F3CF5);
        put16(head, 0);
        put16(head, unitsPerEm);
        head.append(16, '\0');  // created, modified
        put16(head, 0);
        put16(head, 0);
        put16(head, side);
        put16(head, side);
        put16(head, 0);  // style
        put16(head, 8);  // smallest readable size
        put16(head, 2);
        put16(head, 1);  // long offsets in loca
        put16(head, 0);

        std::string hhea;
        put32(hhea, 0x00010000);
        put16(hhea, unitsPerEm);  // ascender
        put16(hhea, 0);           // descender
        put16(hhea, 0);
        put16(hhea, advance);
        put16(hhea, 0);
        put16(hhea, 0);
        put16(hhea, side);
        put16(hhea, 1);
        put16(hhea, 0);
        put16(hhea, 0);
        hhea.append(8, '\0');
        put16(hhea, 0);
        put16(hhea, glyphs);

        std::string hmtx;
        for (int g = 0; g < glyphs; ++g) {
            put16(hmtx, advance);
            put16(hmtx, 0);
        }

        std::string maxp;
        put32(maxp, 0x00010000);
        put16(maxp, glyphs);
        put16(maxp, 4);  // points
        put16(maxp, 1);  // contours
        put16(maxp, 0);
        put16(maxp, 0);
        put16(maxp, 2);
        maxp.append(16, '\0');

        // One segment 0x20..0x7E -> glyphs 1.., and the closing one.
        std::string cmap;
        put16(cmap, 0);
        put16(cmap, 1);
        put16(cmap, 3);
        put16(cmap, 1);
        put32(cmap, 12);
        std::string sub;
        put16(sub, 4);
        put16(sub, 32);  // length: 14 + 2 segments x 8 + 2
        put16(sub, 0);
        put16(sub, 4);  // two segments
        put16(sub, 4);
        put16(sub, 1);
        put16(sub, 0);
        put16(sub, 0x7E);
        put16(sub, 0xFFFF);
        put16(sub, 0);
        put16(sub, 0x20);
        put16(sub, 0xFFFF);
        put16(sub, static_cast<uint16_t>(1 - 0x20));
        put16(sub, 1);
        put16(sub, 0);
        put16(sub, 0);
        cmap += sub;

        const std::vector<std::pair<std::string, std::string>> tables = {
            {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
            {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
        std::string font;
        put32(font, 0x00010000);
        put16(font, static_cast<int>(tables.size()));
        put16(font, 64);
        put16(font, 2);
        put16(font, static_cast<int>(tables.size()) * 16 - 64);
        uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
        std::string body;
        for (const auto& table : tables) {
            font += table.first;
            put32(font, 0);  // checksum: FreeType does not check it
            put32(font, offset + static_cast<uint32_t>(body.size()));
            put32(font, static_cast<uint32_t>(table.second.size()));
            body += table.second;
            while (body.size() % 4 != 0) body.push_back('\0');
        }
        return font + body;
    }

private:
    static void put16(std::string& out, int value) {
        const auto v = static_cast<uint16_t>(value);
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v & 0xFF));
    }
    static void put32(std::string& out, uint32_t value) {
        put16(out, static_cast<int>(value >> 16));
        put16(out, static_cast<int>(value & 0xFFFF));
    }
};

}  // namespace test
}  // namespace lark
