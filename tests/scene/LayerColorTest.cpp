// LayerColor and LayerGradient: their colours and corners, and their
// drawing read back from the real headless GL context.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/LayerGradient.h"
#include "tests/support/GLTest.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SurfaceDrawing.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace {

using test::isColor;
using test::readPixel;

using test::kSurfaceSize;

::testing::AssertionResult nearColour(const Color4F& actual, const Color4F& expected) {
    // Smaller than one step of an 8-bit channel (1 / 255 is about 0.0039), so a colour that is off
    // by a single byte value fails.
    const float e = 0.001f;
    if (std::abs(actual.r - expected.r) < e && std::abs(actual.g - expected.g) < e &&
        std::abs(actual.b - expected.b) < e && std::abs(actual.a - expected.a) < e) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a << ") expected ("
           << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

// The end colour comes first: t = 0 gives `end` and t = 1 gives `start`. With blue as end and red
// as start, t = 0.5 gives (0.5, 0, 0.5, 1).
Color4F lerp(const Color4F& end, const Color4F& start, float t) {
    return Color4F(end.r + (start.r - end.r) * t, end.g + (start.g - end.g) * t,
                   end.b + (start.b - end.b) * t, end.a + (start.a - end.a) * t);
}

// Runs against a 960 x 640 headless director, the size a LayerColor takes when it is created
// without one.
class LayerColorTest : public ::testing::Test {
protected:
    void SetUp() override { test::startHeadlessDirector(Size(960.0f, 640.0f)); }
    void TearDown() override {
        // Empties the pool before the director is shut down, so that layers owned only by the pool
        // are destroyed while it still exists.
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
    }
};

TEST_F(LayerColorTest, CreateVariants) {
    struct Case {
        LayerColor* layer;
        Size size;
        uint8_t opacity;
        Color4F corner;
    };
    const Case cases[] = {
        {LayerColor::create(), Size(960.0f, 640.0f), 0, Color4F(0, 0, 0, 0)},
        {LayerColor::create(Color4B(255, 0, 0, 128)), Size(960.0f, 640.0f), 128,
         Color4F(1, 0, 0, 128 / 255.0f)},
        {LayerColor::create(Color4B(0, 51, 255, 255), 30.0f, 20.0f), Size(30.0f, 20.0f), 255,
         Color4F(0, 0.2f, 1, 1)},
    };
    // Byte colours turn into fractions of 255, so 51 becomes 0.2 and opacity 128 becomes 128 /
    // 255. A plain layer has the same colour in all four corners.
    for (const Case& c : cases) {
        ASSERT_NE(c.layer, nullptr);
        EXPECT_TRUE(c.layer->getContentSize().equals(c.size));
        EXPECT_EQ(c.layer->getDisplayedOpacity(), c.opacity);
        EXPECT_EQ(c.layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(nearColour(c.layer->getSquareColors()[i], c.corner));
        }
        // Vertex order is bottom-left, bottom-right, top-left, top-right, so entry 3 carries the
        // full size and entry 1 only the width.
        EXPECT_EQ(c.layer->getSquareVertices()[3], Vec2(c.size.width, c.size.height));
        EXPECT_EQ(c.layer->getSquareVertices()[1], Vec2(c.size.width, 0.0f));
        EXPECT_EQ(c.layer->getDescription(), "<LayerColor | Tag = -1>");
    }
}

TEST_F(LayerColorTest, ResizingMovesTheCorners) {
    LayerColor* layer = LayerColor::create(Color4B(1, 2, 3, 4), 10.0f, 20.0f);
    layer->changeWidth(40.0f);
    EXPECT_TRUE(layer->getContentSize().equals(Size(40.0f, 20.0f)));
    // Changes the height alone; the width of 40 set above stays.
    layer->changeHeight(5.0f);
    EXPECT_EQ(layer->getSquareVertices()[2], Vec2(0.0f, 5.0f));
    layer->changeWidthAndHeight(7.0f, 8.0f);
    EXPECT_EQ(layer->getSquareVertices()[3], Vec2(7.0f, 8.0f));
    // Replaces the alpha byte 4 with 255. The other channels keep their values and are not scaled
    // by the opacity.
    layer->setOpacity(255);
    EXPECT_TRUE(nearColour(layer->getSquareColors()[0], Color4F(1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1)));
}

TEST_F(LayerColorTest, GradientCorners) {
    const Color4F S(1, 0, 0, 1);
    const Color4F E(0, 0, 1, 1);
    const float k = 0.8535534f;
    struct Case {
        Vec2 vector;
        bool compressed;
        // bottom-left, bottom-right, top-left, top-right
        Color4F corners[4];
    };
    // The vector points from the start colour towards the end colour. (0, -1) puts the start on
    // top, (1, 1) puts it bottom-left with halfway colours on the other diagonal, and a zero
    // vector has no direction, so the start fills every corner. Without compression the corners
    // stop short of the pure colours: the top gets about 0.854 of the start and the bottom about
    // 0.146.
    const Case cases[] = {
        {Vec2(0, -1), true, {E, E, S, S}},
        {Vec2(1, 1), true, {S, lerp(E, S, 0.5f), lerp(E, S, 0.5f), E}},
        {Vec2(0, 0), true, {S, S, S, S}},
        {Vec2(0, -1), false, {lerp(E, S, 1 - k), lerp(E, S, 1 - k), lerp(E, S, k), lerp(E, S, k)}},
    };
    for (const Case& c : cases) {
        // Packs the case into one distinct number for the failure trace: 99, 111, 100 and -1 in
        // table order.
        SCOPED_TRACE(c.vector.x * 10 + c.vector.y + (c.compressed ? 100 : 0));
        LayerGradient* layer =
            LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), c.vector);
        ASSERT_NE(layer, nullptr);
        // No other setter follows, so this call itself has to recompute the corners.
        layer->setCompressedInterpolation(c.compressed);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(nearColour(layer->getSquareColors()[i], c.corners[i])) << "corner " << i;
        }
    }
}

