// Reader of binary property lists ("bplist00").
//
// Every offset, count and reference in the file is checked against the
// buffer before it is followed. Objects may be shared in this format, so a
// small hostile file can describe an exponentially large tree: the reader
// refuses trees deeper than PlistReader::kMaxNestingDepth or far larger than
// the file itself.
#pragma once

#include <cstddef>

#include "lark/base/Value.h"

namespace lark {

class BinaryPlistReader {
public:
    static bool isBinaryPlist(const char* bytes, size_t size);

    // False, with a log line, on anything malformed; root is then NONE.
    static bool parse(const char* bytes, size_t size, Value& root);
};

}  // namespace lark
