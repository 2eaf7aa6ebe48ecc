// Shared pieces of the 2D physics tests: a running scene with a physics
// world on a fresh headless director, helpers to put bodies on nodes, and a
// recorder of the contact events the scene's dispatcher hands out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/PoolManager.h"
#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsContact.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "lark/physics/PhysicsSceneProvider.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

struct ContactRecord {
    PhysicsContact::EventCode code;
    PhysicsShape* shapeA;
    PhysicsShape* shapeB;
};

// A 960 x 640 scene initialised with physics and entered by hand.
class PhysicsSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = test::startHeadlessDirector(Size(960.0f, 640.0f));
        director->getEventDispatcher()->setEnabled(true);
        PhysicsSceneProvider::install();
        scene = Scene::create();
        ASSERT_NE(scene, nullptr);
        scene->retain();
        ASSERT_TRUE(scene->initWithPhysics());
        world = scene->getPhysicsWorld();
        ASSERT_NE(world, nullptr);
        scene->onEnter();
    }

    void TearDown() override {
        if (listener != nullptr) {
            director->getEventDispatcher()->removeEventListener(listener);
            listener = nullptr;
        }
        // A test may end the scene itself.
        if (scene != nullptr && scene->isRunning()) {
            scene->onExit();
        }
        if (scene != nullptr) {
            scene->release();
        }
        Camera::setVisitingCamera(nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
    }

    // A plain node at the position carrying the body, added to the scene.
    Node* addBodyNode(PhysicsBody* body, const Vec2& position, Node* parent = nullptr) {
        Node* node = Node::create();
        node->setPosition(position);
        node->setPhysicsBody(body);
        (parent != nullptr ? parent : scene)->addChild(node);
        return node;
    }

    // Records every contact event; extra runs after the record is taken.
    void recordContacts(std::function<void(PhysicsContact*)> extra = nullptr) {
        listener = EventListenerCustom::create(PhysicsContact::kEventName, [this, extra](EventCustom* event) {
            auto* contact = static_cast<PhysicsContact*>(event);
            contacts.push_back({contact->getEventCode(), contact->getShapeA(), contact->getShapeB()});
            if (extra) {
                extra(contact);
            }
        });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    size_t countContacts(PhysicsContact::EventCode code) const {
        size_t count = 0;
        for (const ContactRecord& record : contacts) {
            count += record.code == code ? 1 : 0;
        }
        return count;
    }

    void stepFrames(int frames, float delta = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            world->update(delta, false);
        }
    }

    Director* director = nullptr;
    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
    EventListenerCustom* listener = nullptr;
    std::vector<ContactRecord> contacts;
};

// FNV-1a over the exact bits of the bodies' positions, angles and
// velocities.
inline uint64_t hashBodies(const std::vector<PhysicsBody*>& bodies) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](double value) {
        unsigned char bytes[sizeof(double)];
        std::memcpy(bytes, &value, sizeof(bytes));
        for (unsigned char byte : bytes) {
            hash = (hash ^ byte) * 1099511628211ull;
        }
    };
    for (PhysicsBody* body : bodies) {
        const Vec2 position = body->getPosition();
        const Vec2 velocity = body->getVelocity();
        mix(position.x);
        mix(position.y);
        mix(body->getRotation());
        mix(velocity.x);
        mix(velocity.y);
    }
    return hash;
}

}  // namespace test
}  // namespace lark