TEST_F(LayerColorTest, GradientSettersRecomputeTheCorners) {
    LayerGradient* layer = LayerGradient::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = -1>");
    EXPECT_EQ(layer->getVector(), Vec2(0.0f, -1.0f));
    EXPECT_TRUE(nearColour(layer->getSquareColors()[2], Color4F(0, 0, 0, 1)));

    layer->setStartColor(Color3B(0, 255, 0));
    layer->setEndColor(Color3B(255, 255, 255));
    layer->setEndOpacity(0);
    EXPECT_EQ(layer->getStartColor(), Color3B(0, 255, 0));
    // With the default downward vector the top corners, 2 and 3, show the start colour and the
    // bottom corners, 0 and 1, the end colour.
    EXPECT_TRUE(nearColour(layer->getSquareColors()[3], Color4F(0, 1, 0, 1)));
    EXPECT_TRUE(nearColour(layer->getSquareColors()[0], Color4F(1, 1, 1, 0)));
    layer->setStartOpacity(51);
    // The layer's opacity multiplies the start opacity and does not overwrite it: alpha drops to 0
    // here, and after the return to 255 it is 51 / 255 = 0.2 again.
    layer->setOpacity(0);
    EXPECT_TRUE(nearColour(layer->getSquareColors()[3], Color4F(0, 1, 0, 0)));
    layer->setOpacity(255);
    EXPECT_TRUE(nearColour(layer->getSquareColors()[3], Color4F(0, 1, 0, 0.2f)));
}

// --- drawing

const Color4B kLayerBackground(0, 0, 100, 255);

