/*
 * Checks that obstacles on scene nodes are kept in step with the cylinders of a Detour tile cache,
 * and that these cut the navigation mesh. An obstacle is added through addObstacleNode, and the
 * mesh is then stepped until the cache has rebuilt the tiles it touches. A moved or resized
 * obstacle is replaced, not edited, so its reference changes; the tests use that reference to tell
 * a replacement from no change. The last two tests cover a full cache and a mesh with no cache.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DetourNavMeshQuery.h"
#include "tests/physics/navmesh/NavMeshTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::NavMeshTest;

class NavMeshObstacleTest : public NavMeshTest {
protected:
    // Looks the obstacle up afresh on every call, because a replacement changes the reference and
    // leaves an earlier pointer to the old entry out of date.
    const dtTileCacheObstacle* tileCacheObstacle(const NavMeshObstacle* obstacle) {
        return mesh->getTileCache()->getObstacleByRef(obstacle->getObstacleReference());
    }
};

struct ObstacleChange {
    const char* what;
    Vec3 position;
    float radius;
    float height;
    bool replaced;
};

TEST_F(NavMeshObstacleTest, MovedOrResizedObstacleIsReplacedInTheTileCache) {
    // A change on any one axis, or in radius or height alone, must be enough. A test asking for
    // movement on all three axes at once would pass the third row but miss the second and fourth.
    const ObstacleChange changes[] = {
        {"unchanged", Vec3(-6.0f, 0.0f, 6.0f), 1.0f, 2.0f, false},
        {"moved along x and z at the same height", Vec3(-5.0f, 0.0f, 5.0f), 1.0f, 2.0f, true},
        {"moved along all three axes", Vec3(-5.0f, 0.5f, 5.0f), 1.0f, 2.0f, true},
        {"moved along x only", Vec3(-5.5f, 0.0f, 6.0f), 1.0f, 2.0f, true},
        {"new radius", Vec3(-6.0f, 0.0f, 6.0f), 1.5f, 2.0f, true},
        {"new height", Vec3(-6.0f, 0.0f, 6.0f), 1.0f, 3.0f, true},
    };
    for (const ObstacleChange& change : changes) {
        NavMeshObstacle* obstacle = addObstacleNode(Vec3(-6.0f, 0.0f, 6.0f), 1.0f, 2.0f);
        // The tile cache rebuilds at most one tile in each of its updates, so an obstacle touching
        // several tiles needs several steps before it counts as processed.
        step(8);
        const unsigned int before = obstacle->getObstacleReference();
        obstacle->getOwner()->setPosition3D(change.position);
        obstacle->setRadius(change.radius);
        obstacle->setHeight(change.height);
        // The new reference is there as soon as the sync returns; the rebuilding of the tiles
        // waits for the steps below.
        obstacle->syncToObstacle();
        EXPECT_EQ(obstacle->getObstacleReference() != before, change.replaced) << change.what;
        step(8);
        const dtTileCacheObstacle* current = tileCacheObstacle(obstacle);
        ASSERT_NE(current, nullptr) << change.what;
        EXPECT_EQ(current->state, DT_OBSTACLE_PROCESSED) << change.what;
        EXPECT_FLOAT_EQ(current->cylinder.pos[0], change.position.x) << change.what;
        EXPECT_FLOAT_EQ(current->cylinder.radius, change.radius) << change.what;
        if (change.replaced) {
            // A reference carries a salt that changes when the slot is freed, so the old one finds
            // nothing even if the slot is used again.
            EXPECT_EQ(mesh->getTileCache()->getObstacleByRef(before), nullptr) << change.what;
        }
        obstacle->getOwner()->removeFromParent();
        step(1);
    }
}

TEST_F(NavMeshObstacleTest, ProcessedObstacleCutsTheMeshAndItsRemovalRestoresIt) {
    const float centre[3] = {-6.0f, 0.0f, 6.0f};
    // These are half extents. A search box of only 0.1 to each side finds a polygon at the centre
    // itself and not one at the rim of the hole, at least 1.5 away.
    const float extents[3] = {0.1f, 1.0f, 0.1f};
    dtQueryFilter filter;
    auto polygonAtCentre = [&]() {
        // Stays 0 when no polygon overlaps the search box, which the checks below read as a hole
        // in the mesh.
        dtPolyRef ref = 0;
        float nearest[3];
        mesh->getQuery()->findNearestPoly(centre, extents, &filter, &ref, nearest);
        return ref;
    };
    ASSERT_NE(polygonAtCentre(), 0u);

    NavMeshObstacle* obstacle = addObstacleNode(Vec3(centre[0], centre[1], centre[2]), 1.5f, 2.0f);
    step(8);
    EXPECT_EQ(tileCacheObstacle(obstacle)->state, DT_OBSTACLE_PROCESSED);
    EXPECT_EQ(polygonAtCentre(), 0u);

    // Read now, because the obstacle dies with its node below.
    const unsigned int reference = obstacle->getObstacleReference();
    // Drops the references left by creation, so that removal destroys the node.
    drainPool();
    obstacle->getOwner()->removeFromParentAndCleanup(true);
    EXPECT_TRUE(mesh->getObstacles().empty());
    // The obstacle leaves the mesh's list at once, but the tile cache frees its entry and refills
    // the hole only during later updates.
    step(8);
    EXPECT_EQ(mesh->getTileCache()->getObstacleByRef(reference), nullptr);
    EXPECT_NE(polygonAtCentre(), 0u);
}

TEST_F(NavMeshObstacleTest, ObstacleToNodeGoesThroughTheParentAndCopiesTheCylinder) {
    Node* parent = Node::create();
    parent->setPosition3D(Vec3(1.0f, 0.0f, 2.0f));
    root->addChild(parent);
    NavMeshObstacle* obstacle = addObstacleNode(Vec3(-7.0f, 0.0f, 4.0f), 1.0f, 2.0f, parent);
    // Not synced to the cache, so the cylinder still has radius 1, and syncToNode must overwrite
    // this 3 with it.
    obstacle->setRadius(3.0f);
    obstacle->syncToNode();
    const Vec3 local = obstacle->getOwner()->getPosition3D();
    // The cylinder stands at (-7 + 1, 4 + 2) = (-6, 6) in the world; taking the parent off again
    // gives (-7, 4).
    EXPECT_FLOAT_EQ(local.x, -7.0f);
    EXPECT_FLOAT_EQ(local.z, 4.0f);
    EXPECT_FLOAT_EQ(obstacle->getRadius(), 1.0f);
    EXPECT_FLOAT_EQ(obstacle->getHeight(), 2.0f);

    // Both directions every frame: the round trip through the parent is no
    // move.
    const unsigned int reference = obstacle->getObstacleReference();
    step(5);
    EXPECT_EQ(obstacle->getObstacleReference(), reference);
}

TEST_F(NavMeshObstacleTest, FullTileCacheKeepsTheOldObstacle) {
    std::vector<NavMeshObstacle*> obstacles;
    // 64 obstacles fill the cache. They run from x = -9 to -9 + 63 x 0.25 = 6.75, and with a
    // radius of 0.1 they do not overlap.
    for (int i = 0; i < 64; ++i) {
        obstacles.push_back(
            addObstacleNode(Vec3(-9.0f + 0.25f * static_cast<float>(i), 0.0f, 9.0f), 0.1f, 1.0f));
    }
    test::LogCapture log;
    NavMeshObstacle* extra = NavMeshObstacle::create(0.1f, 1.0f);
    Node* node = Node::create();
    // The obstacle has an owner, so only the full cache can be the reason for the refusal.
    node->addComponent(extra);
    EXPECT_FALSE(mesh->addNavMeshObstacle(extra));
    EXPECT_TRUE(log.contains("refused the obstacle"));

    NavMeshObstacle* moved = obstacles[0];
    const unsigned int reference = moved->getObstacleReference();
    moved->getOwner()->setPosition3D(Vec3(-9.0f, 0.0f, 8.0f));
    // The move needs a new entry, which the full cache cannot give. The old entry and its
    // reference must survive, or the obstacle would vanish from the mesh.
    moved->syncToObstacle();
    EXPECT_EQ(moved->getObstacleReference(), reference);
    EXPECT_NE(tileCacheObstacle(moved), nullptr);
    EXPECT_TRUE(log.contains("it stays where it was"));
}

TEST_F(NavMeshObstacleTest, MeshWithoutTileCacheRefusesObstaclesAndStillUpdates) {
    test::FloorNavMeshOptions options;
    options.withTileCache = false;
    NavMesh* cacheless = test::createFloorWithBoxNavMesh(options);
    ASSERT_NE(cacheless, nullptr);
    test::LogCapture log;
    Node* node = Node::create();
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1.0f, 2.0f);
    node->addComponent(obstacle);
    EXPECT_FALSE(cacheless->addNavMeshObstacle(obstacle));
    EXPECT_TRUE(log.contains("no tile cache"));
    // An update must also work with no cache to drive.
    cacheless->update(test::kFrame);
}

}  // namespace
}  // namespace lark
