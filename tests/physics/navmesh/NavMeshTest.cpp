/*
 * Exercises creation, off-mesh connections and the update of a navigation mesh, on a floor built
 * by test helpers. Most cases use the fixture's retained mesh and place nodes carrying an agent or
 * obstacle on it, then run a single update and compare node, crowd and obstacle state. Move
 * callbacks serve as probes: they run inside the update, so what they record shows which steps
 * have already happened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/physics/navmesh/NavMeshTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::kFrame;
using test::NavMeshTest;

TEST(NavMeshCreate, NeedsANavigationMeshAndAQuery) {
    test::LogCapture log;
    EXPECT_EQ(NavMesh::create(NavMesh::Parts()), nullptr);
    EXPECT_TRUE(log.contains("a Detour navigation mesh and its query are needed"));

    NavMesh::Parts parts = test::buildFloorWithBoxParts();
    ASSERT_TRUE(parts.navMesh);
    // The parts start out complete, so taking away the compressor alone ties the refusal to the
    // tile cache's needs.
    parts.tileCacheCompressor.reset();
    EXPECT_EQ(NavMesh::create(std::move(parts)), nullptr);
    EXPECT_TRUE(log.contains("needs the allocator and compressor"));
}

TEST_F(NavMeshTest, MeshWithoutCrowdOrTileCacheSkipsThoseSteps) {
    test::FloorNavMeshOptions options;
    options.withCrowd = false;
    options.withTileCache = false;
    NavMesh* bare = test::createFloorWithBoxNavMesh(options);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getCrowd(), nullptr);
    EXPECT_EQ(bare->getTileCache(), nullptr);
    // There is nothing to assert afterwards; the step passes by returning without touching the
    // absent crowd or tile cache.
    bare->update(kFrame);
}

TEST_F(NavMeshTest, OffMeshConnectionsStopAtTheirLimit) {
    for (std::size_t i = 0; i < NavMesh::kMaxOffMeshConnections; ++i) {
        // The last argument alternates, true for even indices, so entry 0 must later read
        // direction 1 and entry 1 direction 0.
        ASSERT_TRUE(mesh->addOffMeshConnection(Vec3(-8, 0, -8), Vec3(8, 0, 8), 0.5f, i % 2 == 0));
    }
    test::LogCapture log;
    EXPECT_FALSE(mesh->addOffMeshConnection(Vec3(), Vec3(), 0.5f, true));
    EXPECT_TRUE(log.contains("no room for more than 256 off-mesh connections"));
    EXPECT_EQ(mesh->getOffMeshConnectionCount(), NavMesh::kMaxOffMeshConnections);
    EXPECT_EQ(mesh->getOffMeshConnection(0).direction, 1);
    EXPECT_EQ(mesh->getOffMeshConnection(1).direction, 0);
}

TEST_F(NavMeshTest, UpdateRunsAgentsThenObstaclesBeforeTheCrowdAndTileCacheAndBothAfter) {
    std::vector<std::string> journal;
    NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    NavMeshObstacle* obstacle = addObstacleNode(Vec3(6.0f, 0.0f, -6.0f), 1.0f, 2.0f);
    dtCrowdAgent* crowdAgent = crowdAgentOf(agent);
    const unsigned int obstacleBefore = obstacle->getObstacleReference();

    // Pre update: the callback sees the node position not yet copied into
    // the crowd agent; post update: the node holds the crowd's result.
    agent->getOwner()->setPosition3D(Vec3(-5.0f, 0.0f, -6.0f));
    obstacle->getOwner()->setPosition3D(Vec3(5.0f, 0.0f, -6.0f));
    // The callback captures locals by reference, which holds because they outlive the update
    // below. Comparing with exactly -6.0f works since that value has no rounding in a float.
    agent->setMoveCallback([&](NavMeshAgent*, float) {
        journal.push_back(crowdAgent->npos[0] == -6.0f ? "agent.pre" : "agent.pre.late");
        journal.push_back(obstacle->getObstacleReference() == obstacleBefore ? "obstacle.notYet"
                                                                             : "obstacle.early");
    });
    mesh->update(kFrame);
    // Matching the whole journal also proves that the callback ran exactly once in this frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"agent.pre", "obstacle.notYet"}));
    EXPECT_NE(obstacle->getObstacleReference(), obstacleBefore);
    EXPECT_FLOAT_EQ(agent->getOwner()->getPosition3D().x, crowdAgent->npos[0]);
}

TEST_F(NavMeshTest, AgentAddedDuringTheUpdateJoinsAtOnce) {
    NavMeshAgent* first = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    NavMeshAgent* late = nullptr;
    first->setMoveCallback([&](NavMeshAgent*, float) {
        // The guard keeps a repeated call from adding a second late agent, which would break the
        // count of two below.
        if (late == nullptr) {
            late = addAgentNode(Vec3(6.0f, 0.0f, 6.0f));
        }
    });
    mesh->update(kFrame);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(mesh->getAgents().size(), 2u);
    EXPECT_EQ(late->getState(), NavMeshAgent::STATE_WALKING);
}

}  // namespace
}  // namespace lark
