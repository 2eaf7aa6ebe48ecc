// A minimal sprite: one textured quad, queued as one QuadCommand per draw.
//
// The floor the engine's Sprite is compared against
// (LARK_BUNNYMARK_NODE=quad): it does what a sprite's draw does for an
// untinted, unflipped, whole-texture frame (a local quad of the content
// size, the node's model-view, the texture-colour program) and nothing
// more (no culling, no dirty-quad tracking). BunnyField::makeBunny is the
// one place that creates it.
#pragma once

#include "lark/renderer/QuadCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/Node.h"

namespace lark {

class GLProgramState;
class Texture2D;

namespace bench {

class QuadBunny : public Node {
public:
    // size x size points showing the whole texture; null on failure.
    static QuadBunny* create(Texture2D* texture, float size);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

private:
    QuadBunny() = default;
    bool initWithTexture(Texture2D* texture, float size);

    Texture2D* _texture = nullptr;  // kept alive by the field
    GLProgramState* _state = nullptr;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _command;
};

}  // namespace bench
}  // namespace lark
