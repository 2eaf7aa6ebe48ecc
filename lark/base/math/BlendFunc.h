// Pair of GL blend factors (source, destination). ONE/ZERO means blending
// is off.
#pragma once

#include <cstdint>

namespace lark {

class BlendFunc {
public:
    uint32_t src;
    uint32_t dst;

    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }

    // GL_ONE, GL_ZERO.
    static const BlendFunc DISABLE;
    // GL_ONE, GL_ONE_MINUS_SRC_ALPHA: colours already multiplied by alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA: straight alpha.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // GL_SRC_ALPHA, GL_ONE.
    static const BlendFunc ADDITIVE;
};

// The GL values are spelled out so that this header needs no GL header.
inline constexpr BlendFunc BlendFunc::DISABLE{1u, 0u};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{1u, 0x303u};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{0x302u, 0x303u};
inline constexpr BlendFunc BlendFunc::ADDITIVE{0x302u, 1u};

}  // namespace lark
