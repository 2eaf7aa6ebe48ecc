// The key codes the engine fixes for escape and the cursor and editing
// keys. Every window hands these numbers to keyboard events and input-method
// delegates, and the scripts' key names resolve to them; other keys are
// numbered by the window that reports them.
#pragma once

#include <cstdint>

namespace lark {
namespace engine_keys {

constexpr int32_t kEscape = 6;
constexpr int32_t kHome = 21;
constexpr int32_t kDelete = 23;
constexpr int32_t kEnd = 24;
constexpr int32_t kLeftArrow = 26;
constexpr int32_t kRightArrow = 27;
constexpr int32_t kKeypadHome = 36;
constexpr int32_t kKeypadDelete = 46;
// The directional pad, which moves keyboard focus between widgets.
constexpr int32_t kDpadLeft = 159;
constexpr int32_t kDpadRight = 160;
constexpr int32_t kDpadUp = 161;
constexpr int32_t kDpadDown = 162;

}  // namespace engine_keys
}  // namespace lark
