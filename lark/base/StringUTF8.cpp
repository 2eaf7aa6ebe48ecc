/*
 * Splits UTF-8 text into one string per character, so that a vector index is a character index
 * whatever the byte lengths. replace does all the parsing; the constructor and insert go through
 * it, and toString joins the pieces again.
 */
#include "lark/base/StringUTF8.h"

#include <cstddef>

#include "lark/base/Log.h"
#include "lark/base/Unicode.h"

namespace lark {
namespace StringUtils {

StringUTF8::StringUTF8(const std::string& utf8) {
    replace(utf8);
}

void StringUTF8::replace(const std::string& utf8) {
    _str.clear();
    // Leaves before the count, whose 0 for such text would otherwise be logged as ill-formed.
    if (utf8.empty() || utf8[0] == '\0') return;
    const std::size_t count = unicode::countUTF8Characters(utf8.c_str());
    if (count == 0) {
        // Dropping the text silently would look like the user typed nothing.
        log("StringUTF8: ill-formed UTF-8 text of %zu bytes ignored", utf8.size());
        return;
    }
    _str.reserve(count);
    const char* text = utf8.c_str();
    for (std::size_t i = 0; i < count; ++i) {
        // The lead byte gives the length: 61 C3 A9 splits into pieces of 1 and 2 bytes.
        const int length = unicode::getUTF8SequenceLength(static_cast<unsigned char>(*text));
        _str.emplace_back(text, static_cast<std::size_t>(length));
        text += length;
    }
}

std::string StringUTF8::toString() const {
    std::string result;
    for (const std::string& ch : _str) result += ch;
    return result;
}

bool StringUTF8::deleteChar(std::size_t index) {
    if (index >= _str.size()) return false;
    _str.erase(_str.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool StringUTF8::insert(std::size_t index, const std::string& utf8) {
    // Parsed into a separate object, so ill-formed text gives an empty range and the insert below
    // changes nothing yet answers true.
    StringUTF8 inserted(utf8);
    if (index > _str.size()) return false;
    _str.insert(_str.begin() + static_cast<std::ptrdiff_t>(index), inserted._str.begin(),
                inserted._str.end());
    return true;
}

}  // namespace StringUtils
}  // namespace lark
