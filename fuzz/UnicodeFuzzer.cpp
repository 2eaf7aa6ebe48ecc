// UTF conversions (StringUtils, unicode) and StringUTF8. The input's bytes
// are UTF-8 text and, four at a time, UTF-32 code points. What converts
// must convert back to the same text; the character count, the conversions
// and StringUTF8 must agree on what is well-formed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/StringUTF8.h"
#include "lark/base/StringUtils.h"

namespace lark {
namespace fuzz {

void fuzzUnicode(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t operation = input.byte();
    const Bytes bytes = input.rest();
    const std::string text(bytes.begin(), bytes.end());

    std::u32string utf32 = U"unchanged";
    const bool toUtf32 = StringUtils::UTF8ToUTF32(text, utf32);
    std::u16string utf16 = u"unchanged";
    const bool toUtf16 = StringUtils::UTF8ToUTF16(text, utf16);
    fuzzCheck(toUtf32 == toUtf16, "Unicode", "UTF-16 and UTF-32 accept the same text");
    if (!toUtf32) fuzzCheck(utf32 == U"unchanged", "Unicode", "a failed conversion leaves the output");
    if (!toUtf16) fuzzCheck(utf16 == u"unchanged", "Unicode", "a failed conversion leaves the output");
    if (toUtf32) {
        std::string back;
        fuzzCheck(StringUtils::UTF32ToUTF8(utf32, back), "Unicode", "converted text converts back");
        fuzzCheck(back == text, "Unicode", "converted text converts back to itself");
        size_t units = 0;
        for (char32_t c : utf32) units += c > 0xFFFF ? 2 : 1;
        fuzzCheck(utf16.size() == units, "Unicode", "UTF-16 has a pair for each code point above U+FFFF");
    }

    // Up to the first NUL, the count and the splitting see the same text.
    const std::string upToNul(text.c_str());
    std::u32string counted;
    const bool wellFormed = upToNul.empty() || StringUtils::UTF8ToUTF32(upToNul, counted);
    const size_t count = StringUtils::getCharacterCountInUTF8String(text);
    fuzzCheck(count == (wellFormed ? counted.size() : 0), "Unicode", "the count is that of the code points");

    StringUtils::StringUTF8 characters(text);
    fuzzCheck(characters.length() == count, "Unicode", "StringUTF8 holds one entry per character");
    fuzzCheck(characters.toString() == (count > 0 ? upToNul : std::string()), "Unicode",
              "StringUTF8 gives back its text");
    if (characters.length() > 0) {
        const size_t at = operation % (characters.length() + 1);
        fuzzCheck(characters.insert(at, text), "Unicode", "inserting at a character position succeeds");
        fuzzCheck(characters.length() == 2 * count, "Unicode", "inserting adds every character");
        fuzzCheck(characters.deleteChar(at % characters.length()), "Unicode",
                  "deleting a character succeeds");
        fuzzCheck(!characters.deleteChar(characters.length()), "Unicode", "deleting past the end fails");
    }

    // The same bytes as UTF-32 code points.
    std::u32string points;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t c;
        std::memcpy(&c, bytes.data() + i, 4);
        points.push_back(char32_t(operation & 1 ? c : c % 0x110000));
    }
    std::string utf8 = "unchanged";
    if (StringUtils::UTF32ToUTF8(points, utf8)) {
        std::u32string again;
        fuzzCheck(StringUtils::UTF8ToUTF32(utf8, again), "Unicode", "encoded code points decode");
        fuzzCheck(again == points, "Unicode", "encoded code points decode to themselves");
    } else {
        fuzzCheck(utf8 == "unchanged", "Unicode", "a failed conversion leaves the output");
    }
}

}  // namespace fuzz
}  // namespace lark