// Draws into a real GL surface through a test renderer and checks the resulting pixels.
class LayerColorGLTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so this one
        // has to stop by itself before it touches GL.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        test::dropProgramsBuiltWithoutContext(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
        renderer = test::makeTestRenderer(test::surfaceProjection());
        renderer->setClearColor(Color4F(kLayerBackground));
        renderer->clear();
        // Comes after the clear, so the counters hold only what the test itself draws.
        renderer->resetDrawCounters();
    }

    void TearDown() override {
        // Destroys the renderer before the base fixture is torn down; left to the member's
        // destructor it would outlive that step. After a skipped SetUp the pointer is null and
        // this does nothing.
        renderer.reset();
        test::GLTest::TearDown();
    }

    // Visits the node with an identity parent transform, then has the renderer draw, so pixels can
    // be read once this returns. The error check also catches GL errors left over from earlier
    // calls.
    void render(Node* node) {
        node->visit(renderer.get(), Mat4::IDENTITY, 0);
        renderer->render();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    std::unique_ptr<Renderer> renderer;
};

TEST_F(LayerColorGLTest, DrawsItsRectangleInOneBatch) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 32.0f, 32.0f);
    ASSERT_NE(layer, nullptr);
    layer->setPosition(Vec2(16.0f, 16.0f));
    render(layer);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 4u);
    const Color4B red(255, 0, 0, 255);
    // The layer covers 16 to 48 on both axes. These samples lie inside it at least one pixel from
    // an edge, while 14 and 50 below lie just outside.
    for (int p : {17, 32, 46}) {
        EXPECT_TRUE(isColor(p, p, red));
    }
    EXPECT_TRUE(isColor(14, 32, kLayerBackground));
    EXPECT_TRUE(isColor(32, 50, kLayerBackground));
    EXPECT_TRUE(isColor(50, 50, kLayerBackground));
}

TEST_F(LayerColorGLTest, BlendsByItsBlendFunction) {
    struct Case {
        BlendFunc blend;
        Color4B expected;
    };
    // For straight alpha the source weight is 128 / 255, about 0.502. Red becomes 255 * 0.502 =
    // 128, blue 100 * 0.498 = 50 and alpha 128 * 0.502 + 255 * 0.498 = 191.
    const Case cases[] = {
        // Straight alpha over the background.
        {BlendFunc::ALPHA_NON_PREMULTIPLIED, Color4B(128, 0, 50, 191)},
        // Blending off writes the colour as it is.
        {BlendFunc::DISABLE, Color4B(255, 0, 0, 128)},
    };
    for (const Case& c : cases) {
        // Each case starts from the plain background, so its result does not depend on the one
        // drawn before it.
        renderer->clear();
        LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 64.0f, 64.0f);
        layer->setBlendFunc(c.blend);
        render(layer);
        // The tolerance of 2 leaves room for rounding in the blend.
        EXPECT_TRUE(isColor(32, 32, c.expected, 2));
    }
}

TEST_F(LayerColorGLTest, GradientRunsFromTopToBottom) {
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    ASSERT_NE(layer, nullptr);
    layer->setContentSize(Size(64.0f, 64.0f));
    render(layer);
    // Rows count from the bottom, so 63 is the top one. Pixels are sampled at their centres: row
    // 63 lies at 63.5 / 64 of the height, which gives red of about 253 and not 255, hence the
    // loose bounds.
    const Color4B top = readPixel(32, 63);
    const Color4B middle = readPixel(32, 32);
    const Color4B bottom = readPixel(32, 0);
    EXPECT_GT(top.r, 250);
    EXPECT_LT(top.b, 5);
    EXPECT_GT(bottom.b, 250);
    EXPECT_LT(bottom.r, 5);
    // Row 32 is centred at 32.5 / 64, which gives red of about 129.5 and blue of about 125.5, both
    // within 4 of 128.
    EXPECT_NEAR(middle.r, 128, 4);
    EXPECT_NEAR(middle.b, 128, 4);
}

}  // namespace
}  // namespace lark
