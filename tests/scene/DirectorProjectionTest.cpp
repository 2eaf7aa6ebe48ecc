/*
 * Checks the director's projections, its conversion between view and GL coordinates, and its
 * matrix stacks, on a headless 960 x 640 view. Setting a 2D or 3D projection fills the projection
 * stack, resets the model-view matrix and announces the change, and the conversions then give
 * results that fit that projection. The stacks are reached by type or, for projections, by index,
 * with the typed projection stack at index 0. Refused calls leave the matrices as they were, and
 * several tests read the logged message to see that the refusal took place. Each test starts from
 * a new director, so no matrix carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventCustom.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Vec3.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::HeadlessGLView;
using test::LogCapture;
using StackType = Director::MatrixStackType;

constexpr StackType kModelView = StackType::MATRIX_STACK_MODELVIEW;
constexpr StackType kProjection = StackType::MATRIX_STACK_PROJECTION;
constexpr StackType kTexture = StackType::MATRIX_STACK_TEXTURE;
// A value that names none of the three stacks, to reach the path for unknown types.
const StackType kUnknownType = static_cast<StackType>(7);

// Used as an easily recognised marker matrix. With small whole offsets the products are exact in
// floating point, so the tests can compare matrices with EXPECT_EQ.
Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// A director with a 960 x 640 view; counts "director_projection_changed".
class DirectorProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops any director left by an earlier test, so the one fetched next starts with default
        // state.
        test::shutDownDirector();
        director = Director::getInstance();
        view = new HeadlessGLView(Size(960.0f, 640.0f), nullptr);
        director->setOpenGLView(view);
        // The director keeps the view from here on. The fixture's pointer is borrowed and must not
        // be used once the director has been shut down.
        view->release();
        // Added after the view is installed, so the projection applied by the installation is not
        // counted and each test starts from zero.
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                               [this](EventCustom*) { ++projectionEvents; });
    }

    void TearDown() override {
        // The listener captures the fixture, so the director and its dispatcher go while the
        // fixture still exists.
        test::shutDownDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    Director* director = nullptr;
    HeadlessGLView* view = nullptr;
    int projectionEvents = 0;
};

// ---------------------------------------------------------------------------
// Projection

TEST_F(DirectorProjectionTest, InstallingTheViewAppliesTheDefaultThreeDimensionalProjection) {
    // The test sets no projection itself: what it reads was applied when SetUp installed the view.
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    Mat4 perspective;
    // The eye stands 640 / 1.1566, about 553.35, from the scene plane. The far plane lies half the
    // height further, at about 873.35, and the aspect ratio is 1.5.
    Mat4::createPerspective(60.0f, 960.0f / 640.0f, 10.0f, 640.0f / 1.1566f + 320.0f, &perspective);
    Mat4 lookAt;
    Mat4::createLookAt(Vec3(480.0f, 320.0f, 640.0f / 1.1566f), Vec3(480.0f, 320.0f, 0.0f),
                       Vec3(0.0f, 1.0f, 0.0f), &lookAt);
    // The look-at matrix stands on the right because a point passes through it first, and through
    // the perspective after that.
    EXPECT_EQ(director->getMatrix(kProjection), perspective * lookAt);
    EXPECT_EQ(director->getMatrix(kModelView), Mat4::IDENTITY);
    EXPECT_FLOAT_EQ(view->viewport[2], 960.0f);
    EXPECT_FLOAT_EQ(view->viewport[3], 640.0f);
}

TEST_F(DirectorProjectionTest, TwoDimensionalProjectionIsOrthographicOverTheWindow) {
    // Leaves a marker in the model-view stack, so that finding the identity there later proves
    // that setProjection() reset it.
    director->loadMatrix(kModelView, translation(5.0f, 6.0f, 7.0f));
    director->setProjection(Director::Projection::_2D);

    Mat4 expected;
    Mat4::createOrthographicOffCenter(0.0f, 960.0f, 0.0f, 640.0f, -1024.0f, 1024.0f, &expected);
    EXPECT_EQ(director->getMatrix(kProjection), expected);
    EXPECT_EQ(director->getMatrix(kModelView), Mat4::IDENTITY);
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    // One setProjection() call makes one event, though it changes two matrices.
    EXPECT_EQ(projectionEvents, 1);
    EXPECT_FLOAT_EQ(view->viewport[0], 0.0f);
    EXPECT_FLOAT_EQ(view->viewport[1], 0.0f);
    EXPECT_FLOAT_EQ(view->viewport[2], 960.0f);
    EXPECT_FLOAT_EQ(view->viewport[3], 640.0f);
}

TEST_F(DirectorProjectionTest, ThreeDimensionalProjectionUsesTheEyeDistanceAndFarPlane) {
    director->setProjection(Director::Projection::_3D);
    EXPECT_NEAR(director->getZEye(), 553.346f, 1e-3f);

    const Mat4& projection = director->getMatrix(kProjection);
    // The scene plane z = 0 lies between the near plane (10) and the far
    // plane (zEye + 320, about 873.35): its centre maps inside the clip box.
    Vec4 centre(480.0f, 320.0f, 0.0f, 1.0f);
    // The vector is transformed in place and is still in clip space, hence the division by w in
    // the checks. The eye looks straight at (480, 320), so the centre comes out at 0 on both axes.
    projection.transformVector(&centre);
    EXPECT_NEAR(centre.x / centre.w, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y / centre.w, 0.0f, 1e-5f);
    EXPECT_GT(centre.z / centre.w, -1.0f);
    EXPECT_LT(centre.z / centre.w, 1.0f);
    // The window's corners on that plane map onto the corners of the clip
    // square (up to the rounding of the eye-distance divisor): a 60-degree
    // view at the eye distance sees the whole height.
    Vec4 corner(960.0f, 640.0f, 0.0f, 1.0f);
    projection.transformVector(&corner);
    // At the eye distance a 60-degree view sees 553.346 * tan(30°), about 319.47, on either side
    // of the centre. The corner at 320 therefore maps to about 1.0016, which the 5e-3 tolerance
    // allows.
    EXPECT_NEAR(corner.x / corner.w, 1.0f, 5e-3f);
    EXPECT_NEAR(corner.y / corner.w, 1.0f, 5e-3f);
    // A point at the far plane's distance from the eye projects to depth 1.
    const float farPlane = 640.0f / 1.1566f + 320.0f;
    EXPECT_NEAR(farPlane, 873.346f, 1e-3f);
    // The point's z is 553.346 - 873.346 = -320, half a window height behind the scene plane.
    Vec4 farPoint(480.0f, 320.0f, director->getZEye() - farPlane, 1.0f);
    projection.transformVector(&farPoint);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
    EXPECT_EQ(projectionEvents, 1);
}

TEST_F(DirectorProjectionTest, CustomProjectionTouchesNoMatrixButIsStoredAndAnnounced) {
    const Mat4 projection = translation(1.0f, 2.0f, 3.0f);
    const Mat4 modelView = translation(4.0f, 5.0f, 6.0f);
    // The two stacks get different markers, so a matrix that was reset or written to the wrong
    // stack would show.
    director->loadMatrix(kProjection, projection);
    director->loadMatrix(kModelView, modelView);
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(director->getMatrix(kProjection), projection);
    EXPECT_EQ(director->getMatrix(kModelView), modelView);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    EXPECT_EQ(projectionEvents, 1);
}

TEST_F(DirectorProjectionTest, WithoutAWindowSizeSetProjectionDoesNothing) {
    // The fixture's director already has a view and so a window size. A new one without a view is
    // needed, and the fixture's own pointers are not used after this.
    test::shutDownDirector();
    Director* bare = Director::getInstance();
    int events = 0;
    // Switched on by hand, so that a count of 0 means that no event was sent and not that the
    // dispatcher was disabled.
    bare->getEventDispatcher()->setEnabled(true);
    bare->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                       [&events](EventCustom*) { ++events; });
    bare->setProjection(Director::Projection::_2D);
    EXPECT_EQ(events, 0);
    // The refused mode is not stored either: the default stays.
    EXPECT_EQ(bare->getProjection(), Director::Projection::_3D);
    EXPECT_EQ(bare->getMatrix(kProjection), Mat4::IDENTITY);
}

// ---------------------------------------------------------------------------
// Coordinate conversion

TEST_F(DirectorProjectionTest, TwoDimensionalConversionsFlipTheYAxis) {
    director->setProjection(Director::Projection::_2D);
    struct Case {
        Vec2 ui;
        Vec2 gl;
    };
    // Each pair is checked in both directions. For example, a view y of 40 gives a GL y of 640 -
    // 40 = 600, and 600 leads back to 40, while x is unchanged.
    const Case cases[] = {
        {Vec2(0.0f, 0.0f), Vec2(0.0f, 640.0f)},      {Vec2(0.0f, 640.0f), Vec2(0.0f, 0.0f)},
        {Vec2(960.0f, 0.0f), Vec2(960.0f, 640.0f)},  {Vec2(480.0f, 320.0f), Vec2(480.0f, 320.0f)},
        {Vec2(100.0f, 40.0f), Vec2(100.0f, 600.0f)},
    };
    for (const Case& c : cases) {
        const Vec2 gl = director->convertToGL(c.ui);
        EXPECT_NEAR(gl.x, c.gl.x, 1e-3f);
        EXPECT_NEAR(gl.y, c.gl.y, 1e-3f);
        const Vec2 ui = director->convertToUI(c.gl);
        EXPECT_NEAR(ui.x, c.ui.x, 1e-3f);
        EXPECT_NEAR(ui.y, c.ui.y, 1e-3f);
    }
}

TEST_F(DirectorProjectionTest, ThreeDimensionalConversionsRoundTripOnTheScenePlane) {
    director->setProjection(Director::Projection::_3D);
    for (const Vec2& p :
         {Vec2(0.0f, 0.0f), Vec2(480.0f, 320.0f), Vec2(960.0f, 640.0f), Vec2(123.0f, 456.0f)}) {
        // Projecting a point and bringing it back to the plane z = 0 passes through floating-point
        // division both ways, so the round trip is held to 0.05 and not to equality.
        const Vec2 ui = director->convertToUI(p);
        const Vec2 back = director->convertToGL(ui);
        EXPECT_NEAR(back.x, p.x, 0.05f);
        EXPECT_NEAR(back.y, p.y, 0.05f);
    }
    // The window nearly fills the view on the plane z = 0, as in two
    // dimensions.
    const Vec2 origin = director->convertToUI(Vec2(0.0f, 0.0f));
    // The view sees slightly less than the window on this plane, so the origin falls just outside
    // it, at about (-0.79, 640.53). The tolerance of one unit covers that.
    EXPECT_NEAR(origin.x, 0.0f, 1.0f);
    EXPECT_NEAR(origin.y, 640.0f, 1.0f);
}

TEST_F(DirectorProjectionTest, ConversionsWithoutAViewReturnTheirInput) {
    test::shutDownDirector();
    Director* bare = Director::getInstance();
    // Has to exist before the conversions, as their messages are looked up in it.
    LogCapture log;
    const Vec2 p(12.0f, 34.0f);
    // With no view there is nothing to convert against: the point comes back unchanged and the
    // call is logged under its own name.
    EXPECT_EQ(bare->convertToGL(p), p);
    EXPECT_EQ(bare->convertToUI(p), p);
    EXPECT_TRUE(log.contains("Director::convertToGL"));
    EXPECT_TRUE(log.contains("Director::convertToUI"));
}

// ---------------------------------------------------------------------------
// Typed matrix stacks

TEST_F(DirectorProjectionTest, EachTypedStackPushesLoadsMultipliesAndPops) {
    for (StackType type : {kModelView, kProjection, kTexture}) {
        SCOPED_TRACE(static_cast<int>(type));
        const Mat4 a = translation(1.0f, 0.0f, 0.0f);
        const Mat4 b = translation(0.0f, 2.0f, 0.0f);
        director->loadMatrix(type, a);
        director->pushMatrix(type);
        // A push copies the top matrix, so the new top equals the one below it.
        EXPECT_EQ(director->getMatrix(type), a);
        director->multiplyMatrix(type, b);
        EXPECT_EQ(director->getMatrix(type), a * b);
        // Replaces the top matrix alone; the copy of a underneath is what the pop brings back.
        director->loadIdentityMatrix(type);
        EXPECT_EQ(director->getMatrix(type), Mat4::IDENTITY);
        director->popMatrix(type);
        EXPECT_EQ(director->getMatrix(type), a);
    }
}

TEST_F(DirectorProjectionTest, TheTypedStacksAreSeparate) {
    director->loadMatrix(kModelView, translation(1.0f, 0.0f, 0.0f));
    director->loadMatrix(kProjection, translation(2.0f, 0.0f, 0.0f));
    director->loadMatrix(kTexture, translation(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(director->getMatrix(kModelView), translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(director->getMatrix(kProjection), translation(2.0f, 0.0f, 0.0f));
    // Reading by index gives the same matrix as reading by type, since the projection stack is
    // index 0.
    EXPECT_EQ(director->getProjectionMatrix(0), translation(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(director->getMatrix(kTexture), translation(3.0f, 0.0f, 0.0f));
}

TEST_F(DirectorProjectionTest, AnUnknownTypeReadsTheModelViewStackAndChangesNothing) {
    const Mat4 modelView = translation(1.0f, 2.0f, 3.0f);
    director->loadMatrix(kModelView, modelView);
    // A copy, not a reference into the stack, so it still holds the earlier value when it is
    // compared below.
    const Mat4 projection = director->getMatrix(kProjection);
    EXPECT_EQ(director->getMatrix(kUnknownType), modelView);

    director->loadMatrix(kUnknownType, translation(9.0f, 9.0f, 9.0f));
    director->multiplyMatrix(kUnknownType, translation(9.0f, 9.0f, 9.0f));
    // Reads of an unknown type fall back to the model-view stack, but writes must not: if they
    // did, this call would leave the identity there and the check below would fail.
    director->loadIdentityMatrix(kUnknownType);
    director->pushMatrix(kUnknownType);
    director->popMatrix(kUnknownType);
    EXPECT_EQ(director->getMatrix(kModelView), modelView);
    EXPECT_EQ(director->getMatrix(kProjection), projection);
    EXPECT_EQ(director->getMatrix(kTexture), Mat4::IDENTITY);
}

TEST_F(DirectorProjectionTest, PoppingTheLastMatrixOfAStackIsRefused) {
    for (StackType type : {kModelView, kProjection, kTexture}) {
        SCOPED_TRACE(static_cast<int>(type));
        const Mat4 bottom = translation(4.0f, 4.0f, 4.0f);
        director->loadMatrix(type, bottom);
        // Made anew in each pass, so every stack has to log its own refusal.
        LogCapture log;
        director->popMatrix(type);
        EXPECT_TRUE(log.contains("MatrixStack::pop"));
        // The last matrix stays in place, so a stack is never empty and its top can always be
        // read.
        EXPECT_EQ(director->getMatrix(type), bottom);
        // The stack still works.
        director->pushMatrix(type);
        director->loadIdentityMatrix(type);
        director->popMatrix(type);
        EXPECT_EQ(director->getMatrix(type), bottom);
    }
}

TEST_F(DirectorProjectionTest, ResetMatrixStackLeavesOneIdentityOnEachStack) {
    director->pushMatrix(kModelView);
    director->loadMatrix(kModelView, translation(1.0f, 1.0f, 1.0f));
    // Gives the director three projection stacks. With the extra model-view matrix and the texture
    // marker, each kind of stack now has something to be reset.
    director->initProjectionMatrixStack(3);
    director->loadMatrix(kTexture, translation(2.0f, 2.0f, 2.0f));

    director->resetMatrixStack();
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 1u);
    for (StackType type : {kModelView, kProjection, kTexture}) {
        EXPECT_EQ(director->getMatrix(type), Mat4::IDENTITY);
        LogCapture log;
        director->popMatrix(type);
        // The stack depth is tested through the refusal: with two matrices left the pop would
        // succeed and log nothing.
        EXPECT_TRUE(log.contains("MatrixStack::pop")) << "more than one matrix left";
    }
}

// ---------------------------------------------------------------------------
// Indexed projection stacks

TEST_F(DirectorProjectionTest, InitProjectionMatrixStackCreatesIdentityStacks) {
    // A marker in the old stack: index 0 reads as the identity afterwards only if the call
    // replaces existing stacks as well as adding new ones.
    director->loadMatrix(kProjection, translation(1.0f, 1.0f, 1.0f));
    director->initProjectionMatrixStack(2);
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 2u);
    EXPECT_EQ(director->getProjectionMatrix(0), Mat4::IDENTITY);
    EXPECT_EQ(director->getProjectionMatrix(1), Mat4::IDENTITY);
}

TEST_F(DirectorProjectionTest, IndexedOperationsWorkOnTheirOwnStack) {
    director->initProjectionMatrixStack(2);
    const Mat4 a = translation(1.0f, 0.0f, 0.0f);
    const Mat4 b = translation(0.0f, 0.0f, 3.0f);

    director->loadProjectionMatrix(a, 1);
    director->pushProjectionMatrix(1);
    director->multiplyProjectionMatrix(b, 1);
    EXPECT_EQ(director->getProjectionMatrix(1), a * b);
    // The work on index 1 must leave its neighbour alone.
    EXPECT_EQ(director->getProjectionMatrix(0), Mat4::IDENTITY);
    director->loadProjectionIdentityMatrix(1);
    EXPECT_EQ(director->getProjectionMatrix(1), Mat4::IDENTITY);
    director->popProjectionMatrix(1);
    EXPECT_EQ(director->getProjectionMatrix(1), a);

    // Index 0 is the typed projection stack.
    director->loadProjectionMatrix(b, 0);
    EXPECT_EQ(director->getMatrix(kProjection), b);
}

TEST_F(DirectorProjectionTest, AMissingProjectionStackIndexIsRefused) {
    const Mat4 before = director->getProjectionMatrix(0);
    LogCapture log;
    // Only index 0 exists at the start, so 1 is the first missing index and 5 lies well beyond the
    // end.
    director->pushProjectionMatrix(1);
    director->popProjectionMatrix(1);
    director->loadProjectionIdentityMatrix(5);
    director->loadProjectionMatrix(translation(1.0f, 1.0f, 1.0f), 5);
    director->multiplyProjectionMatrix(translation(1.0f, 1.0f, 1.0f), 5);
    // A missing index still gives a usable matrix, the identity, and is logged like the writes.
    EXPECT_EQ(director->getProjectionMatrix(5), Mat4::IDENTITY);
    // Five refused changes and the one refused read log one message each, which makes six.
    EXPECT_EQ(log.count(), 6u);
    EXPECT_TRUE(log.contains("Director::getProjectionMatrix"));
    // None of the calls may create the stack it asked for: the count stays at one, and the
    // existing matrix is unchanged.
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 1u);
    EXPECT_EQ(director->getProjectionMatrix(0), before);
}

}  // namespace
}  // namespace lark
