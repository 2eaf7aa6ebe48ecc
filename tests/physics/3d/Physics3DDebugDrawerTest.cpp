// The 3D debug drawer in a real headless GL context: buffer growth, the one
// queued command and the lines it puts on the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lark/physics/3d/Physics3DDebugDrawer.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "tests/physics/3d/Physics3DTestSupport.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace {

using test::kSurfaceSize;

// Parameter: whether the driver's vertex array objects are used.
class Physics3DDebugDrawerTest : public test::GLTest, public ::testing::WithParamInterface<bool> {
protected:
    // If the base class leaves the context null, set-up stops here and renderer stays null.
    // TearDown makes the same check before it touches GL.
    void SetUp() override {
        test::GLTest::SetUp();
        if (context == nullptr) {
            return;
        }
        if (GetParam()) {
            test::useDriverCapabilities();
        } else {
            test::useNoCapabilities();
        }
        // World coordinates are clip coordinates.
        renderer = test::makeTestRenderer();
    }

    // The renderer is destroyed and the world's reference given back while the GL context still
    // exists, before the base class tears down.
    void TearDown() override {
        if (context != nullptr) {
            renderer.reset();
            if (world != nullptr) {
                world->release();
                world = nullptr;
            }
            // This call goes straight to GL and bypasses GLStateCache, so the cache is invalidated
            // next; otherwise it could hold a stale depth-test state.
            glDisable(GL_DEPTH_TEST);
            GLStateCache::invalidateStateCache();
        }
        test::GLTest::TearDown();
    }

    // A debug-drawing world holding a static box that spans -0.5 .. 0.5.
    void makeWorldWithBox() {
        // Full side lengths go to createBox, so a side of 1 around the origin reaches 0.5 each
        // way. The retain here is matched by the release in TearDown.
        Physics3DWorldDescription info;
        info.isDebugDrawEnabled = true;
        world = Physics3DWorld::create(info);
        ASSERT_NE(world, nullptr);
        world->retain();
        Physics3DRigidBodyDes des;
        des.shape = Physics3DShape::createBox(Vec3(1.0f, 1.0f, 1.0f));
        ASSERT_TRUE(world->addPhysics3DObject(Physics3DRigidBody::create(des)));
    }

    // Pixels with some colour in [x0, x1) x [y0, y1).
    static int litPixels(int x0, int x1, int y0, int y1) {
        // The bounds are half-open while the rectangle takes a size: x0 = 12 and x1 = 20 read 8
        // columns, 12 to 19.
        return test::countPixels(test::PixelRect::read(x0, y0, x1 - x0, y1 - y0), test::isLit);
    }

    std::unique_ptr<Renderer> renderer;
    // Stays null in the tests that use a drawer on its own.
    Physics3DWorld* world = nullptr;
};

// Each test runs twice, and the suffix in its name tells which vertex array setting was in force.
INSTANTIATE_TEST_SUITE_P(VertexArrays, Physics3DDebugDrawerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "VAO" : "NoVAO";
                         });

TEST_P(Physics3DDebugDrawerTest, TheBufferHolds256LinesThenDoubles) {
    Physics3DDebugDrawer drawer;
    EXPECT_EQ(drawer.getDebugMode(), 6145);
    EXPECT_EQ(drawer.getCapacity(), 512);
    // Two vertices a line: 256 lines fill the 512 places exactly, and a full buffer must not grow
    // yet.
    for (int i = 0; i < 256; ++i) {
        drawer.drawLine(btVector3(0, 0, 0), btVector3(1, 0, 0), btVector3(1, 0, 0));
    }
    EXPECT_EQ(drawer.getCapacity(), 512);
    drawer.drawLine(btVector3(0, 0, 0), btVector3(0, 1, 0), btVector3(0, 1, 0));
    EXPECT_EQ(drawer.getCapacity(), 1024);
    // 257 lines x 2 vertices.
    EXPECT_EQ(drawer.getVertexCount(), 514);

    // Clearing keeps the room.
    drawer.clear();
    EXPECT_EQ(drawer.getVertexCount(), 0);
    EXPECT_EQ(drawer.getCapacity(), 1024);
}

TEST_P(Physics3DDebugDrawerTest, LinesAndContactPointsBecomeOpaqueVertexPairs) {
    Physics3DDebugDrawer drawer;
    drawer.drawLine(btVector3(1, 2, 3), btVector3(4, 5, 6), btVector3(0.5f, 0.25f, 1));
    // The contact becomes a line from the point along the normal, scaled by the distance: (0, 1,
    // 0) + 2 x (0, 0, 1) ends at (0, 1, 2), which is v[3].
    drawer.drawContactPoint(btVector3(0, 1, 0), btVector3(0, 0, 1), 2.0f, 7, btVector3(1, 1, 0));
    drawer.reportErrorWarning("ignored");
    drawer.draw3dText(btVector3(0, 0, 0), "ignored");
    // Two lines of two vertices; the warning and the text add none.
    ASSERT_EQ(drawer.getVertexCount(), 4);
    const Physics3DDebugDrawer::Vertex* v = drawer.getVertices();
    EXPECT_FLOAT_EQ(v[1].position[2], 6.0f);
    EXPECT_FLOAT_EQ(v[0].color[1], 0.25f);
    // The colour passed in has three components, so the alpha of 1 comes from the drawer.
    EXPECT_FLOAT_EQ(v[0].color[3], 1.0f);
    EXPECT_FLOAT_EQ(v[3].position[1], 1.0f);
    EXPECT_FLOAT_EQ(v[3].position[2], 2.0f);
}

TEST_P(Physics3DDebugDrawerTest, TheWorldsWireframeIsOneDrawCallOfLines) {
    makeWorldWithBox();
    ASSERT_TRUE(world->isDebugDrawEnabled());
    renderer->setClearColor(Color4F(0.0f, 0.0f, 0.0f, 1.0f));
    renderer->clear();
    // Reset after the clear, so the batch and vertex counts read below belong to the wireframe.
    renderer->resetDrawCounters();

    world->drawDebug(renderer.get());
    // drawDebug only queues its command. The draw call is made by render(), which is why the
    // journal starts just before it.
    ASSERT_EQ(renderer->getRenderQueue(0).size(), 1u);
    const int vertices = world->getDebugDrawer()->getVertexCount();
    // Twelve edges of the box.
    EXPECT_EQ(vertices, 24);

    test::GLCallJournal journal;
    renderer->render();
    EXPECT_EQ(journal.count("glDrawArrays"), 1u);
    // The entry lists mode, first vertex and count: GL_LINES, from 0, all 24 vertices in one call.
    EXPECT_NE(std::find(journal.entries.begin(), journal.entries.end(), "glDrawArrays(0x0001, 0, 24)"),
              journal.entries.end());
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 24u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // The outline lies on the box's edges (pixels 16 and 48); the inside
    // and the border of the surface stay dark.
    EXPECT_GT(litPixels(12, 20, 20, 44), 0);
    EXPECT_GT(litPixels(44, 52, 20, 44), 0);
    EXPECT_EQ(litPixels(22, 42, 22, 42), 0);
    EXPECT_EQ(litPixels(0, 8, 0, kSurfaceSize), 0);
}

TEST_P(Physics3DDebugDrawerTest, EachFrameDrawsTheCurrentStateOnly) {
    makeWorldWithBox();
    world->drawDebug(renderer.get());
    renderer->render();
    world->drawDebug(renderer.get());
    // Vertices left over from the first frame would make this 48.
    EXPECT_EQ(world->getDebugDrawer()->getVertexCount(), 24);
    renderer->render();
}

}  // namespace
}  // namespace lark
