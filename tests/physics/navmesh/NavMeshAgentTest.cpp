/*
 * Walks crowd agents over a real Recast and Detour mesh and checks how a scene node and its
 * dtCrowdAgent follow each other. A test places an agent with addAgentNode, then either steps the
 * whole mesh or writes into the dtCrowdAgent and calls syncToAgent or syncToNode by hand, which
 * checks one direction alone. The fixture's mesh is shared by the agents of a test, so runs that
 * are to be compared need a fresh one. The last tests deal with lifetimes and refusals: an agent,
 * its node or the mesh going first, and agents that the mesh does not accept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/physics/navmesh/NavMeshTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::kFrame;
using test::NavMeshTest;

// FNV-1a over the bytes of every position: equal runs hash equal.
uint64_t hashPositions(const std::vector<Vec3>& positions) {
    uint64_t hash = 1469598103934665603ull;
    for (const Vec3& p : positions) {
        const float values[3] = {p.x, p.y, p.z};
        unsigned char bytes[sizeof(values)];
        // Copying the three floats out keeps anything else Vec3 may hold out of the hash. Since
        // bytes are compared and not values, even 0.0 and -0.0 give different hashes.
        std::memcpy(bytes, values, sizeof(values));
        for (unsigned char byte : bytes) {
            // The unsigned product wraps modulo 2^64, which C++ defines, so overflow is part of
            // the hash.
            hash = (hash ^ byte) * 1099511628211ull;
        }
    }
    return hash;
}

class NavMeshAgentTest : public NavMeshTest {
protected:
    // Walks an agent from one corner to the opposite one, past the box;
    // returns the node positions of every frame.
    std::vector<Vec3> walkAcross(int frames) {
        // The agent stays in the mesh after the walk. A second walk on the same mesh would share
        // the crowd with it, so the caller resets the fixture in between.
        NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
        agent->move(Vec3(6.0f, 0.0f, 6.0f));
        std::vector<Vec3> positions;
        for (int i = 0; i < frames; ++i) {
            mesh->update(kFrame);
            positions.push_back(agent->getOwner()->getPosition3D());
        }
        return positions;
    }
};

TEST_F(NavMeshAgentTest, WalksAroundTheBoxToTheTargetDeterministically) {
    // The straight line from (-6, -6) to (6, 6) runs through the origin, where the box stands, so
    // the target can only be reached by a detour.
    const std::vector<Vec3> first = walkAcross(300);
    for (const Vec3& p : first) {
        // The box covers |x|, |z| < 2; the mesh keeps an agent radius away.
        EXPECT_FALSE(std::fabs(p.x) < 2.0f && std::fabs(p.z) < 2.0f) << p.x << ", " << p.z;
    }
    const Vec3& last = first.back();
    EXPECT_NEAR(last.x, 6.0f, 0.3f);
    EXPECT_NEAR(last.y, 0.0f, 0.3f);
    EXPECT_NEAR(last.z, 6.0f, 0.3f);

    // A fresh mesh and agent walk the same path to the bit.
    TearDown();
    // The framework calls TearDown again after the test body, so the fixture must be set up once
    // more here. Only copied positions outlive the reset; the first mesh and agent must not be
    // used below.
    SetUp();
    EXPECT_EQ(hashPositions(walkAcross(300)), hashPositions(first));
}

TEST_F(NavMeshAgentTest, NodeToAgentCopiesTheWorldPositionAndAgentToNodeGoesBackThroughTheParent) {
    Node* parent = Node::create();
    parent->setPosition3D(Vec3(1.0f, 0.0f, 2.0f));
    root->addChild(parent);
    NavMeshAgent* agent = addAgentNode(Vec3(-5.0f, 0.0f, -7.0f), parent);
    dtCrowdAgent* crowdAgent = crowdAgentOf(agent);
    ASSERT_NE(crowdAgent, nullptr);

    // The flag names one direction only, yet the direct syncToNode call further down is still
    // expected to move the node.
    agent->setSyncFlag(NavMeshAgent::NODE_TO_AGENT);
    agent->getOwner()->setPosition3D(Vec3(-4.0f, 0.0f, -6.0f));
    agent->syncToAgent();
    // World position is parent plus local: 1 - 4 = -3 in x and 2 - 6 = -4 in z.
    EXPECT_FLOAT_EQ(crowdAgent->npos[0], -3.0f);
    EXPECT_FLOAT_EQ(crowdAgent->npos[2], -4.0f);

    // Writing npos by hand takes the place of a crowd update; no step runs, so nothing else moves
    // the agent.
    crowdAgent->npos[0] = 5.0f;
    crowdAgent->npos[1] = 0.5f;
    crowdAgent->npos[2] = 7.0f;
    agent->syncToNode();
    const Vec3 local = agent->getOwner()->getPosition3D();
    // The way back subtracts the parent: 5 - 1 = 4 in x and 7 - 2 = 5 in z. Copying the world
    // position straight into the node would give 5 and 7.
    EXPECT_FLOAT_EQ(local.x, 4.0f);
    EXPECT_FLOAT_EQ(local.y, 0.5f);
    EXPECT_FLOAT_EQ(local.z, 5.0f);
    EXPECT_EQ(agent->getState(), NavMeshAgent::STATE_WALKING);
}

// When turns is false the rotation must still be exactly the identity in w; when it is true only
// the resulting axis is compared, so velocity along +z passes without a visible turn.
struct OrientationCase {
    Vec3 velocity;
    bool turns;
    Vec3 expectedAxis;
};

TEST_F(NavMeshAgentTest, AutoOrientationTurnsTheReferenceAxisOnlyAboveTheSpeedThreshold) {
    // The threshold is not on the length of the velocity: (0.2, 0, 0.25) is about 0.32 long and
    // does not turn the node, while 0.31 along x alone does. That fits a limit applied to each
    // component.
    const OrientationCase cases[] = {
        {Vec3(0.2f, 0.0f, 0.25f), false, Vec3(0.0f, 0.0f, 1.0f)},
        {Vec3(0.31f, 0.0f, 0.0f), true, Vec3(1.0f, 0.0f, 0.0f)},
        {Vec3(0.0f, 0.0f, 2.0f), true, Vec3(0.0f, 0.0f, 1.0f)},
        // Straight against the axis: turned round, not collapsed.
        {Vec3(0.0f, 0.0f, -2.0f), true, Vec3(0.0f, 0.0f, -1.0f)},
    };
    for (const OrientationCase& c : cases) {
        // Each case gets a new node, so the rotation left by one case cannot carry over into the
        // next.
        NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
        Node* node = agent->getOwner();
        dtCrowdAgent* crowdAgent = crowdAgentOf(agent);
        crowdAgent->vel[0] = c.velocity.x;
        crowdAgent->vel[1] = c.velocity.y;
        crowdAgent->vel[2] = c.velocity.z;
        agent->syncToNode();

        const Quaternion q = node->getRotationQuat();
        // For opposite directions the cross product is zero, and normalising it would give NaN.
        // NaN fails EXPECT_NEAR, so this line catches that as well as a quaternion that is not of
        // unit length.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        if (!c.turns) {
            EXPECT_EQ(q.w, 1.0f) << "velocity x " << c.velocity.x;
        }
        // Comparing the rotated +z axis instead of the quaternion accepts q and -q alike, as both
        // stand for the same rotation.
        Mat4 rotation;
        Mat4::createRotation(q, &rotation);
        Vec3 axis;
        rotation.transformVector(Vec3(0.0f, 0.0f, 1.0f), &axis);
        EXPECT_NEAR(axis.x, c.expectedAxis.x, 1e-4f) << "velocity " << c.velocity.x << ", " << c.velocity.z;
        EXPECT_NEAR(axis.y, c.expectedAxis.y, 1e-4f);
        EXPECT_NEAR(axis.z, c.expectedAxis.z, 1e-4f);
        node->removeFromParent();
    }
}

TEST_F(NavMeshAgentTest, MoveRequestWaitsWhileOffMeshAndIsIssuedInTheFirstFrameAfter) {
    NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    dtCrowdAgent* crowdAgent = crowdAgentOf(agent);
    crowdAgent->state = DT_CROWDAGENT_STATE_OFFMESH;
    // The agent's own state is refreshed by syncToNode, so setting the crowd agent's state alone
    // would not show in getState.
    agent->syncToNode();
    ASSERT_EQ(agent->getState(), NavMeshAgent::STATE_OFF_MESH);

    agent->move(Vec3(6.0f, 0.0f, -6.0f));
    step(3);
    EXPECT_TRUE(agent->isMoveRequested());
    // DT_CROWDAGENT_TARGET_NONE shows that the request was held back and not yet handed to the
    // crowd.
    EXPECT_EQ(crowdAgent->targetState, DT_CROWDAGENT_TARGET_NONE);

    crowdAgent->state = DT_CROWDAGENT_STATE_WALKING;
    // Syncing before the step lets that very frame find the agent walking and issue the waiting
    // request.
    agent->syncToNode();
    step(1);
    EXPECT_FALSE(agent->isMoveRequested());
    // The crowd takes a request through several target states during its update, so the test only
    // asks that one has begun.
    EXPECT_NE(crowdAgent->targetState, DT_CROWDAGENT_TARGET_NONE);
    EXPECT_FLOAT_EQ(crowdAgent->targetPos[0], 6.0f);
}

TEST_F(NavMeshAgentTest, MoveCallbackGetsTheTimeSinceTheLastRequest) {
    NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    std::vector<float> times;
    agent->setMoveCallback([&times](NavMeshAgent*, float time) { times.push_back(time); });
    step(2, 0.25f);
    agent->move(Vec3(0.0f, 0.0f, -6.0f));
    step(2, 0.5f);
    ASSERT_EQ(times.size(), 4u);
    // Two frames of 0.25 add up to 0.25 and 0.5. The third adds 0.5 to reach 1.0, and after the
    // reset the fourth starts again at 0.5.
    EXPECT_FLOAT_EQ(times[0], 0.25f);
    EXPECT_FLOAT_EQ(times[1], 0.5f);
    // The request of the third frame resets the clock after its callback.
    EXPECT_FLOAT_EQ(times[2], 1.0f);
    EXPECT_FLOAT_EQ(times[3], 0.5f);
}

TEST_F(NavMeshAgentTest, AgentOffTheMeshIsInvalidAndGetsNoMoveCallback) {
    // The floor ends at 10 on both axes, so (50, 50) is far from any polygon.
    NavMeshAgent* agent = addAgentNode(Vec3(50.0f, 0.0f, 50.0f));
    EXPECT_EQ(agent->getState(), NavMeshAgent::STATE_INVALID);
    int calls = 0;
    agent->setMoveCallback([&calls](NavMeshAgent*, float) { ++calls; });
    step(5);
    EXPECT_EQ(calls, 0);
}

TEST_F(NavMeshAgentTest, ChangedParametersReachTheCrowdAgentAtTheNextSync) {
    NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    agent->setMaxSpeed(1.25f);
    agent->setRadius(0.4f);
    EXPECT_TRUE(agent->isParamDirty());
    step(1);
    EXPECT_FALSE(agent->isParamDirty());
    EXPECT_FLOAT_EQ(crowdAgentOf(agent)->params.maxSpeed, 1.25f);
    EXPECT_FLOAT_EQ(crowdAgentOf(agent)->params.radius, 0.4f);
    EXPECT_EQ(crowdAgentOf(agent)->params.userData, nullptr);
    // Still walking: new parameters are applied to the running crowd agent without putting it out
    // of action.
    EXPECT_EQ(crowdAgentOf(agent)->state, DT_CROWDAGENT_STATE_WALKING);
}

TEST_F(NavMeshAgentTest, TargetFarFromTheMeshIsLoggedAndDropped) {
    NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    test::LogCapture log;
    agent->move(Vec3(500.0f, 0.0f, 500.0f));
    step(1);
    EXPECT_FALSE(agent->isMoveRequested());
    EXPECT_TRUE(log.contains("no polygon of the navigation mesh near the target"));
    EXPECT_EQ(crowdAgentOf(agent)->targetState, DT_CROWDAGENT_TARGET_NONE);
}

TEST_F(NavMeshAgentTest, AgentRemovedFromItsNodeDuringTheUpdateLeavesTheMeshSafely) {
    NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    NavMeshAgent* other = addAgentNode(Vec3(6.0f, 0.0f, 6.0f));
    const int id = agent->getAgentId();
    // The agent leaves from inside mesh->update, while the mesh is busy with its agents. It may be
    // destroyed by this, so the id was read beforehand and the pointer is not used after the step.
    agent->setMoveCallback([](NavMeshAgent* self, float) { self->getOwner()->removeComponent(self); });
    step(1);
    // dtCrowd keeps its agents in a fixed array, so the slot can still be read by id after
    // removal; only its active flag drops.
    EXPECT_FALSE(mesh->getCrowd()->getAgent(id)->active);
    ASSERT_EQ(mesh->getAgents().size(), 1u);
    EXPECT_EQ(mesh->getAgents()[0], other);
    step(2);
}

TEST_F(NavMeshAgentTest, DestroyedNodeTakesItsAgentOutOfTheMesh) {
    NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    const int id = agent->getAgentId();
    // Draining the pool drops the references left by creation, so removal from the parent really
    // destroys the node and its agent.
    drainPool();
    agent->getOwner()->removeFromParentAndCleanup(true);
    EXPECT_TRUE(mesh->getAgents().empty());
    EXPECT_FALSE(mesh->getCrowd()->getAgent(id)->active);
    step(2);
}

TEST_F(NavMeshAgentTest, MeshDyingFirstLeavesItsAgentsDetached) {
    NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    mesh->release();
    // Cleared so that the fixture is not left with a pointer to the released mesh.
    mesh = nullptr;
    EXPECT_EQ(agent->getNavMesh(), nullptr);
    EXPECT_EQ(agent->getAgentId(), -1);
    // With no mesh and the id at -1, both syncs and the removal from the node must do without a
    // crowd agent.
    agent->syncToAgent();
    agent->syncToNode();
    agent->getOwner()->removeComponent(agent);
}

TEST_F(NavMeshAgentTest, RefusedAgentsAreLogged) {
    test::LogCapture log;
    NavMeshAgent* loose = NavMeshAgent::create(NavMeshAgentParam());
    EXPECT_FALSE(mesh->addNavMeshAgent(loose));
    EXPECT_TRUE(log.contains("must be added to a node"));
    EXPECT_FALSE(mesh->addNavMeshAgent(nullptr));

    NavMeshAgent* agent = addAgentNode(Vec3(-6.0f, 0.0f, -6.0f));
    EXPECT_FALSE(mesh->addNavMeshAgent(agent));
    EXPECT_TRUE(log.contains("already in a navigation mesh"));

    test::FloorNavMeshOptions options;
    options.withCrowd = false;
    NavMesh* crowdless = test::createFloorWithBoxNavMesh(options);
    ASSERT_NE(crowdless, nullptr);
    Node* node = Node::create();
    NavMeshAgent* second = NavMeshAgent::create(NavMeshAgentParam());
    // With an owner in place, the refusal below can only be about the crowd and not about a
    // missing node.
    node->addComponent(second);
    EXPECT_FALSE(crowdless->addNavMeshAgent(second));
    EXPECT_TRUE(log.contains("no crowd"));
    crowdless->update(kFrame);
}

}  // namespace
}  // namespace lark
