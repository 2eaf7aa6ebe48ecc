/*
 * Formats text, classifies characters and converts between Unicode encodings. Each conversion
 * answers an empty source itself, then gives convertInto a worst-case size and a lambda that runs
 * the converter, logs a failure and reports the units written. convertInto owns the working string
 * and moves it into the caller's string only after success.
 */
#include "lark/base/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "lark/base/Log.h"
#include "lark/base/Unicode.h"

namespace lark {
namespace StringUtils {
namespace {

// Heap, not stack: formatting runs on helper threads with small stacks.
constexpr std::size_t kFormatBufferSize = 102400;

using unicode::ConversionResult;

const char* describeUTF8Failure(ConversionResult result) {
    switch (result) {
        case ConversionResult::SOURCE_EXHAUSTED:
            return "UTF-8 text ends inside a character";
        case ConversionResult::SOURCE_ILLEGAL:
            return "ill-formed UTF-8";
        default:
            return "conversion stopped";
    }
}

// Runs `convert` on a working string of `workingSize` units, so the
// conversion itself never reallocates; `out` is only touched on success.
// `convert` fills the working string and reports how many units it wrote.
template <typename Target, typename Convert>
bool convertInto(std::size_t workingSize, Target& out, Convert convert) {
    // Both exceptions become a false answer: bad_alloc when memory runs out, length_error when
    // workingSize is more than the string type can hold.
    try {
        Target working(workingSize, typename Target::value_type(0));
        std::size_t written = 0;
        if (!convert(working, written)) return false;
        // Cuts the zero-filled string from the worst case to what was used: one CJK character of 3
        // bytes gets 6 units for UTF-16 and is cut to 1.
        working.resize(written);
        out = std::move(working);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    log("StringUtils: not enough memory to convert a text into %zu units", workingSize);
    return false;
}

}  // namespace

std::string format(const char* fmt, ...) {
    if (!fmt) return std::string();
    char* buffer = static_cast<char*>(std::malloc(kFormatBufferSize));
    if (!buffer) return std::string();
    va_list args;
    va_start(args, fmt);
    const int written = std::vsnprintf(buffer, kFormatBufferSize, fmt, args);
    va_end(args);
    // vsnprintf returns the length the full output would have had, which can exceed the buffer: if
    // 150000 characters were wanted, 102399 and the NUL are there. The result is therefore read up
    // to the terminator and not sized by written. A negative return means a formatting error and
    // gives empty text.
    std::string result = written < 0 ? std::string() : std::string(buffer);
    std::free(buffer);
    return result;
}

bool isUnicodeSpace(char32_t ch) {
    // The range ending at U+200A leaves out the zero-width space U+200B, which does not count as
    // white space here.
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char32_t ch) {
    // The mask changes nothing for a UTF-16 code unit. A whole code point from a higher plane is
    // folded onto the ranges below: U+24E2D becomes 0x4E2D and answers true, U+20000 becomes 0 and
    // answers false.
    const char32_t unit = ch & 0xFFFF;
    return (unit >= 0x2E80 && unit <= 0x2FDF)      // CJK and Kangxi radicals
           || (unit >= 0x2FF0 && unit <= 0x9FBF)   // ideographic description .. unified ideographs
           || (unit >= 0xAC00 && unit <= 0xD7AF)   // Hangul syllables
           || (unit >= 0xF900 && unit <= 0xFAFF)   // compatibility ideographs
           || (unit >= 0xFE30 && unit <= 0xFE4F);  // CJK compatibility forms
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& out) {
    if (utf8.empty()) {
        out.clear();
        return true;
    }
    // Two units per byte is more than any text needs: sequences of one to three bytes make one
    // unit, and four bytes make a surrogate pair.
    return convertInto(utf8.size() * 2, out, [&](std::u16string& working, std::size_t& written) {
        const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
        // The converter moves source and target along, so their distances from the start give the
        // failing byte offset and the number of units written.
        const unsigned char* source = begin;
        char16_t* target = &working[0];
        const ConversionResult result =
            unicode::convertUTF8ToUTF16(source, begin + utf8.size(), target, target + working.size());
        if (result != ConversionResult::OK) {
            log("UTF8ToUTF16: %s at byte %zu of %zu", describeUTF8Failure(result),
                static_cast<std::size_t>(source - begin), utf8.size());
            return false;
        }
        written = static_cast<std::size_t>(target - &working[0]);
        return true;
    });
}

bool UTF8ToUTF32(const std::string& utf8, std::u32string& out) {
    if (utf8.empty()) {
        out.clear();
        return true;
    }
    // A code point takes at least one byte, so the byte count is enough room: F0 9F 98 80 gets 4
    // units and uses 1.
    return convertInto(utf8.size(), out, [&](std::u32string& working, std::size_t& written) {
        const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
        const unsigned char* source = begin;
        char32_t* target = &working[0];
        const ConversionResult result =
            unicode::convertUTF8ToUTF32(source, begin + utf8.size(), target, target + working.size());
        if (result != ConversionResult::OK) {
            log("UTF8ToUTF32: %s at byte %zu of %zu", describeUTF8Failure(result),
                static_cast<std::size_t>(source - begin), utf8.size());
            return false;
        }
        written = static_cast<std::size_t>(target - &working[0]);
        return true;
    });
}

bool UTF32ToUTF8(const std::u32string& utf32, std::string& out) {
    if (utf32.empty()) {
        out.clear();
        return true;
    }
    // A code point takes at most four bytes in UTF-8. U+0041 and U+4E2D get 8 bytes, use 1 + 3,
    // and the result is cut to 4.
    return convertInto(utf32.size() * 4, out, [&](std::string& working, std::size_t& written) {
        const char32_t* source = utf32.data();
        auto* begin = reinterpret_cast<unsigned char*>(&working[0]);
        unsigned char* target = begin;
        const ConversionResult result =
            unicode::convertUTF32ToUTF8(source, utf32.data() + utf32.size(), target, begin + working.size());
        if (result != ConversionResult::OK) {
            // A value above U+10FFFF does not stop the conversion, so name
            // the first unencodable value rather than where it stopped.
            std::size_t bad = 0;
            // Passes over values up to 0x10FFFF that are not surrogates (0xD800-0xDFFF). For the
            // values 0x41, 0xD800 it stops with bad at 1.
            while (bad < utf32.size() && utf32[bad] <= 0x10FFFF &&
                   (utf32[bad] < 0xD800 || utf32[bad] > 0xDFFF)) {
                ++bad;
            }
            if (bad < utf32.size()) {
                log("UTF32ToUTF8: 0x%X at index %zu is not a Unicode scalar value",
                    static_cast<unsigned>(utf32[bad]), bad);
            } else {
                // No value was found to blame, so the converter's own stopping position is
                // reported instead.
                log("UTF32ToUTF8: conversion stopped at index %zu of %zu",
                    static_cast<std::size_t>(source - utf32.data()), utf32.size());
            }
            return false;
        }
        written = static_cast<std::size_t>(target - begin);
        return true;
    });
}

std::string asciiLowerCase(std::string text) {
    for (char& c : text) {
        // 'Q' is 0x51 and becomes 0x71. The bytes of a multi-byte UTF-8 character are all 0x80 or
        // above, so they never match and the text stays well-formed.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::size_t getCharacterCountInUTF8String(const std::string& utf8) {
    // An answer of 0 does not tell empty text from ill-formed text; a caller that needs the
    // difference has to test for emptiness itself.
    return unicode::countUTF8Characters(utf8.c_str());
}

}  // namespace StringUtils
}  // namespace lark
