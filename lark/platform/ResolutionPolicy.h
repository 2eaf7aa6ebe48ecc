// How the design resolution is mapped onto the screen.
//
// EXACT_FIT stretches, NO_BORDER fills and crops, SHOW_ALL fits with bands,
// FIXED_HEIGHT / FIXED_WIDTH keep one axis and widen the design space along
// the other. UNKNOWN until a design resolution has been accepted.
#pragma once

#include <cstdint>

namespace lark {

enum class ResolutionPolicy : int32_t {
    EXACT_FIT = 0,
    NO_BORDER = 1,
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

}  // namespace lark
