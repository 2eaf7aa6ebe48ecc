/*
 * Queues a node's target, children and own drawing as one group of render commands, optionally
 * wrapped in a grid. A visit only records work: the begin command goes in first, then the target,
 * the children below zero, the node's own draw, the other children and last the end command. The
 * two callbacks reach the grid when the renderer runs those commands, and they look up the
 * attached grid at that moment, not at the visit.
 */
#include "lark/scene/NodeGrid.h"

#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/GridBase.h"

namespace lark {

NodeGrid* NodeGrid::create() {
    return createAutoreleased<NodeGrid>();
}

NodeGrid* NodeGrid::create(const Rect& rect) {
    NodeGrid* node = create();
    if (node != nullptr) {
        node->setGridRect(rect);
    }
    return node;
}

NodeGrid::NodeGrid() : _gridTarget(nullptr), _nodeGrid(nullptr) {
    // Bound once: visiting only queues them again.
    _gridBeginCommand.func = [this] { onGridBeginDraw(); };
    _gridEndCommand.func = [this] { onGridEndDraw(); };
}

// Gives back the references that setTarget and setGrid took; either pointer is still null if its
// setter was never used.
NodeGrid::~NodeGrid() {
    if (_nodeGrid != nullptr) {
        _nodeGrid->release();
    }
    if (_gridTarget != nullptr) {
        _gridTarget->release();
    }
}

void NodeGrid::setTarget(Node* target) {
    assignRetained(_gridTarget, target);
}

void NodeGrid::setGrid(GridBase* grid) {
    assignRetained(_nodeGrid, grid);
}

bool NodeGrid::hasActiveGrid() const {
    return _nodeGrid != nullptr && _nodeGrid->isActive();
}

void NodeGrid::onGridBeginDraw() {
    if (hasActiveGrid()) {
        _nodeGrid->beforeDraw();
    }
}

void NodeGrid::onGridEndDraw() {
    if (hasActiveGrid()) {
        _nodeGrid->afterDraw(this);
    }
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    // If neither the parent nor this node changed, the cached matrix is reused. Only the transform
    // bit goes on to the children; other parent flags are dropped.
    const bool dirty = (parentFlags & FLAGS_TRANSFORM_DIRTY) != 0 || _transformUpdated;
    if (dirty) {
        _modelViewTransform = transform(parentTransform);
    }
    _transformUpdated = false;
    const uint32_t flags = dirty ? static_cast<uint32_t>(FLAGS_TRANSFORM_DIRTY) : 0u;

    _groupCommand.init(_globalZOrder);
    // Added before the push, so the group itself lands in the enclosing queue and what follows
    // lands inside it.
    renderer->addCommand(&_groupCommand);
    // A group queue from another renderer (or none) is not pushed, so the
    // pop below cannot drop a parent's group.
    const int32_t queue = _groupCommand.getRenderQueueID();
    const bool grouped = queue >= 0 && static_cast<size_t>(queue) < renderer->getRenderQueueCount();
    if (grouped) {
        renderer->pushGroup(queue);
    }

    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // A grid draws in the window's 2D projection; the one in effect comes
    // back once the content is queued.
    Director::Projection beforeProjection = Director::Projection::DEFAULT;
    // Read once, so the projection is restored exactly when it was saved, even if visiting a child
    // attaches or removes a grid.
    const bool gridActive = hasActiveGrid();
    if (gridActive) {
        beforeProjection = _director->getProjection();
        _nodeGrid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    renderer->addCommand(&_gridBeginCommand);

    if (_gridTarget != nullptr) {
        _gridTarget->visit(renderer, _modelViewTransform, flags);
    }

    // Limits only this node's own draw; the target and children are visited either way.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (_children.empty()) {
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
        }
    } else {
        // The split below relies on this order: with local orders -2, -1, 0 and 3, the first loop
        // stops at index 2, the node draws, then 0 and 3 follow.
        sortAllChildren();
        std::size_t i = 0;
        for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
        }
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    }

    if (gridActive) {
        _director->setProjection(beforeProjection);
    }

    // Must be queued before the pop, or it would fall outside the group that holds the begin
    // command.
    _gridEndCommand.init(_globalZOrder);
    renderer->addCommand(&_gridEndCommand);

    if (grouped) {
        renderer->popGroup();
    }
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

}  // namespace lark
