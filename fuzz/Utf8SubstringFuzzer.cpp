// The substring of UTF-8 text counted in characters that widgets, editor
// readers and scripts cut (ui::Helper::getSubStringOfUTF8String). Byte 0 is
// the start and byte 1 the length, in characters; the rest is the text.
// Valid text gives exactly those characters (cut at the end), anything
// else the empty string; the result is always valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/StringUtils.h"
#include "lark/ui/Helper.h"

namespace lark {
namespace fuzz {

void fuzzUtf8Substring(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const size_t start = input.byte();
    const size_t length = input.byte();
    const Bytes bytes = input.rest();
    const std::string text(bytes.begin(), bytes.end());

    const std::string result = ui::Helper::getSubStringOfUTF8String(text, start, length);

    std::u32string characters;
    const bool valid = StringUtils::UTF8ToUTF32(text, characters);
    std::u32string expected;
    if (valid && start < characters.size()) {
        expected = characters.substr(start, length);
    }
    std::u32string got;
    fuzzCheck(StringUtils::UTF8ToUTF32(result, got), "Utf8Substring", "the result is valid UTF-8");
    fuzzCheck(got == expected, "Utf8Substring", "the result holds the characters asked for");
    fuzzCheck(result.size() <= text.size(), "Utf8Substring", "the result is no longer than the text");
}

}  // namespace fuzz
}  // namespace lark
