// The interface of nodes that draw one texture (sprites, batch nodes, atlas
// nodes, particle systems, motion streaks): the blend function and the
// texture it applies to.
#pragma once

#include "lark/scene/BlendProtocol.h"

namespace lark {

class Texture2D;

class TextureProtocol : public BlendProtocol {
public:
    // After the blend operations, in this order: the script bindings rely on
    // it.
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace lark
