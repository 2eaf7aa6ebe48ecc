// The bunnies of the workload as nodes: one child per bunny, moved and
// turned from the workload's state in update().
#pragma once

#include "Workload.h"
#include "lark/scene/Node.h"

namespace lark {

class Texture2D;

namespace bench {

class BunnyField : public Node {
public:
    // A field over the workload's bunnies; null on failure (a Sprite
    // needs a texture).
    static BunnyField* create(Workload* workload, Texture2D* texture);

    // LARK_BUNNYMARK_NODE=quad: the minimal QuadBunny in place of Sprite,
    // which shows what the Sprite itself costs over a bare quad node.
    static bool drawsQuadBunnies();

    // One frame of motion, then every node placed from it.
    void update(float delta) override;
    // Places every node from the workload's state, without moving it.
    void place();

private:
    BunnyField() = default;
    ~BunnyField() override;
    bool initWithWorkload(Workload* workload, Texture2D* texture);
    // Where the bunny class is chosen: the engine's Sprite, or QuadBunny
    // when LARK_BUNNYMARK_NODE=quad.
    Node* makeBunny(float size);

    Workload* _workload = nullptr;
    Texture2D* _texture = nullptr;
};

}  // namespace bench
}  // namespace lark
