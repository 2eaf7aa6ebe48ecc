// Property lists (XML, or binary "bplist00") parsed into lark::Value trees.
//
// Conversion: string -> STRING, true/false -> BOOLEAN, integer -> INTEGER
// when it fits 32 bits and DOUBLE (the nearest one) when it does not, never
// wrapped; real -> DOUBLE (a binary single-precision real -> FLOAT), dict ->
// MAP, array -> VECTOR, date and data -> NONE.
// Containers may nest at most kMaxNestingDepth deep (the writer keeps to the
// same bound), which also keeps hostile input from exhausting the stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lark/base/Value.h"

namespace lark {

class PlistReader {
public:
    static constexpr int kMaxNestingDepth = 96;

    // False, with a log line giving the reason, when the bytes are not a
    // property list that can be read; root is then left as NONE.
    static bool parse(const char* bytes, size_t size, Value& root);

    static bool parseXml(const char* bytes, size_t size, Value& root);

    // The value of an integer read from a file, by the rule above.
    static Value integerValue(int64_t number);
    static Value integerValue(uint64_t number);
};

}  // namespace lark
