/*
 * Checks sprite-sheet text against a strict number grammar and splits lists of integers. Each
 * check makes a NumberScanner, whose methods move _at forward over what they accept and never
 * back, so after a failed match the scanner is of no further use. atEnd() completes a check by
 * ruling out trailing text.
 */
#include "lark/scene/SpriteSheetText.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace lark {
namespace spriteSheet {
namespace {

class NumberScanner {
public:
    explicit NumberScanner(const std::string& text) : _text(text) {}

    // [+-] (digits [. digits] | . digits) [(e|E) [+-] digits]
    bool number() {
        skipSpaces();
        sign();
        size_t mantissa = digits();
        if (_at < _text.size() && _text[_at] == '.') {
            ++_at;
            mantissa += digits();
        }
        // Digits on both sides of the point are counted together, so "5." and ".5" pass while "."
        // and "-" fail.
        if (mantissa == 0) return false;
        if (_at < _text.size() && (_text[_at] == 'e' || _text[_at] == 'E')) {
            ++_at;
            sign();
            if (digits() == 0) return false;
        }
        return true;
    }
    bool pair() { return take('{') && number() && take(',') && number() && take('}'); }
    bool rect() { return take('{') && pair() && take(',') && pair() && take('}'); }
    bool atEnd() {
        skipSpaces();
        return _at == _text.size();
    }

private:
    void skipSpaces() {
        while (_at < _text.size() && std::isspace(static_cast<unsigned char>(_text[_at]))) ++_at;
    }
    bool take(char c) {
        skipSpaces();
        if (_at >= _text.size() || _text[_at] != c) return false;
        ++_at;
        return true;
    }
    size_t digits() {
        const size_t from = _at;
        while (_at < _text.size() && std::isdigit(static_cast<unsigned char>(_text[_at]))) ++_at;
        return _at - from;
    }
    // Returns true even when there is no sign, since the sign is optional.
    bool sign() {
        if (_at < _text.size() && (_text[_at] == '+' || _text[_at] == '-')) ++_at;
        return true;
    }
    const std::string& _text;
    size_t _at = 0;
};

int clampedAtoi(const std::string& piece) {
    // strtoll stops at the first character that is no digit and saturates at the long long limits,
    // so "12x" gives 12 and "3000000000" is clamped to 2147483647.
    const long long value = std::strtoll(piece.c_str(), nullptr, 10);
    if (value < INT_MIN) return INT_MIN;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace

bool isBracedNumbers(const std::string& text, int pairs) {
    NumberScanner scanner(text);
    const bool matched = pairs == 1 ? scanner.pair() : pairs == 2 && scanner.rect();
    return matched && scanner.atEnd();
}

bool isNumber(const std::string& text) {
    NumberScanner scanner(text);
    return scanner.number() && scanner.atEnd();
}

std::vector<int> integerList(const std::string& text) {
    std::vector<int> values;
    size_t from = 0;
    while (true) {
        const size_t space = text.find(' ', from);
        // With two spaces in a row, as between 1 and 2, the result is 1, 0, 2: the piece between
        // the spaces is empty.
        values.push_back(
            clampedAtoi(text.substr(from, space == std::string::npos ? std::string::npos : space - from)));
        if (space == std::string::npos) return values;
        from = space + 1;
    }
}

}  // namespace spriteSheet
}  // namespace lark
