// Design resolution: scales, viewport and visible area per policy, and the
// conversions from design points to pixels.

#include <gtest/gtest.h>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/scene/Director.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SurfaceViewSupport.h"

namespace lark {
namespace {

// Checks how a GL view turns a design size and a policy into scales, a viewport and a visible
// area, and how scissor boxes travel between design points and pixels. Tests get their view from
// viewOfSize(), which pairs it with a new surface of the wanted pixel size, then call
// setDesignResolutionSize() and read the results back. The fixture owns the surface while the
// autorelease pool holds the view, so the pool has to be cleared before the surface is replaced or
// destroyed. Sizes and positions with rounded expected values are compared within this tolerance.
constexpr float kTolerance = 0.01f;

class DesignResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::surfaceViewsAvailable()) {
            GTEST_SKIP() << "no GL context for surface views on this machine";
        }
    }

    void TearDown() override {
        // The views live in the pool; they go while their surface exists.
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
    }

    // The returned view is held by the pool alone, so the pointer is good until the next
    // viewOfSize() call or TearDown.
    GLViewImpl* viewOfSize(float width, float height) {
        // The previous view goes before its surface does.
        PoolManager::getInstance()->getCurrentPool()->clear();
        _surface = test::makeSurfaceView(Size(width, height));
        return GLViewImpl::createWithEAGLView(_surface.get());
    }

    std::unique_ptr<LKEAGLView> _surface;
};

// The first four fields are the input and the rest the expected result. The table fills them by
// position, so their order matters.
struct PolicyCase {
    const char* name;
    Size screen;
    Size design;
    ResolutionPolicy policy;
    float scaleX;
    float scaleY;
    // Differs from design only for the two FIXED policies, which recompute one side.
    Size designAfter;
    // In pixels, while visibleSize and visibleOrigin are in design points.
    Rect viewport;
    Size visibleSize;
    Vec2 visibleOrigin;
};

TEST_F(DesignResolutionTest, PoliciesGiveTheirScalesViewportAndVisibleArea) {
    // FIXED_HEIGHT scales by 1242/640 = 1.940625 and recomputes the width: 2208 / 1.940625 =
    // 1137.78, rounded up to 1138. That is 2208.43 pixels, slightly wider than the screen, so the
    // viewport starts at -0.2156. FIXED_WIDTH does the same with the axes swapped. UNKNOWN scales
    // each axis by its own ratio, as EXACT_FIT does.
    const PolicyCase cases[] = {
        {"SHOW_ALL", Size(2048, 1536), Size(960, 640), ResolutionPolicy::SHOW_ALL, 2.13333f, 2.13333f,
         Size(960, 640), Rect(0, 85.3333f, 2048, 1365.3333f), Size(960, 640), Vec2(0, 0)},
        {"NO_BORDER", Size(2048, 1536), Size(960, 640), ResolutionPolicy::NO_BORDER, 2.4f, 2.4f,
         Size(960, 640), Rect(-128, 0, 2304, 1536), Size(853.3333f, 640), Vec2(53.3333f, 0)},
        {"EXACT_FIT", Size(2048, 1536), Size(960, 640), ResolutionPolicy::EXACT_FIT, 2.13333f, 2.4f,
         Size(960, 640), Rect(0, 0, 2048, 1536), Size(960, 640), Vec2(0, 0)},
        {"FIXED_HEIGHT", Size(2208, 1242), Size(960, 640), ResolutionPolicy::FIXED_HEIGHT, 1.940625f,
         1.940625f, Size(1138, 640), Rect(-0.215625f, 0, 2208.43125f, 1242), Size(1138, 640), Vec2(0, 0)},
        {"FIXED_WIDTH", Size(1242, 2208), Size(640, 960), ResolutionPolicy::FIXED_WIDTH, 1.940625f, 1.940625f,
         Size(640, 1138), Rect(0, -0.215625f, 1242, 2208.43125f), Size(640, 1138), Vec2(0, 0)},
        {"UNKNOWN", Size(1000, 500), Size(500, 500), ResolutionPolicy::UNKNOWN, 2.0f, 1.0f, Size(500, 500),
         Rect(0, 0, 1000, 500), Size(500, 500), Vec2(0, 0)},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        GLViewImpl* view = viewOfSize(c.screen.width, c.screen.height);
        ASSERT_NE(view, nullptr);
        // A new view per case means no policy or scale carries over from the case before.
        EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
        view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);

        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4f);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4f);
        EXPECT_NEAR(view->getDesignResolutionSize().width, c.designAfter.width, kTolerance);
        EXPECT_NEAR(view->getDesignResolutionSize().height, c.designAfter.height, kTolerance);
        const Rect& viewport = view->getViewPortRect();
        EXPECT_NEAR(viewport.origin.x, c.viewport.origin.x, kTolerance);
        EXPECT_NEAR(viewport.origin.y, c.viewport.origin.y, kTolerance);
        EXPECT_NEAR(viewport.size.width, c.viewport.size.width, kTolerance);
        EXPECT_NEAR(viewport.size.height, c.viewport.size.height, kTolerance);
        EXPECT_NEAR(view->getVisibleSize().width, c.visibleSize.width, kTolerance);
        EXPECT_NEAR(view->getVisibleSize().height, c.visibleSize.height, kTolerance);
        EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleOrigin.x, kTolerance);
        EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, kTolerance);
        const Rect visible = view->getVisibleRect();
        EXPECT_TRUE(visible.origin.equals(view->getVisibleOrigin()));
        EXPECT_TRUE(visible.size.equals(view->getVisibleSize()));
    }
}

