// The reference side of the touch benchmarks: plain nodes on the grid, each
// with its own one-by-one listener that claims a touch inside its square
// (counted in `claims`), as a touch-enabled widget or control would.
#pragma once

#include "bench/support/WidgetGrid.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/Touch.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/scene/Camera.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scene/NodeHitTest.h"

namespace lark {
namespace bench {

// `count` listening nodes of `side` points in a new node.
inline Node* listenerGrid(EventDispatcher* dispatcher, int count, float side, long* claims) {
    Node* set = Node::create();
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        node->setContentSize(Size(side, side));
        node->setPosition(gridCellOf(i));
        set->addChild(node);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [node, claims, side](Touch* touch, Event*) {
            const bool hit =
                screenPointInNodeRect(touch->getLocation(), Camera::getVisitingCamera(),
                                      node->getWorldToNodeTransform(), Rect(0.0f, 0.0f, side, side), nullptr);
            *claims += hit ? 1 : 0;
            return hit;
        };
        listener->onTouchMoved = [](Touch*, Event*) {};
        listener->onTouchEnded = [](Touch*, Event*) {};
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
    return set;
}

}  // namespace bench
}  // namespace lark
