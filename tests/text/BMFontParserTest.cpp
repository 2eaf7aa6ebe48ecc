// The ".fnt" reader on bytes: the text and binary forms, and files that lie
// about their lines, keys, names and blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/text/BMFontParser.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// These tests feed the font reader byte strings built in memory and check the font it fills in or
// its refusal. Text cases go through parseText; binary ones are assembled by BinaryFnt from
// payloads that the put16, put32, kerningPair and charRecord helpers lay out. Both routes end in
// bmfont::parse with this callback, whose "dir/" prefix shows in atlasName that a page name was
// passed through it. The two forms treat damage differently: a bad text line is dropped and
// reading goes on, while a binary block with a wrong size makes the whole parse return false.
std::string resolve(const std::string& page) {
    return "dir/" + page;
}

bool parseText(const std::string& text, BMFontFile& out) {
    return bmfont::parse(text.data(), text.size(), resolve, out);
}

// A valid record that other cases put ahead of their own lines. It carries its own line break, so
// text can be appended directly, and its negative xoffset covers signed values.
const char* const kCharA = "char id=65 x=1 y=2 width=3 height=4 xoffset=-5 yoffset=6 xadvance=7 page=0\n";

TEST(BMFontParserText, ReadsEveryDirective) {
    BMFontFile font;
    ASSERT_TRUE(parseText(std::string("info face=\"x\" size=32 padding=1,2,3,4 spacing=0,0\n"
                                      "common lineHeight=40 base=3\n"
                                      "page id=0 file=\"font.png\"\n"
                                      "chars count=1\n") +
                              kCharA + "kerning first=65 second=66 amount=-2\n",
                          font));
    EXPECT_EQ(font.fontSize, 32);
    EXPECT_EQ(font.padding.top, 1);
    EXPECT_EQ(font.padding.right, 2);
    EXPECT_EQ(font.padding.bottom, 3);
    EXPECT_EQ(font.padding.left, 4);
    EXPECT_EQ(font.commonHeight, 40);
    EXPECT_EQ(font.atlasName, "dir/font.png");
    ASSERT_EQ(font.characters.count(65u), 1u);
    const BMFontDef& a = font.characters.at(65u);
    EXPECT_TRUE(a.rect.equals(Rect(1, 2, 3, 4)));
    EXPECT_EQ(a.xOffset, -5);
    EXPECT_EQ(a.yOffset, 6);
    EXPECT_EQ(a.xAdvance, 7);
    EXPECT_EQ(font.characterSet.count(65u), 1u);
    EXPECT_EQ(font.kerning.at(bmfont::kerningKey(65, 66)), -2);
}

// Only a line break completes a line. The unfinished tail is dropped without failing the parse, so
// a file made of one unterminated line still returns true and yields no characters.
TEST(BMFontParserText, LastLineWithoutLineBreakIsNotRead) {
    BMFontFile font;
    ASSERT_TRUE(parseText("kerning first=1 second=2 amount=3\nkerning first=4 second=5 amount=6", font));
    EXPECT_EQ(font.kerning.size(), 1u);
    EXPECT_EQ(font.kerning.count(bmfont::kerningKey(4, 5)), 0u);

    BMFontFile single;
    EXPECT_TRUE(parseText(kCharA + std::string(""), single));
    BMFontFile noBreak;
    EXPECT_TRUE(parseText("char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7", noBreak));
    EXPECT_TRUE(noBreak.characters.empty());
}

TEST(BMFontParserText, LaterDefinitionsReplaceEarlierOnes) {
    BMFontFile font;
    // The second char line has no page key and is still accepted, so page is not among the keys a
    // character needs. Its xadvance of 9 replaces the 7 from kCharA under the same id.
    ASSERT_TRUE(parseText(std::string(kCharA) +
                              "char id=65 x=9 y=9 width=9 height=9 xoffset=9 yoffset=9 xadvance=9\n" +
                              "page id=0 file=\"one.png\"\npage id=1 file=\"two.png\"\n",
                          font));
    EXPECT_EQ(font.characters.at(65u).xAdvance, 9);
    EXPECT_EQ(font.atlasName, "dir/two.png");
}

TEST(BMFontParserText, IdsAboveSixteenBitsAreKept) {
    BMFontFile font;
    // Cut to 16 bits, 70000 would become 4464 and the lookup below would miss it.
    ASSERT_TRUE(parseText("char id=70000 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n", font));
    EXPECT_EQ(font.characters.count(70000u), 1u);
}

struct BadLine {
    const char* name;
    std::string text;
};

