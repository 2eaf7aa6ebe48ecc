// DrawNode drawing into the real headless GL context (with and without
// vertex-array objects), the vertices each primitive appends, and what a
// node keeps (its vertices, the GL buffers they are uploaded to, its GL
// objects) against what it charges the thread's allocation allowance
// before making them; a refused node is not made, and a refused growth
// drops the primitive.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/PointArray.h"
#include "lark/scene/PrimitiveDraw.h"
#include "tests/support/ChargedHeap.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SurfaceDrawing.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace {

using test::isColor;
using test::readPixel;

using test::kSurfaceSize;

// Blue sits at 100, neither 0 nor 255, so a blended pixel shows how much of the background
// survived: 50 is half of it, 100 is all.
const Color4B kBackground(0, 0, 100, 255);

// The bool parameter chooses between the driver's own capabilities and none, so the same pixel and
// count checks hold on both vertex set-up paths.
class DrawNodeGLTest : public test::GLTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The capabilities are settled before the renderer and the node are made, so both are
        // built under the setting this run is meant to test.
        test::dropProgramsBuiltWithoutContext(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
        if (GetParam()) {
            test::useDriverCapabilities();
        } else {
            test::useNoCapabilities();
        }
        renderer = test::makeTestRenderer(test::surfaceProjection());
        // The width given here is the one clear() goes back to, which the line width test relies
        // on. The node is not retained, so the pointer is borrowed for the length of one test.
        node = DrawNode::create(2.0f);
        ASSERT_NE(node, nullptr);
        clearScreen();
    }

    // The renderer is destroyed before the base fixture tears down, while the GL set-up it was
    // made under still stands.
    void TearDown() override {
        renderer.reset();
        test::GLTest::TearDown();
    }

    // This also zeroes the draw counters, so batch and vertex counts in a test are those since the
    // last call.
    void clearScreen() {
        renderer->setClearColor(Color4F(kBackground));
        renderer->clear();
        renderer->resetDrawCounters();
    }

    // Draws the node without a scene or director frame. Under the identity transform node
    // coordinates are surface pixels, which is why tests can read back the positions they drew at.
    // The pixels are there only after renderer->render() has run what draw() queued.
    void render() {
        node->draw(renderer.get(), Mat4::IDENTITY, 0);
        renderer->render();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    std::unique_ptr<Renderer> renderer;
    DrawNode* node = nullptr;
};

INSTANTIATE_TEST_SUITE_P(VertexArrays, DrawNodeGLTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "VAO" : "NoVAO";
                         });

