// Support for the 3D physics tests: bodies and colliders placed by
// translation, and a fixture that drains the autorelease pool after each
// test so LeakSanitizer sees every object released.
#pragma once

#include <gtest/gtest.h>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec3.h"
#include "lark/physics/3d/Physics3DCollider.h"
#include "lark/physics/3d/Physics3DRigidBody.h"
#include "lark/physics/3d/Physics3DShape.h"
#include "lark/physics/3d/Physics3DWorld.h"

namespace lark {
namespace test {

inline Mat4 translation(const Vec3& position) {
    Mat4 m;
    Mat4::createTranslation(position, &m);
    return m;
}

inline Physics3DRigidBody* makeSphere(float mass, const Vec3& position, float radius = 0.5f) {
    Physics3DRigidBodyDes des;
    des.mass = mass;
    des.shape = Physics3DShape::createSphere(radius);
    des.originalTransform = translation(position);
    des.disableSleep = true;
    return Physics3DRigidBody::create(des);
}

// A static 20 x 1 x 20 slab whose top face is at y = 0.
inline Physics3DRigidBody* makeGround() {
    Physics3DRigidBodyDes des;
    des.mass = 0.0f;
    des.shape = Physics3DShape::createBox(Vec3(20.0f, 1.0f, 20.0f));
    des.originalTransform = translation(Vec3(0.0f, -0.5f, 0.0f));
    return Physics3DRigidBody::create(des);
}

inline Physics3DCollider* makeBoxCollider(const Vec3& position, bool isTrigger) {
    Physics3DColliderDes des;
    des.shape = Physics3DShape::createBox(Vec3(2.0f, 2.0f, 2.0f));
    des.originalTransform = translation(position);
    des.isTrigger = isTrigger;
    return Physics3DCollider::create(des);
}

inline Vec3 positionOf(const Physics3DObject* object) {
    const Mat4 m = object->getWorldTransform();
    return Vec3(m.m[12], m.m[13], m.m[14]);
}

class Physics3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = Physics3DWorld::create(Physics3DWorldDescription());
        ASSERT_NE(world, nullptr);
        world->retain();
    }

    void TearDown() override {
        if (world != nullptr) {
            world->release();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void stepFrames(int frames, float delta = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            world->step(delta);
        }
    }

    Physics3DWorld* world = nullptr;
};

}  // namespace test
}  // namespace lark
