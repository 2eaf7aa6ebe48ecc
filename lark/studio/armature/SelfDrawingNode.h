// A node whose draw walks its children itself: its visit loads the
// model-view matrix, sorts the children and calls draw once, never visiting
// the children directly. Armatures and batch nodes share it.
#pragma once

#include "lark/scene/Node.h"

namespace larkstudio {

class SelfDrawingNode : public lark::Node {
public:
    void visit(lark::Renderer* renderer, const lark::Mat4& parentTransform, uint32_t parentFlags) override {
        if (!_visible) {
            return;
        }
        const uint32_t flags = beginVisit(parentTransform, parentFlags);
        if (isVisitableByVisitingCamera()) {
            sortAllChildren();
            draw(renderer, _modelViewTransform, flags);
        }
        endVisit();
    }
    using lark::Node::visit;
};

}  // namespace larkstudio