// The dot is one quad of two triangles, hence 6 vertices. Centred on (32, 32) with radius 8 it
// spans 24 to 40 both ways. Pixel (39, 39) has its centre 7.5 away on each axis, about 10.6 in
// all, so it is within the quad but beyond the radius.
TEST_P(DrawNodeGLTest, DotIsARoundDiscInOneDrawCall) {
    node->drawDot(Vec2(32, 32), 8.0f, Color4F(1, 0, 0, 1));
    render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 6u);
    EXPECT_TRUE(isColor(32, 32, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(isColor(37, 32, Color4B(255, 0, 0, 255)));
    // Inside the quad's corner, outside the circle.
    EXPECT_TRUE(isColor(39, 39, kBackground));
    EXPECT_TRUE(isColor(45, 32, kBackground));
}

TEST_P(DrawNodeGLTest, SegmentCoversItsBodyAndRoundCaps) {
    node->drawSegment(Vec2(12, 32), Vec2(52, 32), 3.0f, Color4F(0, 1, 0, 1));
    // Six triangles: two for the body and two for each cap. The radius is 3, so the caps reach
    // from x = 9 to x = 55 and the body from y = 29 to y = 35.
    EXPECT_EQ(node->getTriangleVertexCount(), 18);
    render();
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    for (int x : {10, 20, 32, 44, 53}) {
        EXPECT_TRUE(isColor(x, 32, Color4B(0, 255, 0, 255)));
    }
    EXPECT_TRUE(isColor(32, 37, kBackground));
    // Pixel 7 lies past the left cap, which ends at x = 9.
    EXPECT_TRUE(isColor(7, 32, kBackground));
    // The cap's square corner is cut away.
    EXPECT_TRUE(isColor(54, 34, kBackground));
}

TEST_P(DrawNodeGLTest, FilledPolygonWithBorder) {
    const Vec2 square[] = {Vec2(16, 16), Vec2(48, 16), Vec2(48, 48), Vec2(16, 48)};
    node->drawPolygon(square, 4, Color4F(0, 0, 1, 1), 2.0f, Color4F(1, 0, 0, 1));
    // The fill takes n - 2 triangles and each edge of the border two, so 3(n - 2) + 6n = 9n - 6
    // vertices. For the square that is 6 + 24 = 30.
    EXPECT_EQ(node->getTriangleVertexCount(), 4 * 9 - 6);
    render();
    const Color4B blue(0, 0, 255, 255);
    const Color4B red(255, 0, 0, 255);
    EXPECT_TRUE(isColor(32, 32, blue));
    EXPECT_TRUE(isColor(32, 44, blue));
    // The border straddles each edge by its width on both sides.
    EXPECT_TRUE(isColor(32, 46, red));
    EXPECT_TRUE(isColor(32, 49, red));
    EXPECT_TRUE(isColor(14, 32, red));
    // The outer corner, beyond both edges that meet there, must be covered as well, so
    // neighbouring border pieces have to join without a notch.
    EXPECT_TRUE(isColor(49, 49, red));
    EXPECT_TRUE(isColor(32, 52, kBackground));
}

TEST_P(DrawNodeGLTest, LinesAndPointsUseTheirOwnCommands) {
    // The half pixel puts the line through the centres of row 40, so which row it lands on does
    // not depend on rounding.
    node->drawLine(Vec2(0, 40.5f), Vec2(64, 40.5f), Color4F(1, 1, 0, 1));
    node->drawPoint(Vec2(20, 20), 4.0f, Color4F(0, 1, 1, 1));
    node->drawSolidRect(Vec2(50, 2), Vec2(60, 10), Color4F(1, 1, 1, 1));
    render();
    // Lines, points and triangles are kept apart and cannot share a draw, so three primitives of
    // different kinds cost three batches.
    EXPECT_EQ(renderer->getDrawnBatches(), 3u);
    EXPECT_EQ(renderer->getDrawnVertices(), 2u + 1u + 6u);
    EXPECT_TRUE(isColor(32, 40, Color4B(255, 255, 0, 255)));
    EXPECT_TRUE(isColor(32, 44, kBackground));
    EXPECT_TRUE(isColor(20, 20, Color4B(0, 255, 255, 255)));
    EXPECT_TRUE(isColor(24, 24, kBackground));
    EXPECT_TRUE(isColor(55, 5, Color4B(255, 255, 255, 255)));
}

TEST_P(DrawNodeGLTest, ClearEmptiesTheNodeAndLaterDrawingShows) {
    node->drawDot(Vec2(32, 32), 8.0f, Color4F(1, 0, 0, 1));
    node->drawLine(Vec2(0, 10), Vec2(64, 10), Color4F(1, 0, 0, 1));
    render();
    node->clear();
    clearScreen();
    render();
    // The counters were reset after the first render, so zero means the emptied node issued no
    // draw at all, not even one with no vertices.
    EXPECT_EQ(renderer->getDrawnBatches(), 0u);
    EXPECT_TRUE(isColor(32, 32, kBackground));

    // Drawn after the first upload, the new shape must still be uploaded.
    node->drawCircle(Vec2(32, 32), 20.0f, 0.0f, 32, false, Color4F(0, 1, 0, 1));
    render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // The rightmost vertex is exactly at x = 52, on the boundary between two pixel columns, so
    // either column may be lit.
    EXPECT_TRUE(isColor(52, 32, Color4B(0, 255, 0, 255)) || isColor(51, 32, Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(isColor(32, 32, kBackground));
}

TEST_P(DrawNodeGLTest, BlendFunctionAppliesToTheDraw) {
    // With a premultiplied source of red 51 and alpha 0.5, the first case keeps half of the blue,
    // 100 x 0.5 = 50. Adding keeps all 100, and the alpha stops at 255. Without blending the
    // source replaces the pixel, alpha 127 included.
    const struct {
        BlendFunc blend;
        Color4B expected;
    } cases[] = {
        {BlendFunc::ALPHA_PREMULTIPLIED, Color4B(51, 0, 50, 255)},
        {BlendFunc{GL_ONE, GL_ONE}, Color4B(51, 0, 100, 255)},
        {BlendFunc::DISABLE, Color4B(51, 0, 0, 127)},
    };
    for (const auto& c : cases) {
        clearScreen();
        // The node keeps its shapes between renders, so without this the dot of the previous case
        // would be drawn again under the new blend function.
        node->clear();
        node->setBlendFunc(c.blend);
        // The triangle program scales the colour by its alpha: 0.4 x 0.5 red.
        node->drawDot(Vec2(32, 32), 8.0f, Color4F(0.4f, 0.0f, 0.0f, 0.5f));
        render();
        EXPECT_TRUE(isColor(32, 32, c.expected));
    }
}

TEST_P(DrawNodeGLTest, PrimitiveDrawOutlinesImmediatelyInWhite) {
    // This path does not go through the renderer's queue: the pixels are read back with no
    // render() call. The modelview matrix comes from the director, so it is reset to make the
    // points surface pixels.
    Director::getInstance()->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, Mat4::IDENTITY);
    const Vec2 points[] = {Vec2(10.5f, 10.5f), Vec2(50.5f, 10.5f), Vec2(50.5f, 50.5f)};
    primitiveDraw::drawPoly(points, 3, false);
    EXPECT_TRUE(isColor(30, 10, Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(isColor(50, 30, Color4B(255, 255, 255, 255)));
    // Open: no closing edge along the diagonal.
    EXPECT_TRUE(isColor(30, 30, kBackground));
    // Freed before TearDown, while this test's GL context is still current.
    primitiveDraw::freeShader();
}

// --- vertex bookkeeping

TEST_P(DrawNodeGLTest, VertexCountsOfEdgeCases) {
    const Vec2 one[] = {Vec2(1, 1)};
    const Vec2 two[] = {Vec2(0, 0), Vec2(10, 0)};
    // The lambdas capture nothing, so they convert to plain function pointers. The second
    // parameter receives the one-point array and the third the two-point array.
    struct Case {
        const char* name;
        void (*draw)(DrawNode*, const Vec2*, const Vec2*);
        int32_t lines;
        int32_t triangles;
    };
    // A line takes 2 vertices and a triangle 3. An open outline of n points has n - 1 lines and a
    // closed one n, so a single closed point still gives one line. The circle's 20 are 8 lines
    // round the rim plus two to and from the centre, and the solid circle's 24 are a fan of 10 - 2
    // triangles.
    const Case cases[] = {
        {"open one-point poly",
         [](DrawNode* n, const Vec2* p, const Vec2*) { n->drawPoly(p, 1, false, Color4F()); }, 0, 0},
        {"closed one-point poly",
         [](DrawNode* n, const Vec2* p, const Vec2*) { n->drawPoly(p, 1, true, Color4F()); }, 2, 0},
        {"two-vertex outlined polygon",
         [](DrawNode* n, const Vec2*, const Vec2* q) {
             // No area to fill, but both edges of the outline count: 2 x 6 = 12.
             n->drawPolygon(q, 2, Color4F(), 1.0f, Color4F(1, 0, 0, 1));
         },
         0, 12},
        {"transparent border",
         [](DrawNode* n, const Vec2*, const Vec2* q) {
             n->drawPolygon(q, 2, Color4F(), 5.0f, Color4F(1, 0, 0, 0));
         },
         0, 0},
        {"zero-segment bezier",
         [](DrawNode* n, const Vec2*, const Vec2*) {
             // Zero segments must give nothing, not a division by the segment count.
             n->drawQuadBezier(Vec2(), Vec2(1, 1), Vec2(2, 0), 0, Color4F());
         },
         0, 0},
        {"cubic bezier",
         [](DrawNode* n, const Vec2*, const Vec2*) {
             n->drawCubicBezier(Vec2(), Vec2(1, 1), Vec2(2, 1), Vec2(3, 0), 10, Color4F());
         },
         20, 0},
        {"circle through centre",
         [](DrawNode* n, const Vec2*, const Vec2*) { n->drawCircle(Vec2(), 5.0f, 0.0f, 8, true, Color4F()); },
         20, 0},
        {"rect", [](DrawNode* n, const Vec2*, const Vec2*) { n->drawRect(Vec2(), Vec2(4, 4), Color4F()); }, 8,
         0},
        {"solid circle",
         [](DrawNode* n, const Vec2*, const Vec2*) { n->drawSolidCircle(Vec2(), 5.0f, 0.0f, 10, Color4F()); },
         0, 24},
        {"triangle",
         [](DrawNode* n, const Vec2*, const Vec2*) {
             n->drawTriangle(Vec2(), Vec2(1, 0), Vec2(0, 1), Color4F());
         },
         0, 3},
    };
    for (const Case& c : cases) {
        node->clear();
        c.draw(node, one, two);
        EXPECT_EQ(node->getLineVertexCount(), c.lines) << c.name;
        EXPECT_EQ(node->getTriangleVertexCount(), c.triangles) << c.name;
        // A degenerate shape can yield NaN or infinity while its vertex count is still right, so
        // the positions are checked separately.
        for (int32_t i = 0; i < node->getTriangleVertexCount(); ++i) {
            const V2F_C4B_T2F& v = node->getTriangleVertices()[i];
            EXPECT_TRUE(std::isfinite(v.vertices.x) && std::isfinite(v.vertices.y)) << c.name;
        }
    }
}

TEST_P(DrawNodeGLTest, SplineEndsOnTheLastControlPoint) {
    PointArray* points = PointArray::create(3);
    points->addControlPoint(Vec2(0, 0));
    points->addControlPoint(Vec2(10, 10));
    points->addControlPoint(Vec2(20, 0));
    node->drawCatmullRom(points, 6, Color4F(1, 1, 1, 1));
    // Fatal on a mismatch, because v[11] is read below. Vertices come in pairs, so v[2k] starts
    // line k and v[2k + 1] ends it.
    ASSERT_EQ(node->getLineVertexCount(), 12);
    const V2F_C4B_T2F* v = node->getLineVertices();
    EXPECT_EQ(v[0].vertices, Vec2(0, 0));
    // Segment 2 of 6 is dt = 1/3, the second control point.
    EXPECT_NEAR(v[3].vertices.x, 10.0f, 1e-4f);
    EXPECT_NEAR(v[11].vertices.x, 20.0f, 1e-4f);
    EXPECT_NEAR(v[11].vertices.y, 0.0f, 1e-4f);
}

TEST_P(DrawNodeGLTest, CapacityGrowsAndClearRestoresLineWidth) {
    // 86 dots of 6 vertices make 516, just past 512, and the capacity expected is 1024.
    for (int i = 0; i < 86; ++i) {
        node->drawDot(Vec2(), 1.0f, Color4F());
    }
    EXPECT_EQ(node->getTriangleCapacity(), 1024);
    std::vector<Vec2> many(3000, Vec2(1, 1));
    node->drawPoints(many.data(), 3000, Color4F());
    // One request larger than the present capacity adds its full size to the 64 instead of
    // doubling it.
    EXPECT_EQ(node->getPointCapacity(), 64 + 3000);

    node->setLineWidth(5.0f);
    EXPECT_FLOAT_EQ(node->getLineWidth(), 5.0f);
    node->clear();
    EXPECT_FLOAT_EQ(node->getLineWidth(), 2.0f);
    // Clearing drops the vertices but keeps the memory for the next shapes.
    EXPECT_EQ(node->getTriangleCapacity(), 1024);
}

constexpr int64_t kInitialVertices =
    DrawNode::kInitialTriangleCapacity + DrawNode::kInitialPointCapacity + DrawNode::kInitialLineCapacity;
// Twice the vertex size, since a vertex is held once by the node and once in the GL buffer it is
// uploaded to.
constexpr int64_t kBytesPerVertex = 2 * static_cast<int64_t>(sizeof(V2F_C4B_T2F));

class DrawNodeCostTest : public test::DriverGLTest {
protected:
    void SetUp() override {
        DriverGLTest::SetUp();
        // The base set-up can end without a context, and then there is nothing to prepare.
        if (context != nullptr) {
            // What the first node starts (its program) is no node's own.
            DrawNode::create();
        }
    }
};

// `count` filled rectangles: two triangles each.
void drawRectangles(DrawNode* node, int count) {
    for (int i = 0; i < count; ++i) {
        node->drawSolidRect(Vec2(float(i), 0), Vec2(float(i) + 1, 1), Color4F(0, 1, 0, 1));
    }
}

TEST_F(DrawNodeCostTest, ANodeKeepsNoMoreThanItIsCharged) {
    const test::ChargedHeap heap = test::measureCharged(200, [](int) { return DrawNode::create(); });
    // A new node is charged for its object and the starting size of its three buffers, and the sum
    // must be exact.
    EXPECT_EQ(heap.charged, 200 * (DrawNode::kObjectBytes + kInitialVertices * kBytesPerVertex));
    EXPECT_LE(heap.kept, heap.charged);
    EXPECT_LE(heap.peak, heap.charged);
    // The lower bound keeps the charge from being far above what a node really holds.
    EXPECT_GE(heap.kept, heap.charged / 3);
}

TEST_F(DrawNodeCostTest, AGrownNodeKeepsNoMoreThanItIsCharged) {
    const test::ChargedHeap heap = test::measureCharged(20, [](int) {
        DrawNode* node = DrawNode::create();
        // 2000 rectangles are 12000 vertices, so the triangle buffer has to grow.
        drawRectangles(node, 2000);
        return node;
    });
    EXPECT_LE(heap.kept, heap.charged);
    // The peak is bounded too, so memory held only briefly during growth must also have been paid
    // for.
    EXPECT_LE(heap.peak, heap.charged);
    EXPECT_GE(heap.kept, heap.charged / 3);
}

TEST_F(DrawNodeCostTest, ARefusedNodeIsNotMadeAndSaysNothing) {
    // Made before the allowance is in force, so this node already has its buffers and only its
    // growth can be refused.
    DrawNode* grown = DrawNode::create();
    ASSERT_NE(grown, nullptr);
    // Enough for the object alone, not for its starting vertices.
    test::RecordingAllowance allowance(DrawNode::kObjectBytes);
    test::LogCapture log;
    {
        const AllocationAllowance::Scope scope(allowance);
        EXPECT_EQ(DrawNode::create(), nullptr);
        // A primitive that would grow a buffer the allowance refuses is
        // dropped; the ones that fit stay.
        drawRectangles(grown, 2000);
    }
    EXPECT_TRUE(allowance.refused());
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace lark
