// Writes lark::Value trees as XML property lists; a tree holding a text XML
// cannot carry, as binary ones (BinaryPlistWriter.h).
//
// BYTE, INTEGER and UNSIGNED become <integer> (a byte as its number, not as a
// character), FLOAT and DOUBLE <real> (shortest text that reads back to the
// same float or double), BOOLEAN <true/> or <false/>, STRING <string>, VECTOR
// <array> and MAP <dict> with its keys sorted. NONE and INT_KEY_MAP have no
// property-list form: a tree holding one anywhere cannot be written; nor can
// a tree nested deeper than PlistReader::kMaxNestingDepth. A string or key
// holding a control character XML 1.0 cannot carry (below 0x20 except tab,
// line feed and carriage return; NUL among them) makes the whole tree a
// binary property list, so everything written is a valid property list and
// reads back equal, NULs and all.
#pragma once

#include <string>

#include "lark/base/Value.h"

namespace lark {

class PlistWriter {
public:
    // The whole document in out; false (out unspecified) when the tree
    // cannot be written.
    static bool write(const ValueMap& dict, std::string& out);
    static bool write(const ValueVector& array, std::string& out);
    // Whether the value is of a kind no property list holds (NONE,
    // INT_KEY_MAP), logged; both forms refuse it.
    static bool hasNoForm(const Value& value);
};

}  // namespace lark
