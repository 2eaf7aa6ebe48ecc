// Writes lark::Value trees as XML property lists.
//
// BYTE, INTEGER and UNSIGNED become <integer> (a byte as its number, not as a
// character), FLOAT and DOUBLE <real> (shortest text that reads back to the
// same float or double), BOOLEAN <true/> or <false/>, STRING <string>, VECTOR
// <array> and MAP <dict> with its keys sorted. NONE and INT_KEY_MAP have no
// property-list form: a tree holding one anywhere cannot be written. Neither
// can a string or key holding a control character that XML 1.0 cannot carry
// (below 0x20 except tab, line feed and carriage return; NUL among them), nor
// a tree nested deeper than PlistReader::kMaxNestingDepth, so everything
// written is valid XML and reads back equal.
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
};

}  // namespace lark
