// The platform text-input protocol's value types, as the surface view's
// text-input client answers them: positions and ranges in a document (the
// engine keeps the text, so the client's document is always empty),
// directions and the caret's and selection's geometry.
#pragma once

#include <limits>

#include "lark/base/math/Rect.h"

namespace lark {

// A place in the document; the empty document has no places to name.
class TextPosition {};

// A range in the document; every range of the empty document is empty.
class TextRange {
public:
    bool isEmpty() const { return true; }
    const TextPosition* getStart() const { return nullptr; }
    const TextPosition* getEnd() const { return nullptr; }
};

// Directions of layout (right, left, up, down) or storage (forward,
// backward), as the protocol passes them.
using TextDirection = int;

enum class WritingDirection { Natural = -1, LeftToRight = 0, RightToLeft = 1 };

enum class ComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

enum class AutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };

// The protocol's "no rectangle": infinite origin, empty size.
inline Rect nullTextRect() {
    const float infinity = std::numeric_limits<float>::infinity();
    return Rect(infinity, infinity, 0.0f, 0.0f);
}

}  // namespace lark