TEST_F(DesignResolutionTest, ViewStartsOneToOneWithItsSurface) {
    GLViewImpl* view = viewOfSize(320, 480);
    EXPECT_TRUE(view->getFrameSize().equals(Size(320, 480)));
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(320, 480)));
    EXPECT_EQ(view->getScaleX(), 1.0f);
    EXPECT_EQ(view->getScaleY(), 1.0f);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
}

TEST_F(DesignResolutionTest, ZeroAndNegativeSizesChangeNothing) {
    GLViewImpl* view = viewOfSize(2048, 1536);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    // Kept by value, so the later comparison is against the rect from before the rejected sizes.
    const Rect viewport = view->getViewPortRect();

    // A zero side makes the whole call a no-op: even the policy stays SHOW_ALL.
    view->setDesignResolutionSize(0, 640, ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(960, 640)));

    // A negative size is stored, but scales and viewport stay.
    view->setDesignResolutionSize(-10, 640, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::EXACT_FIT);
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(-10, 640)));
    EXPECT_TRUE(view->getViewPortRect().equals(viewport));
    // Still 2048/960 from the SHOW_ALL call, although the policy now reads EXACT_FIT.
    EXPECT_NEAR(view->getScaleX(), 2.13333f, 1e-4f);
}

TEST_F(DesignResolutionTest, FrameSizeSetsTheDesignSizeOnlyWhileZero) {
    // A zero-sized surface leaves the design size at zero, the one state in which setFrameSize()
    // fills it in. The second call below finds 800x600 there and changes the frame alone.
    GLViewImpl* view = viewOfSize(0, 0);
    ASSERT_NE(view, nullptr);
    view->setFrameSize(800, 600);
    EXPECT_TRUE(view->getFrameSize().equals(Size(800, 600)));
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(800, 600)));
    view->setFrameSize(1024, 768);
    EXPECT_TRUE(view->getFrameSize().equals(Size(1024, 768)));
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(800, 600)));
}

TEST_F(DesignResolutionTest, ScissorRoundTripsThroughPixels) {
    GLViewImpl* view = viewOfSize(2048, 1536);
    // The glGet and glEnable calls below act on the current context, so it has to be this
    // surface's.
    ASSERT_TRUE(_surface->getContext()->makeCurrent());
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);

    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    // The origin is scaled and shifted by the viewport origin, while the size is only scaled.
    // Fractions are cut off, not rounded, which is why 426.67 ends as 426.
    view->setScissorInPoints(10, 30, 310, 200);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // (int)(21.33), (int)(64 + 85.33), (int)(661.33), (int)(426.67)
    EXPECT_EQ(box[0], 21);
    EXPECT_EQ(box[1], 149);
    EXPECT_EQ(box[2], 661);
    EXPECT_EQ(box[3], 426);

    const Rect back = view->getScissorRect();
    // One pixel in design points, 960/2048 = 0.47. Truncation loses less than a pixel, so the way
    // back stays within it: 426 / 2.1333 = 199.69 for a height of 200.
    const float pixel = 1.0f / view->getScaleX();
    EXPECT_NEAR(back.origin.x, 10, pixel);
    EXPECT_NEAR(back.origin.y, 30, pixel);
    EXPECT_NEAR(back.size.width, 310, pixel);
    EXPECT_NEAR(back.size.height, 200, pixel);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view->isScissorEnabled());

    // The update points the GL viewport at the whole surface.
    GLint viewport[4] = {0, 0, 0, 0};
    // This is the GL state and not getViewPortRect(), whose height under SHOW_ALL is 1365.33.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 2048);
    EXPECT_EQ(viewport[3], 1536);
}

}  // namespace
}  // namespace lark
