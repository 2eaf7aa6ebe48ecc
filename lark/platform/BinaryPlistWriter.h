// Writes lark::Value trees as binary property lists ("bplist00"), for the
// trees an XML property list cannot hold: a string or key with a control
// character XML 1.0 has no form for (a NUL among them). Every reader of
// property lists reads the binary form, ours included (BinaryPlistReader).
//
// The values map as the XML writer maps them (PlistWriter.h): BYTE, INTEGER
// and UNSIGNED are integers, FLOAT and DOUBLE reals (a float as the double
// its shortest text reads as, so it reads back as the XML form does),
// BOOLEAN, STRING (ASCII, or UTF-16), VECTOR an array and MAP a dictionary
// with its keys sorted. NONE, INT_KEY_MAP, a string that is no UTF-8 and a
// tree nested deeper than PlistReader::kMaxNestingDepth cannot be written.
#pragma once

#include <string>

#include "lark/base/Value.h"

namespace lark {

class BinaryPlistWriter {
public:
    // The whole document in out; false (logged, out unspecified) when the
    // tree cannot be written.
    static bool write(const Value& root, std::string& out);
};

}  // namespace lark
