// What the physics library lends the scene graph below it: the physics of a
// scene (ScenePhysics) and the attaching of a node's physics body.
//
// The physics library installs its provider explicitly
// (PhysicsSceneProvider::install, which the client calls once at start-up and
// which creating a physics body or a navigation mesh also does); nothing is
// installed by static initialisation. Until a provider is installed, a scene
// asked for physics logs a line and fails. Main thread only.
#pragma once

namespace lark {

class Node;
class PhysicsBody;
class ScenePhysics;

class ScenePhysicsProvider {
public:
    // The provider in use, or null. Not owned: it must outlive its
    // installation. Null uninstalls (for tests).
    static void install(ScenePhysicsProvider* provider);
    static ScenePhysicsProvider* getInstalled();

    virtual ~ScenePhysicsProvider() = default;

    // A scene's physics without worlds or mesh yet; the scene owns it. Null
    // when it cannot be made.
    virtual ScenePhysics* createScenePhysics() = 0;
    // Node::setPhysicsBody: replaces the node's physics-body component (null
    // removes it).
    virtual void setPhysicsBody(Node* node, PhysicsBody* body) = 0;
};

}  // namespace lark
