// The non-finite floats that the math tests hand to every guard.
#pragma once

#include <limits>

namespace lark {
namespace test {

inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace test
}  // namespace lark
