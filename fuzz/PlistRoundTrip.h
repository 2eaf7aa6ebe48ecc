// The property-list targets' write-and-read-back check: a tree the reader
// produced that the writer accepts must read back equal from what the
// writer wrote, and writing that again gives the same text.
#pragma once

#include "lark/base/Value.h"

namespace lark {
namespace fuzz {

void checkPlistRoundTrip(const Value& root, const char* target);

}  // namespace fuzz
}  // namespace lark
