// lark::PhysicsWorld: one frame of the world and the copies between the
// scene's nodes and their bodies around the step.
#include <chipmunk/chipmunk.h>
// The hasty-space header lacks the C linkage block of the others.
extern "C" {
#include <chipmunk/cpHastySpace.h>
}

#include <cfloat>

#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "lark/scene/Scene.h"

namespace lark {

void PhysicsWorld::update(float delta, bool userCall) {
    if (!_pendingBodyAdditions.empty() || !_pendingBodyRemovals.empty()) {
        flushPendingBodies();
    }
    // The walks start above the scene: the scene's own transform is applied
    // once, by the scene itself, so body and node coordinates agree for a
    // moved or scaled scene too.
    syncNodesToBodies(Mat4::IDENTITY);
    if (!_pendingJointAdditions.empty() || !_pendingJointRemovals.empty()) {
        flushPendingJoints();
    }
    // Also refuses a time that is not a number.
    if (!(delta >= FLT_EPSILON)) {
        return;
    }
    stepSpace(delta, userCall);
    if (_debugDrawMask != kDebugDrawNone) {
        drawDebug();
    }
    syncBodiesToNodes(Mat4::IDENTITY);
}

void PhysicsWorld::stepSpace(float delta, bool userCall) {
    if (userCall) {
        cpHastySpaceStep(_space, delta);
        return;
    }
    _accumulatedTime += delta;
    if (_fixedUpdateRate != 0) {
        const float step = 1.0f / static_cast<float>(_fixedUpdateRate);
        while (_accumulatedTime > step) {
            _accumulatedTime -= step;
            cpHastySpaceStep(_space, step * _speed);
        }
        return;
    }
    ++_updateRateCounter;
    if (_updateRateCounter < _updateRate) {
        return;
    }
    if (_substeps >= 1) {
        const float step = _accumulatedTime * _speed / static_cast<float>(_substeps);
        for (int32_t i = 0; i < _substeps; ++i) {
            cpHastySpaceStep(_space, step);
            // A copy: a component's update may add or remove bodies.
            for (PhysicsBody* body : _bodies) {
                _stepBodies.pushBack(body);
            }
            for (PhysicsBody* body : _stepBodies) {
                body->update(step);
            }
            _stepBodies.clear();
        }
    }
    _updateRateCounter = 0;
    _accumulatedTime = 0.0f;
}

namespace {

// Depth first in child order, without recursion: deep trees must not grow
// the stack. visit(entry) handles entry.node and returns what its children
// inherit (their node is filled in here).
template <typename Stack, typename Visit>
void walkTree(Stack& stack, const typename Stack::value_type& root, Visit visit) {
    if (root.node == nullptr) {
        return;
    }
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        const typename Stack::value_type entry = stack.back();
        stack.pop_back();
        typename Stack::value_type childEntry = visit(entry);
        const Vector<Node*>& children = entry.node->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            childEntry.node = *it;
            stack.push_back(childEntry);
        }
    }
}

}  // namespace

void PhysicsWorld::syncNodesToBodies(const Mat4& rootTransform) {
    walkTree(_syncStack, SyncEntry{_scene, rootTransform, 1.0f, 1.0f, 0.0f}, [](const SyncEntry& entry) {
        Node* node = entry.node;
        const float scaleX = node->getScaleX() * entry.scaleX;
        const float scaleY = node->getScaleY() * entry.scaleY;
        const float rotation = node->getRotation() + entry.rotation;
        const Mat4 nodeToWorld = entry.parentToWorld * node->getNodeToParentTransform();
        if (PhysicsBody* body = node->getPhysicsBody()) {
            body->syncFromNode(entry.parentToWorld, nodeToWorld, scaleX, scaleY, rotation);
        }
        return SyncEntry{nullptr, nodeToWorld, scaleX, scaleY, rotation};
    });
}

void PhysicsWorld::syncBodiesToNodes(const Mat4& rootTransform) {
    walkTree(_syncStack, SyncEntry{_scene, rootTransform, 1.0f, 1.0f, 0.0f}, [](const SyncEntry& entry) {
        Node* node = entry.node;
        // Taken before the body moves the node: its children follow the
        // node as it was during the step.
        const Mat4 nodeToWorld = entry.parentToWorld * node->getNodeToParentTransform();
        const float rotation = node->getRotation() + entry.rotation;
        if (PhysicsBody* body = node->getPhysicsBody()) {
            body->syncToNode(entry.parentToWorld, entry.rotation);
        }
        return SyncEntry{nullptr, nodeToWorld, 1.0f, 1.0f, rotation};
    });
}

}  // namespace lark
