// The blend rule of textured nodes: a texture with premultiplied alpha
// draws with ONE, ONE_MINUS_SRC_ALPHA and colours premultiplied by opacity;
// any other texture, or none, with SRC_ALPHA, ONE_MINUS_SRC_ALPHA. A node
// follows its texture only while its blend function is one of these two: a
// function the caller chose (additive drawing, say) stays when the texture
// changes.
#pragma once

#include "lark/base/math/BlendFunc.h"
#include "lark/renderer/Texture2D.h"

namespace lark {
namespace texture_blend {

inline bool isPremultiplied(const Texture2D* texture) {
    return texture != nullptr && texture->hasPremultipliedAlpha();
}

inline BlendFunc forTexture(const Texture2D* texture) {
    return isPremultiplied(texture) ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

inline bool followsTexture(const BlendFunc& blend) {
    return blend == BlendFunc::ALPHA_PREMULTIPLIED || blend == BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

}  // namespace texture_blend
}  // namespace lark
