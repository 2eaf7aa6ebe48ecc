// UTF-8 text held as one std::string per character, so that text-input
// fields can insert and delete whole characters by index.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lark {
namespace StringUtils {

class StringUTF8 {
public:
    StringUTF8() = default;
    explicit StringUTF8(const std::string& utf8);

    // Replaces the content with the characters of `utf8` (up to its first
    // NUL byte). Ill-formed text leaves the object empty.
    void replace(const std::string& utf8);

    std::size_t length() const { return _str.size(); }
    std::string toString() const;

    // False when `index` is not a character position.
    bool deleteChar(std::size_t index);

    // Inserts the characters of `utf8` before the character at `index` (at
    // the end when `index` equals the length). False only when `index` is
    // past the end; ill-formed text inserts nothing.
    bool insert(std::size_t index, const std::string& utf8);

private:
    std::vector<std::string> _str;
};

}  // namespace StringUtils
}  // namespace lark
