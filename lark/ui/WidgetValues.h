// Numbers the widgets take from callers (scripts, editor files): a scale,
// zoom or font size that is not a finite number, or a whole size outside
// what an int holds, is refused with a log line naming the caller, and the
// stored value stays.
#pragma once

#include <cstdint>

namespace lark {
namespace ui {

// True when `value` was stored in `field`.
bool acceptFiniteValue(float value, float* field, const char* caller);

// The value truncated to a whole number; true when it was stored.
bool acceptWholeValue(float value, int32_t* field, const char* caller);

}  // namespace ui
}  // namespace lark
