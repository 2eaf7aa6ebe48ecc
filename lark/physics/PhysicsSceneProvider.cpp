#include "lark/physics/PhysicsSceneProvider.h"

#include <new>

#include "lark/base/Log.h"
#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/SceneWorlds.h"
#include "lark/scene/Node.h"

namespace lark {

void PhysicsSceneProvider::install() {
    // Never destroyed: scenes and nodes may still ask for it while the
    // program's statics are torn down.
    static PhysicsSceneProvider* const provider = new PhysicsSceneProvider();
    ScenePhysicsProvider::install(provider);
}

ScenePhysics* PhysicsSceneProvider::createScenePhysics() {
    return new (std::nothrow) SceneWorlds();
}

void PhysicsSceneProvider::setPhysicsBody(Node* node, PhysicsBody* body) {
    PhysicsBody* current = node->getPhysicsBody();
    if (body != nullptr && body == current) {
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
    if (current != nullptr) {
        node->removeComponent(current);
    }
    if (body != nullptr) {
        node->addComponent(body);
        body->release();
    }
}

}  // namespace lark
