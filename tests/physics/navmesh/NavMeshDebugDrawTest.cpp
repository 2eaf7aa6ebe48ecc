/*
 * Checks the debug drawer in two stages: what it records between begin and end, and what it sends
 * to OpenGL when the renderer runs its command. The plain tests need no context and read the
 * recorded vertices and primitives back. The GL tests use a fixture with a top-down projection:
 * they queue a command through draw or drawDebug, run it with renderer->render(), and then look at
 * the call journal, the GL state or the pixels. Checks on the render queue therefore stand before
 * render().
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DebugDraw.h"
#include "lark/physics/navmesh/NavMesh.h"
#include "lark/physics/navmesh/NavMeshDebugDraw.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "tests/physics/navmesh/FloorNavMeshBuilder.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace {

using Primitive = NavMeshDebugDraw::Primitive;

TEST(NavMeshDebugDraw, RecordsPrimitivesBetweenBeginAndEnd) {
    NavMeshDebugDraw draw;
    // No primitive is open, so this vertex is dropped, as is the other one at 9 after end. Three
    // vertices remain: two for the lines and one for the quads.
    draw.vertex(9.0f, 9.0f, 9.0f, duRGBA(1, 2, 3, 4));
    // The depth mask is stored with each primitive: false for the lines here, true for the quads
    // after the second call.
    draw.depthMask(false);
    draw.begin(DU_DRAW_LINES, 3.0f);
    draw.vertex(0.0f, 1.0f, 2.0f, duRGBA(255, 128, 0, 64));
    // Ignored: a primitive is open.
    draw.begin(DU_DRAW_TRIS, 1.0f);
    const float position[3] = {3.0f, 4.0f, 5.0f};
    const float uv[2] = {0.5f, 0.5f};
    draw.vertex(position, duRGBA(0, 0, 255, 255), uv);
    draw.end();
    // A second end finds nothing open and must not add a primitive; the count below stays at 2.
    draw.end();
    draw.vertex(9.0f, 9.0f, 9.0f, duRGBA(1, 2, 3, 4));
    draw.depthMask(true);
    draw.begin(DU_DRAW_QUADS);
    draw.vertex(1.0f, 1.0f, 1.0f, 0u, 0.0f, 0.0f);
    draw.end();

    ASSERT_EQ(draw.getVertices().size(), 3u);
    const Color4F& color = draw.getVertices()[0].color;
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    // The packed 8-bit channels become floats divided by 255, so 128 gives about 0.502 and the
    // alpha of 64 about 0.251.
    EXPECT_NEAR(color.g, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(color.b, 0.0f);
    EXPECT_NEAR(color.a, 64.0f / 255.0f, 1e-6f);
    // This vertex came in through the overload with an array and texture coordinates; its position
    // is kept like the others.
    EXPECT_FLOAT_EQ(draw.getVertices()[1].position.y, 4.0f);

    ASSERT_EQ(draw.getPrimitives().size(), 2u);
    const Primitive& lines = draw.getPrimitives()[0];
    EXPECT_EQ(lines.type, static_cast<GLenum>(GL_LINES));
    EXPECT_FALSE(lines.depthMask);
    EXPECT_EQ(lines.start, 0);
    // end is one past the last vertex: the lines cover indices 0 and 1, and the quads start at 2,
    // where the lines end.
    EXPECT_EQ(lines.end, 2);
    EXPECT_FLOAT_EQ(lines.size, 3.0f);
    const Primitive& quads = draw.getPrimitives()[1];
    // OpenGL ES has no quad mode. The primitive is recorded all the same, with type 0, and is left
    // out when drawing.
    EXPECT_EQ(quads.type, 0u);
    EXPECT_TRUE(quads.depthMask);
    EXPECT_EQ(quads.start, 2);
    EXPECT_EQ(quads.end, 3);

    draw.clear();
    EXPECT_TRUE(draw.getVertices().empty());
    EXPECT_TRUE(draw.getPrimitives().empty());
}

TEST(NavMeshDebugDraw, KeepsAtMost65535VerticesBetweenClears) {
    test::LogCapture log;
    NavMeshDebugDraw draw;
    draw.begin(DU_DRAW_TRIS);
    for (int i = 0; i < 70000; ++i) {
        draw.vertex(0.0f, 0.0f, 0.0f, 0u);
    }
    draw.end();
    // Of the 70000 vertices the last 4465 are dropped. 65535 is 3 x 21845, so the triangle list
    // still ends on a whole triangle.
    EXPECT_EQ(draw.getVertices().size(), NavMeshDebugDraw::kMaxVertices);
    EXPECT_EQ(draw.getPrimitives()[0].end, 65535);
    // One line for the whole overflow, not one for each dropped vertex.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("more than 65535 vertices"));
}

// Maps world x and z over [-20, 20] onto the surface, looking down the y
// axis; higher points are nearer.
Mat4 topDownProjection() {
    Mat4 projection;
    std::fill(std::begin(projection.m), std::end(projection.m), 0.0f);
    // The matrix is column-major: m[0] takes x to clip x, m[9] takes z to clip y, and m[6] takes y
    // to clip z with its sign turned. World (10, 1, -10) lands at (0.5, -0.5, -0.05).
    projection.m[0] = 1.0f / 20.0f;
    projection.m[9] = 1.0f / 20.0f;
    projection.m[6] = -1.0f / 20.0f;
    projection.m[15] = 1.0f;
    return projection;
}

class NavMeshDebugDrawGLTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        // Without a context no GL call may be made; the renderer stays null, and TearDown tests
        // the same pointer.
        if (context == nullptr) {
            return;
        }
        renderer = test::makeTestRenderer(topDownProjection());
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override {
        if (context != nullptr) {
            // The renderer goes while the context still exists, before the base class tears down.
            renderer.reset();
            glLineWidth(1.0f);
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            // The calls above go straight to GL, past the cache, so what the cache remembers may
            // no longer be true.
            GLStateCache::invalidateStateCache();
        }
        test::GLTest::TearDown();
    }

    std::unique_ptr<Renderer> renderer;
};

TEST_F(NavMeshDebugDrawGLTest, PointsAndQuadsAreNotDrawnAndLinesUseTheirWidth) {
    NavMeshDebugDraw draw;
    const unsigned int red = duRGBA(255, 0, 0, 255);
    draw.begin(DU_DRAW_POINTS, 4.0f);
    draw.vertex(0.0f, 0.0f, 0.0f, red);
    draw.end();
    draw.begin(DU_DRAW_QUADS);
    for (int i = 0; i < 4; ++i) {
        draw.vertex(static_cast<float>(i), 0.0f, 0.0f, red);
    }
    draw.end();
    draw.begin(DU_DRAW_LINES, 3.0f);
    draw.vertex(-10.0f, 0.0f, 0.0f, red);
    draw.vertex(10.0f, 0.0f, 0.0f, red);
    draw.end();

    // Started after recording, so the journal holds only the calls of drawing.
    test::GLCallJournal journal;
    draw.draw(renderer.get());
    EXPECT_TRUE(draw.getCommand().is3D());
    renderer->render();

    ASSERT_EQ(journal.count("glDrawArrays"), 1u);
    // Mode 1 is GL_LINES. The point takes index 0 and the quad 1 to 4, so the line starts at 5
    // with 2 vertices: undrawn primitives still take up room in the buffer.
    EXPECT_NE(std::find(journal.entries.begin(), journal.entries.end(), "glDrawArrays(0x0001, 5, 2)"),
              journal.entries.end());
    EXPECT_EQ(journal.count("glVertexAttribPointer"), 2u);
    // Four floats of colour follow three of position: the offset is 3 x 4 = 12 bytes and the
    // stride 7 x 4 = 28.
    EXPECT_NE(std::find(journal.entries.begin(), journal.entries.end(),
                        "glVertexAttribPointer(1, 4, 0x1406, 0, 28, 12)"),
              journal.entries.end());
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 3.0f);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(NavMeshDebugDrawGLTest, DisabledDebugDrawingTouchesNeitherDrawerNorRenderer) {
    NavMesh* mesh = test::createFloorWithBoxNavMesh();
    ASSERT_NE(mesh, nullptr);
    // One vertex is recorded by hand first: if drawDebug cleared or refilled the drawer while
    // disabled, the count of 1 below would change.
    mesh->getDebugDraw().begin(DU_DRAW_LINES);
    mesh->getDebugDraw().vertex(0.0f, 0.0f, 0.0f, 0u);
    mesh->getDebugDraw().end();
    mesh->drawDebug(renderer.get());
    EXPECT_EQ(mesh->getDebugDraw().getVertices().size(), 1u);
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 0u);
}

TEST_F(NavMeshDebugDrawGLTest, EnabledMeshDrawsItsPolygonsAsOneCommand) {
    NavMesh* mesh = test::createFloorWithBoxNavMesh();
    ASSERT_NE(mesh, nullptr);
    mesh->addOffMeshConnection(Vec3(-8.0f, 0.0f, 8.0f), Vec3(8.0f, 0.0f, 8.0f), 0.5f, true);
    mesh->setDebugDrawEnabled(true);
    mesh->drawDebug(renderer.get());
    // However many primitives the mesh records, they go to the renderer as a single command.
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 1u);
    EXPECT_FALSE(mesh->getDebugDraw().getVertices().empty());
    // A begin left without its end would make the drawer ignore the next begin.
    EXPECT_FALSE(mesh->getDebugDraw().isPrimitiveOpen());
    // The mesh's polygons go in with depth writing off.
    EXPECT_FALSE(mesh->getDebugDraw().getPrimitives().front().depthMask);
    renderer->render();
    EXPECT_GT(renderer->getDrawnBatches(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const test::PixelRect frame = test::PixelRect::read(0, 0, test::kSurfaceSize, test::kSurfaceSize);
    // World (-6, -6) lies on the floor; the surface corner is off the mesh.
    EXPECT_TRUE(test::pixelIs(frame, 22, 22, test::isLit, "lit"));
    EXPECT_TRUE(test::isColor(frame, 2, 2, Color4B(0, 0, 0, 255)));
    // Depth writing is back on for the commands that follow.
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_TRUE);
}

}  // namespace
}  // namespace lark
