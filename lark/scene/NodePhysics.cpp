// lark::Node and its 2D physics body, a component of the node that the
// scene's physics world moves.
#include "lark/core/Log.h"
#include "lark/physics/2d/PhysicsBody.h"
#include "lark/scene/Node.h"

namespace lark {

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body != nullptr && body == _physicsBody) {
        return;
    }
    if (body != nullptr && body->getOwner() != nullptr) {
        log("Node::setPhysicsBody: the body belongs to another node");
        return;
    }
    // Kept alive: the current body may hold the last other reference to it.
    if (body != nullptr) {
        body->retain();
    }
    if (_physicsBody != nullptr) {
        removeComponent(_physicsBody);
    }
    if (body != nullptr) {
        addComponent(body);
        body->release();
    }
}

}  // namespace lark
