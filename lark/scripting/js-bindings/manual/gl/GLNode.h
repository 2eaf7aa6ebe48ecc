// lark::GLNode: a node whose drawing is a script's. Each frame it is drawn
// it queues a custom command; when the renderer runs it, the node's script
// object's "draw" method is called with the node's transform as the
// director's model-view matrix, so the script's `gl` calls draw at the
// node's place in the render order.
//
// The script starts with no vertex-array object bound and no attribute
// array enabled; the engine's record of GL state is forgotten afterwards,
// since `gl` changes GL behind it. Main thread only, inside the renderer's
// execution of the frame.
#pragma once

#include "lark/renderer/CustomCommand.h"
#include "lark/scene/Node.h"

namespace lark {

class GLNode : public Node {
public:
    // A new node, autoreleased; null when it cannot be made.
    static GLNode* create();

    GLNode() = default;
    ~GLNode() override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    GLNode(const GLNode&) = delete;
    GLNode& operator=(const GLNode&) = delete;

protected:
    void onDraw(const Mat4& transform, uint32_t flags);

    CustomCommand _customCommand;
};

}  // namespace lark
