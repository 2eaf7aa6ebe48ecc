// The space a layout keeps around a widget, in points, on each side.
#pragma once

namespace lark {
namespace ui {

struct Margin {
    constexpr Margin() = default;
    constexpr Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    bool equals(const Margin& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator==(const Margin& other) const { return equals(other); }
    bool operator!=(const Margin& other) const { return !equals(other); }

    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    // No space on any side; what a margin is reset to.
    static const Margin ZERO;
};

inline constexpr Margin Margin::ZERO{};

}  // namespace ui
}  // namespace lark
