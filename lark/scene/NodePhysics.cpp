// lark::Node and its 2D physics body, a component of the node that the
// scene's physics world moves. The physics library, above the scene graph,
// does the attaching through the installed ScenePhysicsProvider.
#include "lark/base/Log.h"
#include "lark/scene/Node.h"
#include "lark/scene/ScenePhysicsProvider.h"

namespace lark {

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body == nullptr && _physicsBody == nullptr) {
        return;
    }
    ScenePhysicsProvider* physics = ScenePhysicsProvider::getInstalled();
    if (physics == nullptr) {
        log("Node::setPhysicsBody: physics is not installed (PhysicsSceneProvider::install)");
        return;
    }
    physics->setPhysicsBody(this, body);
}

}  // namespace lark
