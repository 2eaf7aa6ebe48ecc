// The interface of nodes that draw one texture (sprites, batch nodes, atlas
// nodes, particle systems, motion streaks): a blend function and the
// texture it blends.
#pragma once

#include "lark/scene/BlendProtocol.h"

namespace lark {

class Texture2D;

class TextureProtocol : public BlendProtocol {
public:
    // The order of the operations is fixed: the script bindings rely on it.
    ~TextureProtocol() override = default;
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace lark