// Lines that lack what they are read with, or hold values out of range: each
// is left out with a log line, and the rest of the file still counts.
TEST(BMFontParserText, LinesLackingKeysAreLeftOut) {
    // Each text is one complete line with a single defect. The numeric limits are crossed clearly:
    // 40000 is above the signed 16-bit maximum of 32767, and 99999999999 is above 4294967295.
    const std::vector<BadLine> cases = {
        {"char without xadvance", "char id=66 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6\n"},
        {"char with a negative id", "char id=-1 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n"},
        {"char offset beyond 16 bits",
         "char id=66 x=1 y=2 width=3 height=4 xoffset=40000 yoffset=6 xadvance=7\n"},
        {"char with a value that is no number",
         "char id=66 x=a y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n"},
        {"char with an infinite width",
         "char id=66 x=1 y=2 width=inf height=4 xoffset=5 yoffset=6 xadvance=7\n"},
        {"kerning without amount", "kerning first=1 second=2\n"},
        {"page without quotes", "page id=0 file=font.png\n"},
        {"page without closing quote", "page id=0 file=\"font.png\n"},
        {"char id beyond 32 bits",
         "char id=99999999999 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n"},
    };
    for (const BadLine& bad : cases) {
        SCOPED_TRACE(bad.name);
        test::LogCapture log;
        BMFontFile font;
        // The bad line sits between two good ones. A character count of 1 shows that it added
        // nothing, and the kerning pair after it shows that reading continued.
        ASSERT_TRUE(parseText(kCharA + bad.text + "kerning first=7 second=8 amount=9\n", font));
        EXPECT_EQ(font.characters.size(), 1u);
        EXPECT_EQ(font.kerning.count(bmfont::kerningKey(7, 8)), 1u);
        EXPECT_TRUE(font.atlasName.empty());
        EXPECT_FALSE(log.empty());
    }
}

// Padding is taken whole or not at all: with two of the four numbers given, top stays 0 instead of
// becoming 1. The three log entries expected match the three unreadable values: size, padding and
// lineHeight.
TEST(BMFontParserText, InfoAndCommonWithoutTheirKeysKeepTheirValues) {
    test::LogCapture log;
    BMFontFile font;
    ASSERT_TRUE(parseText("info face=\"x\" padding=1,2\ncommon lineHeight=\n", font));
    EXPECT_EQ(font.fontSize, 0);
    EXPECT_EQ(font.padding.top, 0);
    EXPECT_EQ(font.commonHeight, 0);
    EXPECT_GE(log.count(), 3u);
}

// Guards against fixed-size line or name buffers, which would cut the 4000-character name or lose
// the keys that follow 3000 spaces.
TEST(BMFontParserText, LongLinesAndLongPageNamesAreReadWhole) {
    const std::string name(4000, 'n');
    BMFontFile font;
    ASSERT_TRUE(parseText("page id=0 file=\"" + name + ".png\"\n" + "char id=65" + std::string(3000, ' ') +
                              "x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n",
                          font));
    EXPECT_EQ(font.atlasName, "dir/" + name + ".png");
    EXPECT_EQ(font.characters.count(65u), 1u);
}

TEST(BMFontParserText, RefusesEmptyFilesAndTextStartingWithZero) {
    BMFontFile font;
    EXPECT_FALSE(bmfont::parse("", 0, resolve, font));
    const char zero[] = {'\0', 'c', 'h', '\n'};
    EXPECT_FALSE(bmfont::parse(zero, sizeof(zero), resolve, font));
    // Unlike the two refusals above, text without a complete line is a successful parse that
    // defines nothing.
    EXPECT_TRUE(parseText("no line break at all", font));
    EXPECT_TRUE(font.characterSet.empty());
}

// A binary file assembled block by block.
class BinaryFnt {
public:
    BinaryFnt() { _bytes = {'B', 'M', 'F', 3}; }

