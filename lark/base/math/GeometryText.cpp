/*
 * Parses points, sizes and rectangles from text such as "{1,2}" and "{{0,0},{10,20}}". One helper
 * checks and converts a single pair; the rectangle parser cuts its text into two pairs and passes
 * each to it. Text of the wrong shape gives the type's ZERO, which a caller cannot tell from a
 * genuine zero value.
 */
#include "lark/base/math/GeometryText.h"

#include "lark/base/Utils.h"

namespace lark {

namespace {

// Reads "{first,second}": the text strictly between the first "{" and the
// first "}" must hold exactly one comma with a number on each side.
bool readPair(const std::string& text, float* first, float* second) {
    if (text.empty()) return false;

    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || open > close) return false;

    const std::string inner = text.substr(open + 1, close - open - 1);
    // A second "{" before the first "}" means nested braces, so a whole rectangle is not taken for
    // a pair.
    if (inner.empty() || inner.find('{') != std::string::npos) return false;

    const size_t comma = inner.find(',');
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos) return false;
    // Both sides need some text: "{,2}" and "{1,}" stop here. The outputs are written only after
    // this check, so a failed call leaves them untouched.
    if (comma == 0 || comma + 1 == inner.size()) return false;

    *first = static_cast<float>(utils::atof(inner.substr(0, comma).c_str()));
    *second = static_cast<float>(utils::atof(inner.substr(comma + 1).c_str()));
    return true;
}

}  // namespace

Vec2 pointFromString(const std::string& text) {
    float x = 0.0f;
    float y = 0.0f;
    if (!readPair(text, &x, &y)) return Vec2::ZERO;
    return Vec2(x, y);
}

Size sizeFromString(const std::string& text) {
    float width = 0.0f;
    float height = 0.0f;
    if (!readPair(text, &width, &height)) return Size::ZERO;
    return Size(width, height);
}

Rect rectFromString(const std::string& text) {
    if (text.empty()) return Rect::ZERO;

    // The rectangle spans from the first "{" to the third "}".
    const size_t open = text.find('{');
    if (open == std::string::npos) return Rect::ZERO;
    size_t close = std::string::npos;
    size_t from = 0;
    // In "{{0,0},{10,20}}" the closing braces are found at 5, 13 and 14, which leaves
    // "{0,0},{10,20}" as the inner text.
    for (int i = 0; i < 3; ++i) {
        close = text.find('}', from);
        if (close == std::string::npos) return Rect::ZERO;
        from = close + 1;
    }
    if (close < open) return Rect::ZERO;

    const std::string inner = text.substr(open + 1, close - open - 1);

    // The origin pair ends at its "}"; the separating comma follows it.
    const size_t originEnd = inner.find('}');
    if (originEnd == std::string::npos) return Rect::ZERO;
    // Starting at the origin's "}" skips the comma inside that pair: in the example the search
    // passes over index 2 and finds 5.
    const size_t comma = inner.find(',', originEnd);
    if (comma == std::string::npos) return Rect::ZERO;

    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Each half keeps its own braces, which readPair looks for, so spaces around the separating
    // comma do no harm.
    if (!readPair(inner.substr(0, comma), &x, &y) || !readPair(inner.substr(comma + 1), &width, &height)) {
        return Rect::ZERO;
    }
    return Rect(x, y, width, height);
}

}  // namespace lark
