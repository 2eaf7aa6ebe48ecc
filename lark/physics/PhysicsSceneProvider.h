// The physics library's ScenePhysicsProvider: gives every scene its
// SceneWorlds and attaches physics bodies to nodes.
//
// install() makes it the provider of the scene graph. The client calls it
// once at start-up (Scene::initWithPhysics fails until then); creating a
// physics body or a navigation mesh calls it too, so a node or a scene
// handed one can always use it. Nothing is installed by static
// initialisation: a static library's unreferenced objects never reach the
// program. Main thread only.
#pragma once

#include "lark/scene/ScenePhysicsProvider.h"

namespace lark {

class PhysicsSceneProvider final : public ScenePhysicsProvider {
public:
    // Installs the one provider of the physics library; again is harmless.
    static void install();

    ScenePhysics* createScenePhysics() override;
    // A body that belongs to another node is refused with a log line.
    void setPhysicsBody(Node* node, PhysicsBody* body) override;

private:
    PhysicsSceneProvider() = default;
};

}  // namespace lark
