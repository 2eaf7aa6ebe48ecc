/*
 * Pins down the string helpers of lark::StringUtils and the pointer-level routines of
 * lark::unicode: formatting, character classes, conversions between UTF-8, UTF-16 and UTF-32, and
 * StringUTF8 with its one entry per character. Expected bytes come from bytes() and encodeUTF8(),
 * and referenceLegal() builds on encodeUTF8() to judge whether a sequence is well formed. The
 * failure tests hold the UTF converters to one contract: they return false, leave the output as it
 * was and write the cause to stdout, so these tests capture stdout around the calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "lark/base/StringUtils.h"
#include "lark/base/Unicode.h"

namespace {

using lark::StringUtils::StringUTF8;
using lark::unicode::ConversionResult;

// Taking unsigned values lets callers list bytes such as 0xF0 without a cast, which a braced list
// of char could refuse as narrowing. Zero bytes are kept, because each value is pushed singly and
// no terminator is looked for.
std::string bytes(std::initializer_list<unsigned> values) {
    std::string text;
    for (unsigned v : values) text.push_back(static_cast<char>(v));
    return text;
}

// Independent reference encoder for the checks below.
std::string encodeUTF8(char32_t cp) {
    std::string s;
    // The four branches split where the payload outgrows 7, 11 and 16 bits. For 0x1F600 the last
    // one gives F0, 9F, 98, 80. Surrogates and values above 0x10FFFF are not refused here, so
    // callers must exclude them: 0xD800 would come out as ED A0 80.
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// ---- formatting and toString ----

TEST(StringUtilsTest, FormatsLikePrintf) {
    EXPECT_EQ(lark::StringUtils::format("%s=%d (%.2f) %c", "x", -7, 1.5, 'z'), "x=-7 (1.50) z");
    EXPECT_EQ(lark::StringUtils::format("%s", ""), "");
}

TEST(StringUtilsTest, FormatCutsAt102399Characters) {
    const std::string huge(200000, 'q');
    const std::string out = lark::StringUtils::format("%s", huge.c_str());
    EXPECT_EQ(out, std::string(102399, 'q'));
    // Exactly 102399 characters still come through whole, which puts the cut between this length
    // and the next one.
    EXPECT_EQ(lark::StringUtils::format("%s", std::string(102399, 'r').c_str()).size(), 102399u);
}

// A locale that groups digits in threes, to prove toString ignores the global one.
struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // The returned character is a group size, the number 3 and not the digit '3'. With it a stream
    // using this locale would print 1234567 as 1,234,567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(StringUtilsTest, ToStringIsDecimalWithoutGrouping) {
    // The new locale owns the facet and deletes it, so there is no delete here. The global locale
    // is shared by the whole process and has to be put back at the end. The checks between are
    // EXPECT, which carries on after a failure, so the restoring line is still reached.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    EXPECT_EQ(lark::toString<int>(0), "0");
    EXPECT_EQ(lark::toString<int>(1234567), "1234567");
    EXPECT_EQ(lark::toString<int>(-42), "-42");
    EXPECT_EQ(lark::toString<int>(INT_MAX), "2147483647");
    EXPECT_EQ(lark::toString<int>(INT_MIN), "-2147483648");
    std::locale::global(previous);
}

// ---- character classes ----

TEST(StringUtilsTest, UnicodeSpaces) {
    for (char32_t ch : {0x09, 0x0A, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F,
                        0x205F, 0x3000}) {
        EXPECT_TRUE(lark::StringUtils::isUnicodeSpace(ch)) << std::hex << uint32_t(ch);
    }
    // Mostly near neighbours of the accepted values, such as 0x84 beside 0x85 and 0x200B beside
    // 0x200A. The last one, 0x13000, has the low 16 bits of the accepted 0x3000, so it fails if
    // the value is cut to 16 bits before the comparison.
    for (char32_t ch : {0x08, 0x0E, 0x1F, 0x21, 0x41, 0x84, 0x200B, 0x2027, 0x202E, 0x3001, 0x13000}) {
        EXPECT_FALSE(lark::StringUtils::isUnicodeSpace(ch)) << std::hex << uint32_t(ch);
    }
}

TEST(StringUtilsTest, CJKRangesLookAtTheLow16BitsOnly) {
    // The values sit mainly at the edges of the accepted ranges. 0x14E00 passes because its low 16
    // bits are 0x4E00, while 0x10041 in the next list is refused because its low bits are 0x0041,
    // a plain letter.
    for (char32_t ch : {0x2E80, 0x2FDF, 0x2FF0, 0x3100, 0x4DFF, 0x4E00, 0x9FBF, 0xAC00, 0xD7AF, 0xF900,
                        0xFAFF, 0xFE30, 0xFE4F, 0x14E00}) {
        EXPECT_TRUE(lark::StringUtils::isCJKUnicode(ch)) << std::hex << uint32_t(ch);
    }
    for (char32_t ch :
         {0x41, 0x2E7F, 0x2FE0, 0x2FEF, 0x9FC0, 0xABFF, 0xD7B0, 0xF8FF, 0xFB00, 0xFE2F, 0xFE50, 0x10041}) {
        EXPECT_FALSE(lark::StringUtils::isCJKUnicode(ch)) << std::hex << uint32_t(ch);
    }
}

// ---- conversions ----

TEST(StringUtilsTest, ConvertsSupplementaryCharactersToSurrogatePairs) {
    const std::string text = "a" + bytes({0xF0, 0x9F, 0x98, 0x80});
    std::u16string utf16;
    ASSERT_TRUE(lark::StringUtils::UTF8ToUTF16(text, utf16));
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00, giving D83D DE00. Five bytes of UTF-8 thus become three UTF-16 units
    // but two characters.
    EXPECT_EQ(utf16, (std::u16string{0x0061, 0xD83D, 0xDE00}));
    std::u32string utf32;
    ASSERT_TRUE(lark::StringUtils::UTF8ToUTF32(text, utf32));
    EXPECT_EQ(utf32, (std::u32string{0x61, 0x1F600}));
    std::string back;
    ASSERT_TRUE(lark::StringUtils::UTF32ToUTF8(utf32, back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(lark::StringUtils::getCharacterCountInUTF8String(text), 2u);
}

TEST(StringUtilsTest, RoundTripsEveryEncodingLengthBoundary) {
    // Both sides of each change in encoded length are here, and both sides of the surrogate gap,
    // 0xD7FF and 0xE000. The braced list is needed because the first value is 0, at which a plain
    // string literal passed as a pointer would end.
    const std::u32string points = {0x00,   0x7F,   0x80,   0x7FF,   0x800,   0xD7FF,
                                   0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    std::string expectedUTF8;
    for (char32_t cp : points) expectedUTF8 += encodeUTF8(cp);

    std::string utf8;
    ASSERT_TRUE(lark::StringUtils::UTF32ToUTF8(points, utf8));
    EXPECT_EQ(utf8, expectedUTF8);
    std::u32string utf32;
    ASSERT_TRUE(lark::StringUtils::UTF8ToUTF32(utf8, utf32));
    EXPECT_EQ(utf32, points);
    std::u16string utf16;
    ASSERT_TRUE(lark::StringUtils::UTF8ToUTF16(utf8, utf16));
    // The nine points below 0x10000 take one unit each. The last two take the lowest pair, D800
    // DC00, and the highest, DBFF DFFF, so 11 points give 13 units.
    EXPECT_EQ(utf16, (std::u16string{0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0xD800,
                                     0xDC00, 0xDBFF, 0xDFFF}));
}

TEST(StringUtilsTest, EmptySourceClearsTheOutput) {
    // The outputs start out filled, so a converter that returned true early without clearing them
    // would be caught. Empty input counts as success, unlike ill-formed input, which leaves the
    // old content.
    std::u16string utf16 = u"old";
    std::u32string utf32 = U"old";
    std::string utf8 = "old";
    EXPECT_TRUE(lark::StringUtils::UTF8ToUTF16("", utf16));
    EXPECT_TRUE(lark::StringUtils::UTF8ToUTF32("", utf32));
    EXPECT_TRUE(lark::StringUtils::UTF32ToUTF8(U"", utf8));
    EXPECT_TRUE(utf16.empty());
    EXPECT_TRUE(utf32.empty());
    EXPECT_TRUE(utf8.empty());
}

// The text is a std::string so that it carries its own length, and the name labels the case in
// failure messages.
struct IllFormed {
    const char* name;
    std::string text;
};

const std::vector<IllFormed>& illFormedTexts() {
    // Overlong forms spell a value that fits in fewer bytes: C1 BF carries 0x7F, E0 80 AF carries
    // 0x2F and F0 8F BF BF carries 0xFFFF. ED A0 80 and ED BF BF spell the surrogates 0xD800 and
    // 0xDFFF, and F4 90 80 80 spells 0x110000, one above the last code point. The list is built on
    // the first call and lives until the program ends, so returning a reference is valid.
    static const std::vector<IllFormed> cases = {
        {"overlong NUL", bytes({0xC0, 0x80})},
        {"overlong 2-byte C1", bytes({0xC1, 0xBF})},
        {"overlong 3-byte", "x" + bytes({0xE0, 0x80, 0xAF})},
        {"overlong 4-byte", bytes({0xF0, 0x8F, 0xBF, 0xBF})},
        {"encoded surrogate", bytes({0xED, 0xA0, 0x80})},
        {"encoded low surrogate", bytes({0xED, 0xBF, 0xBF})},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80})},
        {"lead F5", bytes({0xF5, 0x80, 0x80, 0x80})},
        {"5-byte form", bytes({0xF8, 0x88, 0x80, 0x80, 0x80})},
        {"6-byte form", bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80})},
        {"stray continuation", "ab" + bytes({0x80})},
        {"bad continuation", bytes({0xE4, 0x41, 0x42})},
        {"ends inside a character", bytes({0xE4, 0xB8})},
        {"ends inside a 4-byte character", "ok" + bytes({0xF0, 0x9F, 0x98})},
        {"FF", bytes({0xFF})},
    };
    return cases;
}

TEST(StringUtilsTest, IllFormedUTF8FailsEveryConverterAndIsLogged) {
    for (const IllFormed& c : illFormedTexts()) {
        SCOPED_TRACE(c.name);
        // A recognisable old value shows whether a failed conversion wrote a partial result, for
        // instance the "ab" that precedes the stray continuation byte.
        std::u16string utf16 = u"kept";
        std::u32string utf32 = U"kept";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(lark::StringUtils::UTF8ToUTF16(c.text, utf16));
        EXPECT_FALSE(lark::StringUtils::UTF8ToUTF32(c.text, utf32));
        // The constructor cannot return false, so failure shows as an object of length 0 and a log
        // line of its own.
        StringUTF8 split(c.text);
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_EQ(utf16, u"kept");
        EXPECT_EQ(utf32, U"kept");
        EXPECT_EQ(split.length(), 0u);
        EXPECT_EQ(lark::StringUtils::getCharacterCountInUTF8String(c.text), 0u);
        // Only the prefix is compared, because the rest depends on the case: ill-formed text and
        // text that ends inside a character get different messages.
        EXPECT_NE(logged.find("UTF8ToUTF16: "), std::string::npos) << logged;
        EXPECT_NE(logged.find("UTF8ToUTF32: "), std::string::npos) << logged;
        EXPECT_NE(logged.find("StringUTF8: ill-formed UTF-8"), std::string::npos) << logged;
    }
}

TEST(StringUtilsTest, LogNamesWhereTheTextIsBroken) {
    std::u16string out;
    testing::internal::CaptureStdout();
    // The offset is zero-based and names the lead byte of the broken character, not the byte that
    // breaks it. In "abc" ED A0 80 the lead is byte 3 of 6, though A0 at byte 4 is what makes it a
    // surrogate.
    lark::StringUtils::UTF8ToUTF16("abc" + bytes({0xED, 0xA0, 0x80}), out);
    lark::StringUtils::UTF8ToUTF16("abc" + bytes({0xE4, 0xB8}), out);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(logged,
              "UTF8ToUTF16: ill-formed UTF-8 at byte 3 of 6\n"
              "UTF8ToUTF16: UTF-8 text ends inside a character at byte 3 of 5\n");
}

TEST(StringUtilsTest, UnencodableUTF32FailsAndKeepsTheOutput) {
    // Two kinds of value have no UTF-8 form: surrogates, here 0xD800 and 0xDFFF, and values above
    // 0x10FFFF. Some follow a valid 0x41, so an output written along the way would show up as a
    // changed "kept".
    for (const std::u32string& text : {std::u32string{0x41, 0xD800}, std::u32string{0xDFFF},
                                       std::u32string{0x41, 0x110000, 0x42}, std::u32string{0xFFFFFFFF}}) {
        std::string out = "kept";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(lark::StringUtils::UTF32ToUTF8(text, out));
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "kept");
        EXPECT_NE(logged.find("UTF32ToUTF8: 0x"), std::string::npos) << logged;
    }
}

TEST(StringUtilsTest, CountStopsAtTheFirstNul) {
    // The explicit length 4 puts the NUL and the 'c' into the string, since the pointer
    // constructor alone would stop after "ab".
    EXPECT_EQ(lark::StringUtils::getCharacterCountInUTF8String(std::string("ab\0c", 4)), 2u);
    EXPECT_EQ(lark::StringUtils::getCharacterCountInUTF8String(""), 0u);
    EXPECT_EQ(lark::StringUtils::getCharacterCountInUTF8String("a\xC3\xA9\xE4\xB8\xAD"), 3u);
    EXPECT_EQ(lark::unicode::countUTF8Characters(nullptr), 0u);
}

// ---- low-level routines ----

TEST(StringUtilsTest, SequenceLengthFollowsTheLeadByte) {
    // The ends of each lead-byte range are listed. Continuation bytes, 0x80 to 0xBF, report 1
    // although they cannot start a character, and 0xF8 and up report 5 or 6, so the length alone
    // does not say that a sequence is valid.
    const struct {
        unsigned lead;
        int length;
    } cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
                 {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFF, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(lark::unicode::getUTF8SequenceLength(static_cast<unsigned char>(c.lead)), c.length)
            << c.lead;
    }
}

// Reference: n bytes are one well-formed character exactly when they are the
// encoding of the scalar value their payload bits spell.
bool referenceLegal(const unsigned char* seq, int n) {
    // Indexed by the sequence length, with an unused entry for 0. Each mask keeps the payload bits
    // of a lead byte, for example the low five for a two-byte form.
    static const unsigned leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = seq[0] & leadMask[n];
    for (int i = 1; i < n; ++i) cp = (cp << 6) | (seq[i] & 0x3F);
    // Encoding again would not catch these values, because encodeUTF8() turns 0xD800 back into the
    // same ED A0 80 and 0x110000 back into F4 90 80 80.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // Comparing whole strings catches both overlong forms and wrong tag bits. C1 BF yields 0x7F,
    // which encodes to one byte instead of two. E4 41 42 yields 0x4042, which encodes to E4 81 82.
    return encodeUTF8(cp) == std::string(reinterpret_cast<const char*>(seq), static_cast<size_t>(n));
}

// Every 1- and 2-byte sequence and every lead/second pair of 3- and 4-byte
// sequences (with a few trailing bytes): the validator and the decoder agree
// with the reference.
TEST(StringUtilsTest, ValidatorAcceptsExactlyTheWellFormedSequences) {
    // Both the validator and the decoder must give the reference's verdict on the first n bytes,
    // so a sequence that only one of them misjudges also counts as a failure.
    auto check = [](const unsigned char* seq, int n) {
        const bool expected = referenceLegal(seq, n);
        const bool validated =
            lark::unicode::getUTF8SequenceLength(seq[0]) == n && lark::unicode::isLegalUTF8Sequence(seq, n);
        char32_t cp = 0;
        // The converter moves the source and target pointers it is given, so it gets local copies.
        // The target has room for one character: two ASCII bytes with n = 2 cannot return OK,
        // which matches the reference's refusal of them as a single character.
        const unsigned char* source = seq;
        char32_t* target = &cp;
        const bool decoded =
            lark::unicode::convertUTF8ToUTF32(source, seq + n, target, &cp + 1) == ConversionResult::OK;
        return validated == expected && decoded == expected;
    };
    unsigned char seq[4];
    // Failures are counted and checked once at the end. The loops make 1114368 calls, and a check
    // in each could flood the output.
    int failures = 0;
    for (int a = 0; a < 256; ++a) {
        seq[0] = static_cast<unsigned char>(a);
        failures += !check(seq, 1);
        for (int b = 0; b < 256; ++b) {
            seq[1] = static_cast<unsigned char>(b);
            failures += !check(seq, 2);
            // 0x80 and 0xBF are the ends of the continuation range, and 0x7F and 0xC0 lie just
            // outside it.
            for (unsigned c : {0x7Fu, 0x80u, 0xBFu, 0xC0u}) {
                seq[2] = static_cast<unsigned char>(c);
                failures += !check(seq, 3);
                for (unsigned d : {0x80u, 0xBFu, 0xC0u}) {
                    seq[3] = static_cast<unsigned char>(d);
                    failures += !check(seq, 4);
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(StringUtilsTest, LowLevelConversionStopsAtTheCharacterThatDoesNotFit) {
    const std::string text = "a" + bytes({0xF0, 0x9F, 0x98, 0x80});
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* source = begin;
    char16_t units[2] = {0, 0};
    char16_t* target = units;
    // Room for "a" and one more unit: the pair does not fit.
    EXPECT_EQ(lark::unicode::convertUTF8ToUTF16(source, begin + text.size(), target, units + 2),
              ConversionResult::TARGET_EXHAUSTED);
    // Source and target stop together on a character boundary, so a caller can continue from here
    // with more room. No lone high surrogate is written into the free unit.
    EXPECT_EQ(source, begin + 1);
    EXPECT_EQ(target, units + 1);
    EXPECT_EQ(units[0], u'a');

    source = begin;
    target = units;
    // The source now ends two bytes into the emoji, and the target is still one unit short for the
    // pair. The incomplete source is what gets reported.
    EXPECT_EQ(lark::unicode::convertUTF8ToUTF16(source, begin + 3, target, units + 2),
              ConversionResult::SOURCE_EXHAUSTED);
    EXPECT_EQ(source, begin + 1);
}

TEST(StringUtilsTest, LowLevelUTF32EncoderReplacesValuesAboveTheRangeAndGoesOn) {
    const char32_t source[] = {0x41, 0x110000, 0x42};
    const char32_t* from = source;
    unsigned char out[8] = {};
    unsigned char* to = out;
    EXPECT_EQ(lark::unicode::convertUTF32ToUTF8(from, source + 3, to, out + sizeof(out)),
              ConversionResult::SOURCE_ILLEGAL);
    // Reaching the end shows that the bad value did not stop the loop, yet the result still
    // reports it. The replacement is U+FFFD, encoded as EF BF BD.
    EXPECT_EQ(from, source + 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), to - out), "A" + bytes({0xEF, 0xBF, 0xBD}) + "B");

    // A surrogate is treated differently from a value above the range: conversion stops in front
    // of it, with only "A" written. The result code is the same in both cases, so the source
    // position tells them apart.
    const char32_t surrogate[] = {0x41, 0xDC00, 0x42};
    from = surrogate;
    to = out;
    EXPECT_EQ(lark::unicode::convertUTF32ToUTF8(from, surrogate + 3, to, out + sizeof(out)),
              ConversionResult::SOURCE_ILLEGAL);
    EXPECT_EQ(from, surrogate + 1);
    EXPECT_EQ(to, out + 1);
}

// Random bytes through every entry point: failures are clean and successes
// round-trip. The sanitizer build checks the reads.
TEST(StringUtilsTest, HostileBytesNeverCrashAndSuccessRoundTrips) {
    // The fixed seed makes each run repeat the same inputs, since the standard defines the output
    // sequence of mt19937.
    std::mt19937 random(1234);
    int succeeded = 0;
    testing::internal::CaptureStdout();
    for (int round = 0; round < 3000; ++round) {
        // Valid text from random scalar values, then half the time one
        // byte overwritten or the tail cut off.
        std::string text;
        for (unsigned n = random() % 8; n > 0; --n) {
            char32_t cp = static_cast<char32_t>(random() % 0x110000);
            // encodeUTF8() would encode a surrogate without complaint and make text that was meant
            // to be valid ill-formed.
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x41;
            text += encodeUTF8(cp);
        }
        if (!text.empty() && random() % 2 == 0) {
            if (random() % 2 == 0) {
                // The new byte can leave the text valid, and a cut can fall between two
                // characters. The test therefore does not predict the outcome and only requires
                // both converters to agree.
                text[random() % text.size()] = static_cast<char>(random() % 256);
            } else {
                text.resize(random() % text.size());
            }
        }
        std::u16string utf16;
        std::u32string utf32;
        const bool ok16 = lark::StringUtils::UTF8ToUTF16(text, utf16);
        const bool ok32 = lark::StringUtils::UTF8ToUTF32(text, utf32);
        ASSERT_EQ(ok16, ok32);
        StringUTF8 split(text);
        // Empty text converts successfully but proves nothing, so it is left out of the count.
        if (ok32 && !text.empty()) {
            ++succeeded;
            std::string back;
            ASSERT_TRUE(lark::StringUtils::UTF32ToUTF8(utf32, back));
            ASSERT_EQ(back, text);
            // A random code point can be 0. Counting and StringUTF8 stop at the first NUL while
            // the converters go on, so the comparison holds only without one.
            if (text.find('\0') == std::string::npos) {
                ASSERT_EQ(lark::StringUtils::getCharacterCountInUTF8String(text), utf32.size());
                ASSERT_EQ(split.toString(), text);
            }
        }
        std::u32string wide(random() % 8, U'\0');
        // The range runs 0x10000 values past 0x10FFFF and keeps the surrogates, so both kinds of
        // unencodable value turn up. Success is not checked here.
        for (char32_t& cp : wide) cp = static_cast<char32_t>(random() % 0x120000);
        std::string narrow;
        lark::StringUtils::UTF32ToUTF8(wide, narrow);
    }
    testing::internal::GetCapturedStdout();
    // Both branches must have been exercised.
    EXPECT_GT(succeeded, 1000);
    // About an eighth of the 3000 rounds start empty and half of the rest stay undamaged, so
    // roughly 1300 successes are expected before counting damaged texts that remain valid.
    EXPECT_LT(succeeded, 2800);
}

// ---- StringUTF8 ----

TEST(StringUtilsTest, StringUTF8HoldsOneEntryPerCharacter) {
    // Characters of one, two, three and four bytes, ten bytes in all, give four entries. Deleting
    // index 1 must therefore take both bytes of the second character.
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    StringUTF8 s(text);
    ASSERT_EQ(s.length(), 4u);
    EXPECT_EQ(s.toString(), text);
    EXPECT_TRUE(s.deleteChar(1));
    EXPECT_EQ(s.toString(), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // Three characters are left, so index 3 is one past the last and is refused without a change.
    EXPECT_FALSE(s.deleteChar(3));
    EXPECT_TRUE(s.deleteChar(2));
    EXPECT_EQ(s.toString(), "a\xE4\xB8\xAD");

    s.replace(std::string("xy\0z", 4));
    EXPECT_EQ(s.toString(), "xy");
    s.replace("");
    EXPECT_EQ(s.length(), 0u);
    EXPECT_EQ(StringUTF8().length(), 0u);
}

TEST(StringUtilsTest, StringUTF8InsertsWholeCharacters) {
    StringUTF8 s("ac");
    // The literal is split because a hex escape takes in as many hex digits as follow, and the 'b'
    // would be read as part of \xAD.
    EXPECT_TRUE(s.insert(1,
                         "\xE4\xB8\xAD"
                         "b"));
    EXPECT_EQ(s.toString(),
              "a\xE4\xB8\xAD"
              "bc");
    EXPECT_TRUE(s.insert(s.length(), "!"));
    EXPECT_EQ(s.toString(),
              "a\xE4\xB8\xAD"
              "bc!");
    // An index equal to the length appends, as above, and anything beyond it is refused.
    EXPECT_FALSE(s.insert(s.length() + 1, "?"));
    EXPECT_TRUE(s.insert(0, ""));
    testing::internal::CaptureStdout();
    // The return value reports on the index, not on the text. Ill-formed text is logged and
    // contributes no characters, so the call returns true and the string keeps its five entries.
    EXPECT_TRUE(s.insert(2, bytes({0xC0, 0x80})));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.toString(),
              "a\xE4\xB8\xAD"
              "bc!");
    EXPECT_EQ(s.length(), 5u);
}

}  // namespace
