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
    // A field over the workload's bunnies; texture may be null (visit-only
    // runs). Null on failure.
    static BunnyField* create(Workload* workload, Texture2D* texture);

    // One frame of motion, then every node placed from it.
    void update(float delta) override;
    // Places every node from the workload's state, without moving it.
    void place();

private:
    BunnyField() = default;
    ~BunnyField() override;
    bool initWithWorkload(Workload* workload, Texture2D* texture);
    // Where the bunny class is chosen: QuadBunny now; the engine's Sprite
    // (Sprite::createWithTexture) once it exists.
    Node* makeBunny(float size);

    Workload* _workload = nullptr;
    Texture2D* _texture = nullptr;
};

}  // namespace bench
}  // namespace lark
