/*
 * Checks the view a render pass hands to the renderer and what follows from it: depth, window
 * projection and culling. Expected values are worked out from plain translations and an
 * orthographic projection over a 960 x 640 window. beginPassView and endPassView bracket the time
 * in which culling applies and 3D commands get a new depth. A command is given no renderer, so the
 * last tests install one through a frame driver, or make sure there is none.
 */
#include <gtest/gtest.h>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec3.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/RenderPassView.h"
#include "lark/renderer/Renderer.h"
#include "tests/support/FakeFrameDriver.h"

namespace lark {
namespace {

using test::FakeFrameDriver;

Mat4 translation(float x, float y, float z) {
    Mat4 matrix;
    Mat4::createTranslation(x, y, z, &matrix);
    return matrix;
}

// A 2D pass over a 960 x 640 window: orthographic, the view at the origin.
RenderPassView orthographicPass(bool culls) {
    RenderPassView view;
    view.culls = culls;
    view.windowSize = Size(960.0f, 640.0f);
    view.visibleRect = Rect(0.0f, 0.0f, 960.0f, 640.0f);
    view.view = Mat4::IDENTITY;
    // With an identity view the projection alone is the view-projection. It maps x from 0..960 and
    // y from 0..640 to -1..1, so in the plane z = 0 world points and window points have the same
    // coordinates.
    Mat4::createOrthographicOffCenter(0.0f, 960.0f, 0.0f, 640.0f, -1024.0f, 1024.0f, &view.viewProjection);
    return view;
}

TEST(RenderPassView, DepthIsTheDistanceInFrontOfTheView) {
    // A camera at z = 100 looking down -z: its view moves the world by -100.
    const Mat4 view = translation(0.0f, 0.0f, -100.0f);
    EXPECT_FLOAT_EQ(RenderPassView::depthInView(view, translation(5.0f, 6.0f, 0.0f)), 100.0f);
    // 30 - 100 = -70 in view space; depth is the negated z, so 70.
    EXPECT_FLOAT_EQ(RenderPassView::depthInView(view, translation(0.0f, 0.0f, 30.0f)), 70.0f);
}

TEST(RenderPassView, ProjectionGivesWindowPointsFromTheBottomLeft) {
    const RenderPassView view = orthographicPass(true);
    const Vec2 centre = view.projectToWindow(Vec3(480.0f, 320.0f, 0.0f));
    EXPECT_NEAR(centre.x, 480.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 320.0f, 1e-3f);
    const Vec2 corner = view.projectToWindow(Vec3(0.0f, 640.0f, 0.0f));
    EXPECT_NEAR(corner.x, 0.0f, 1e-3f);
    EXPECT_NEAR(corner.y, 640.0f, 1e-3f);
}

TEST(RenderPassView, APointInTheEyePlaneKeepsItsClipCoordinates) {
    // w = 0: no division.
    Mat4 flat = Mat4::IDENTITY;
    // For a point at the origin w comes from the bottom right entry alone, so it becomes 0 here.
    // Undivided, x = 0 maps to (0 + 1) / 2 * 100 = 50; dividing would give 0 / 0.
    flat.m[15] = 0.0f;
    const Vec2 point = RenderPassView::projectGL(flat, Size(100.0f, 100.0f), Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(point.x, 50.0f);
    EXPECT_FLOAT_EQ(point.y, 50.0f);
}

TEST(RenderPassView, TheRendererHasAViewOnlyDuringAPass) {
    Renderer renderer;
    EXPECT_EQ(renderer.getPassView(), nullptr);
    renderer.beginPassView(orthographicPass(true));
    ASSERT_NE(renderer.getPassView(), nullptr);
    EXPECT_TRUE(renderer.getPassView()->culls);
    EXPECT_EQ(renderer.getPassView()->windowSize.width, 960.0f);
    EXPECT_EQ(renderer.getPassView()->windowSize.height, 640.0f);
    renderer.endPassView();
    EXPECT_EQ(renderer.getPassView(), nullptr);
}

TEST(RenderPassView, OutsideAPassOrInAPassThatDoesNotCullEverythingIsVisible) {
    Renderer renderer;
    const Mat4 farAway = translation(10000.0f, 10000.0f, 0.0f);
    EXPECT_TRUE(renderer.checkVisibility(farAway, Size(10.0f, 10.0f)));
    renderer.beginPassView(orthographicPass(false));
    EXPECT_TRUE(renderer.checkVisibility(farAway, Size(10.0f, 10.0f)));
    renderer.endPassView();
}

TEST(RenderPassView, ACullingPassKeepsWhatReachesTheVisibleRectangle) {
    Renderer renderer;
    renderer.beginPassView(orthographicPass(true));
    // The half extent is 50 in both directions. In the last culled case the centre is at 700 + 50
    // = 750, which is 110 above the top edge at 640.
    const Size size(100.0f, 100.0f);
    // Inside.
    EXPECT_TRUE(renderer.checkVisibility(translation(400.0f, 300.0f, 0.0f), size));
    // The centre (origin + half extent) lies 40 points left of the window,
    // less than the half extent of 50: still visible.
    EXPECT_TRUE(renderer.checkVisibility(translation(-90.0f, 300.0f, 0.0f), size));
    // 60 points left of it: culled.
    EXPECT_FALSE(renderer.checkVisibility(translation(-110.0f, 300.0f, 0.0f), size));
    // Above the window by more than the half extent.
    EXPECT_FALSE(renderer.checkVisibility(translation(400.0f, 700.0f, 0.0f), size));
    renderer.endPassView();
    EXPECT_TRUE(renderer.checkVisibility(translation(-110.0f, 300.0f, 0.0f), size));
}

TEST(RenderPassView, ThreeDCommandsTakeTheirDepthFromThePassOfTheInstalledRenderer) {
    Renderer renderer;
    // Makes this renderer the one commands find. Declared after the renderer, so it is destroyed
    // before the object it was given.
    FakeFrameDriver driver(&renderer);
    RenderPassView view = orthographicPass(false);
    view.view = translation(0.0f, 0.0f, -100.0f);
    renderer.beginPassView(view);

    CustomCommand command;
    // 40 - 100 = -60 in view space, hence depth 60.
    command.init(0.0f, translation(0.0f, 0.0f, 40.0f), RenderCommand::kFlagsRenderAs3D);
    EXPECT_TRUE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), 60.0f);

    // Outside the pass the last depth stays; a 2D command has depth 0.
    renderer.endPassView();
    // Inside the pass this position would give 10, so a depth of 60 has to be the old one.
    command.init(0.0f, translation(0.0f, 0.0f, 90.0f), RenderCommand::kFlagsRenderAs3D);
    EXPECT_FLOAT_EQ(command.getDepth(), 60.0f);
    command.init(0.0f, Mat4::IDENTITY, 0);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
}

TEST(RenderPassView, WithoutAnInstalledRendererThreeDCommandsKeepTheirDepth) {
    // Must stay in scope while init runs, so that the command finds no renderer and keeps its
    // initial depth of 0.
    test::NoFrameDriver none;
    CustomCommand command;
    command.init(0.0f, translation(0.0f, 0.0f, 40.0f), RenderCommand::kFlagsRenderAs3D);
    EXPECT_TRUE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
}

}  // namespace
}  // namespace lark
