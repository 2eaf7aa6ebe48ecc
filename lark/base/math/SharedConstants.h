// Small constants shared across the engine core.
#pragma once

#include <string>

namespace lark {

// A shared empty string for functions that return a reference to text.
inline const std::string STD_STRING_EMPTY;

// The "not found" index.
constexpr int LK_INVALID_INDEX = -1;

}  // namespace lark