    // The honest form: the declared size is the payload's real length.
    BinaryFnt& block(uint8_t type, const std::vector<uint8_t>& payload) {
        return rawBlock(type, static_cast<uint32_t>(payload.size()), payload);
    }
    // The declared size is written low byte first and never compared with the payload, so a case
    // can claim 40 bytes while supplying 20. Returning the object lets calls be chained.
    BinaryFnt& rawBlock(uint8_t type, uint32_t declaredSize, const std::vector<uint8_t>& payload) {
        _bytes.push_back(type);
        for (int i = 0; i < 4; ++i) _bytes.push_back(static_cast<uint8_t>(declaredSize >> (8 * i)));
        _bytes.insert(_bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    // Appends bytes without a type or size, which is how a block header can be left incomplete.
    BinaryFnt& raw(const std::vector<uint8_t>& bytes) {
        _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    bool parse(BMFontFile& out) const {
        return bmfont::parse(reinterpret_cast<const char*>(_bytes.data()), _bytes.size(), resolve, out);
    }

private:
    std::vector<uint8_t> _bytes;
};

// Low byte first; a negative value is stored in two's complement, so -2 becomes FE FF.
void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One pair takes 4 + 4 + 2 = 10 bytes.
std::vector<uint8_t> kerningPair(uint32_t first, uint32_t second, int amount) {
    std::vector<uint8_t> out;
    put32(out, first);
    put32(out, second);
    put16(out, amount);
    return out;
}

// One record takes 20 bytes: a 4-byte id, seven 16-bit values and two single bytes. The fixed 2,
// 3, 4 and -1 are what the tests expect back as y, width, height and xOffset.
std::vector<uint8_t> charRecord(uint32_t id, int x, int advance) {
    std::vector<uint8_t> out;
    put32(out, id);
    put16(out, x);
    put16(out, 2);
    put16(out, 3);
    put16(out, 4);
    put16(out, -1);
    put16(out, -2);
    put16(out, advance);
    out.push_back(0);
    out.push_back(15);
    return out;
}

TEST(BMFontParserBinary, KerningBlockOfTwentyBytesGivesTwoPairs) {
    std::vector<uint8_t> pairs = kerningPair(65, 66, -2);
    const std::vector<uint8_t> second = kerningPair(66, 65, 3);
    pairs.insert(pairs.end(), second.begin(), second.end());
    ASSERT_EQ(pairs.size(), 20u);
    BMFontFile font;
    ASSERT_TRUE(BinaryFnt().block(5, pairs).parse(font));
    EXPECT_EQ(font.kerning.size(), 2u);
    EXPECT_EQ(font.kerning.at(bmfont::kerningKey(65, 66)), -2);
    EXPECT_EQ(font.kerning.at(bmfont::kerningKey(66, 65)), 3);
}

TEST(BMFontParserBinary, ReadsInfoCommonPagesAndChars) {
    std::vector<uint8_t> info;
    put16(info, 24);
    // After the two size bytes, the padding values 5, 6, 7, 8 land at offsets 7 to 10, in the
    // order top, right, bottom, left.
    info.insert(info.end(), {0, 0, 100, 0, 1, 5, 6, 7, 8, 1, 1, 0, 'x', 0});
    std::vector<uint8_t> common;
    put16(common, 30);
    common.resize(15, 0);
    std::vector<uint8_t> chars = charRecord(65, 1, 7);
    const std::vector<uint8_t> big = charRecord(70000, 9, 8);
    chars.insert(chars.end(), big.begin(), big.end());
    chars.resize(chars.size() + 7, 0xEE);  // a partial record is not read
    BMFontFile font;
    // Of the two zero-terminated page names the first is used, whereas in text the last page line
    // wins. Block type 9 is unknown to the reader and is skipped by its size.
    ASSERT_TRUE(BinaryFnt()
                    .block(1, info)
                    .block(2, common)
                    .block(3, {'p', '.', 'p', 'n', 'g', 0, 'q', 0})
                    .block(4, chars)
                    .block(9, {1, 2, 3})
                    .parse(font));
    EXPECT_EQ(font.fontSize, 24);
    EXPECT_EQ(font.padding.top, 5);
    EXPECT_EQ(font.padding.left, 8);
    EXPECT_EQ(font.commonHeight, 30);
    EXPECT_EQ(font.atlasName, "dir/p.png");
    ASSERT_EQ(font.characters.size(), 2u);
    EXPECT_TRUE(font.characters.at(65u).rect.equals(Rect(1, 2, 3, 4)));
    EXPECT_EQ(font.characters.at(65u).xOffset, -1);
    EXPECT_EQ(font.characters.at(70000u).xAdvance, 8);
}

TEST(BMFontParserBinary, HeaderAloneIsAnEmptyFont) {
    BMFontFile font;
    EXPECT_TRUE(BinaryFnt().parse(font));
    EXPECT_TRUE(font.characterSet.empty());
}

// Files that lie about their blocks are refused whole, with a log line.
TEST(BMFontParserBinary, RefusesBlocksThatLie) {
    struct Case {
        const char* name;
        BinaryFnt file;
    };
    // Holds a single 20-byte record; the first case declares 40 bytes, as if there were two.
    std::vector<uint8_t> twoChars = charRecord(65, 1, 7);
    // Each chain returns a reference to a temporary, so the file member must be a copy that
    // outlives it. The 0xFFFFFFFF size would wrap a 32-bit sum of position and size, and the
    // four-byte info block ends before the padding at offset 7.
    const std::vector<Case> cases = {
        {"size past the end", BinaryFnt().rawBlock(4, 40, twoChars)},
        {"size near 4 GiB", BinaryFnt().rawBlock(5, 0xFFFFFFFFu, kerningPair(1, 2, 3))},
        {"header cut short", BinaryFnt().block(4, twoChars).raw({4, 1, 0})},
        {"info too short for its padding", BinaryFnt().block(1, {24, 0, 0, 0})},
        {"common too short", BinaryFnt().block(2, {30})},
        {"page name without its end", BinaryFnt().block(3, {'p', '.', 'p'})},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        test::LogCapture log;
        BMFontFile font;
        EXPECT_FALSE(bad.file.parse(font));
        EXPECT_FALSE(log.empty());
    }
}

}  // namespace
}  // namespace lark
