// The fixture of the navmesh tests: a fresh headless director, the floor
// mesh of FloorNavMeshBuilder (retained) and a root node standing in for
// the scene, plus helpers to place nodes with agents and obstacles.
#pragma once

#include <gtest/gtest.h>

#include "DetourCrowd.h"
#include "DetourTileCache.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/physics/navmesh/NavMesh.h"
#include "lark/physics/navmesh/NavMeshAgent.h"
#include "lark/physics/navmesh/NavMeshObstacle.h"
#include "lark/scene/Node.h"
#include "tests/physics/navmesh/FloorNavMeshBuilder.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

constexpr float kFrame = 1.0f / 30.0f;

class NavMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessDirector(Size(960.0f, 640.0f));
        mesh = createFloorWithBoxNavMesh();
        ASSERT_NE(mesh, nullptr);
        mesh->retain();
        root = Node::create();
        root->retain();
        drainPool();
    }

    void TearDown() override {
        if (root != nullptr) {
            root->release();
        }
        if (mesh != nullptr) {
            mesh->release();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A node at position under parent (root when null) carrying a new agent
    // that joined the mesh.
    NavMeshAgent* addAgentNode(const Vec3& position, Node* parent = nullptr,
                               const NavMeshAgentParam& param = NavMeshAgentParam()) {
        Node* node = Node::create();
        node->setPosition3D(position);
        (parent != nullptr ? parent : root)->addChild(node);
        NavMeshAgent* agent = NavMeshAgent::create(param);
        node->addComponent(agent);
        EXPECT_TRUE(mesh->addNavMeshAgent(agent));
        return agent;
    }

    NavMeshObstacle* addObstacleNode(const Vec3& position, float radius, float height,
                                     Node* parent = nullptr) {
        Node* node = Node::create();
        node->setPosition3D(position);
        (parent != nullptr ? parent : root)->addChild(node);
        NavMeshObstacle* obstacle = NavMeshObstacle::create(radius, height);
        node->addComponent(obstacle);
        EXPECT_TRUE(mesh->addNavMeshObstacle(obstacle));
        return obstacle;
    }

    dtCrowdAgent* crowdAgentOf(const NavMeshAgent* agent) {
        return mesh->getCrowd()->getEditableAgent(agent->getAgentId());
    }

    // Leaves the nodes and components of the test owned by their parents
    // and the mesh alone, so that removing them destroys them.
    static void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    void step(int frames, float delta = kFrame) {
        for (int i = 0; i < frames; ++i) {
            mesh->update(delta);
        }
    }

    NavMesh* mesh = nullptr;
    Node* root = nullptr;
};

}  // namespace test
}  // namespace lark
