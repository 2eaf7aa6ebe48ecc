// Clipping layouts drawn and read back: stencil and scissor clip a larger
// child alike, a scissor box is where the layout lies whatever its anchor
// or flip, nested boxes are cut to the parent's and never negative, a box
// equal to the current one leaves the view's box alone, and switching the
// clipping type keeps the clip in step with the size.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "lark/scene/Camera.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/LayoutTestSupport.h"

namespace lark {
namespace {

using test::colourLayer;
using test::kBackdrop;
using test::PixelRect;
using ui::Layout;

constexpr Color4B kRed(255, 0, 0, 255);

class LayoutClippingPixelTest : public test::LayoutGLTest {
protected:
    // A clipping layout of the type over a red layer that covers the whole
    // surface.
    Layout* clippingOverRed(Layout::ClippingType type, const Size& size) {
        Layout* layout = Layout::create();
        layout->setClippingType(type);
        layout->setClippingEnabled(true);
        layout->setContentSize(size);
        layout->addChild(colourLayer(kRed, -64.0f, -64.0f, 192.0f, 192.0f));
        return layout;
    }

    // A scissor layout at (8, 8), 32 x 32, in the root.
    static Layout* outerScissorBox(Node* root) {
        Layout* outer = Layout::create();
        outer->setClippingType(Layout::ClippingType::SCISSOR);
        outer->setClippingEnabled(true);
        outer->setContentSize(Size(32.0f, 32.0f));
        outer->setPosition(Vec2(8.0f, 8.0f));
        root->addChild(outer);
        return outer;
    }

    // Red exactly inside the box (x, y, width, height) of the surface, the
    // backdrop everywhere else.
    static ::testing::AssertionResult redOnlyIn(const PixelRect& pixels, int x, int y, int width,
                                                int height) {
        return test::everyPixel(pixels, [=](int px, int py) -> std::optional<Color4B> {
            const bool inside = px >= x && px < x + width && py >= y && py < y + height;
            return inside ? kRed : kBackdrop;
        });
    }
};

TEST_F(LayoutClippingPixelTest, StencilAndScissorClipALargerChildAlike) {
    PixelRect first(0, 0, 0, 0, {});
    for (Layout::ClippingType type : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
        SCOPED_TRACE(type == Layout::ClippingType::STENCIL ? "stencil" : "scissor");
        Node* root = Node::create();
        Layout* layout = clippingOverRed(type, Size(30.0f, 20.0f));
        layout->setPosition(Vec2(10.0f, 12.0f));
        root->addChild(layout);
        const PixelRect pixels = drawOnSurface(root);
        EXPECT_TRUE(redOnlyIn(pixels, 10, 12, 30, 20));
        if (type == Layout::ClippingType::STENCIL) {
            first = pixels;
        } else {
            EXPECT_TRUE(test::samePixels(pixels, first));
        }
        // Nothing stays switched on for what draws next.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    }
}

// The world point of the local origin is a corner of the box already; an
// anchor or a negative scale must not move or invert it.
TEST_F(LayoutClippingPixelTest, AScissorBoxLiesWhereTheLayoutIsWhateverItsAnchorScaleOrFlip) {
    struct Case {
        const char* name;
        Vec2 anchor;
        Vec2 position;
        float scale;
        bool flippedX;
        bool flippedY;
        int x, y, width, height;
    };
    const Case cases[] = {
        {"anchor at the centre", Vec2(0.5f, 0.5f), Vec2(32.0f, 32.0f), 1.0f, false, false, 17, 22, 30, 20},
        {"anchor at the top right", Vec2(1.0f, 1.0f), Vec2(50.0f, 40.0f), 1.0f, false, false, 20, 20, 30, 20},
        {"scaled by 1.5", Vec2(0.0f, 0.0f), Vec2(4.0f, 6.0f), 1.5f, false, false, 4, 6, 45, 30},
        {"flipped across x", Vec2(0.0f, 0.0f), Vec2(40.0f, 10.0f), 1.0f, true, false, 10, 10, 30, 20},
        {"flipped both ways, centred", Vec2(0.5f, 0.5f), Vec2(32.0f, 32.0f), 1.0f, true, true, 17, 22, 30,
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        Layout* layout = clippingOverRed(Layout::ClippingType::SCISSOR, Size(30.0f, 20.0f));
        layout->setAnchorPoint(c.anchor);
        layout->setPosition(c.position);
        layout->setScale(c.scale);
        layout->setFlippedX(c.flippedX);
        layout->setFlippedY(c.flippedY);
        root->addChild(layout);
        EXPECT_TRUE(redOnlyIn(drawOnSurface(root), c.x, c.y, c.width, c.height));
    }
}

TEST_F(LayoutClippingPixelTest, ABoxFollowsTheLayoutWhenItMoves) {
    Node* root = Node::create();
    Layout* layout = clippingOverRed(Layout::ClippingType::SCISSOR, Size(20.0f, 20.0f));
    root->addChild(layout);
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 0, 0, 20, 20));
    layout->setPosition(Vec2(30.0f, 10.0f));
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 30, 10, 20, 20));
    root->setPosition(Vec2(-10.0f, 5.0f));
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 20, 15, 20, 20));
}

TEST_F(LayoutClippingPixelTest, NestedScissorBoxesAreCutToTheParentAndNeverNegative) {
    struct Case {
        const char* name;
        Vec2 innerPosition;
        Vec2 innerAnchor;
        int x, y, width, height;
    };
    // The outer box is (8, 8, 32, 32); the inner layout is 32 x 32.
    const Case cases[] = {
        {"overlapping the top right", Vec2(16.0f, 16.0f), Vec2::ZERO, 24, 24, 16, 16},
        {"overlapping the bottom left", Vec2(-20.0f, -24.0f), Vec2::ZERO, 8, 8, 12, 8},
        {"centred on the top right corner", Vec2(32.0f, 32.0f), Vec2(0.5f, 0.5f), 24, 24, 16, 16},
        {"inside", Vec2(0.0f, 0.0f), Vec2::ZERO, 8, 8, 32, 32},
        {"wholly outside to the right", Vec2(40.0f, 0.0f), Vec2::ZERO, 0, 0, 0, 0},
        {"wholly outside below", Vec2(0.0f, -50.0f), Vec2::ZERO, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        Layout* outer = outerScissorBox(root);
        Layout* inner = clippingOverRed(Layout::ClippingType::SCISSOR, Size(32.0f, 32.0f));
        inner->setAnchorPoint(c.innerAnchor);
        inner->setPosition(c.innerPosition);
        outer->addChild(inner);
        view()->scissorBoxes.clear();
        EXPECT_TRUE(redOnlyIn(drawOnSurface(root), c.x, c.y, c.width, c.height));
        for (const Rect& box : view()->scissorBoxes) {
            EXPECT_GE(box.size.width, 0.0f);
            EXPECT_GE(box.size.height, 0.0f);
        }
    }
}

TEST_F(LayoutClippingPixelTest, ABoxEqualToTheCurrentOneLeavesTheViewsBoxAlone) {
    Node* root = Node::create();
    Layout* outer = outerScissorBox(root);
    Layout* inner = clippingOverRed(Layout::ClippingType::SCISSOR, Size(32.0f, 32.0f));
    outer->addChild(inner);
    // Whatever box an earlier drawing left behind.
    glScissor(0, 0, test::kSurfaceSize, test::kSurfaceSize);
    view()->scissorBoxes.clear();
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 8, 8, 32, 32));
    // The outer layout sets its box once; the inner one, equal, sets none
    // on the way in or out.
    ASSERT_EQ(view()->scissorBoxes.size(), 1u);
    EXPECT_TRUE(view()->scissorBoxes[0].equals(Rect(8.0f, 8.0f, 32.0f, 32.0f)));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(LayoutClippingPixelTest, SwitchingTheTypeKeepsTheClipInStepWithTheSize) {
    Node* root = Node::create();
    Layout* layout = clippingOverRed(Layout::ClippingType::STENCIL, Size(20.0f, 20.0f));
    layout->setPosition(Vec2(4.0f, 4.0f));
    root->addChild(layout);
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 4, 4, 20, 20));
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    layout->setContentSize(Size(40.0f, 30.0f));
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 4, 4, 40, 30));
    // The stencil comes back with the current size.
    layout->setClippingType(Layout::ClippingType::STENCIL);
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 4, 4, 40, 30));
    layout->setContentSize(Size(10.0f, 50.0f));
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 4, 4, 10, 50));
    // Off: the whole red layer.
    layout->setClippingEnabled(false);
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 0, 0, 64, 64));
}

TEST_F(LayoutClippingPixelTest, AStencilSeenByTheLayoutsOwnCamera) {
    // A layout drawn only by a second camera clips with a stencil that
    // camera sees too.
    Node* root = Node::create();
    Layout* layout = Layout::create();
    layout->setCameraMask(2, true);
    layout->setClippingEnabled(true);
    layout->setContentSize(Size(20.0f, 20.0f));
    layout->setPosition(Vec2(10.0f, 10.0f));
    LayerColor* red = colourLayer(kRed, -64.0f, -64.0f, 192.0f, 192.0f);
    red->setCameraMask(2, true);
    layout->addChild(red);
    root->addChild(layout);
    Camera* camera = Camera::createOrthographic(64.0f, 64.0f, -1024.0f, 1024.0f);
    ASSERT_NE(camera, nullptr);
    camera->setCameraFlag(2);
    // Visited as that camera visits it.
    renderer->clear();
    Camera::setVisitingCamera(camera);
    render(root);
    Camera::setVisitingCamera(nullptr);
    EXPECT_TRUE(redOnlyIn(PixelRect::read(0, 0, test::kSurfaceSize, test::kSurfaceSize), 10, 10, 20, 20));
}

TEST_F(LayoutClippingPixelTest, AThousandNestedScissorLayoutsClipToTheInnermost) {
    Node* root = Node::create();
    Node* tip = root;
    for (int i = 0; i < 1000; ++i) {
        Layout* layout = Layout::create();
        layout->setClippingType(Layout::ClippingType::SCISSOR);
        layout->setClippingEnabled(true);
        // Each one point smaller than the one around it, from 1,000 down.
        layout->setContentSize(Size(static_cast<float>(1000 - i), static_cast<float>(1000 - i)));
        tip->addChild(layout);
        tip = layout;
    }
    // The innermost is 1 x 1 at the origin.
    tip->addChild(colourLayer(kRed, -64.0f, -64.0f, 192.0f, 192.0f));
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 0, 0, 1, 1));
}

// Sizes and scales no box can be made of: negative sizes still give the
// box the layout covers; a scale that is not a number clips everything,
// with a log line, and GL never sees a box it refuses.
TEST_F(LayoutClippingPixelTest, NegativeSizesAndScalesThatAreNoNumber) {
    Node* root = Node::create();
    Layout* negative = clippingOverRed(Layout::ClippingType::SCISSOR, Size(-20.0f, -10.0f));
    negative->setPosition(Vec2(30.0f, 30.0f));
    root->addChild(negative);
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 10, 20, 20, 10));

    negative->setScaleX(std::numeric_limits<float>::quiet_NaN());
    test::LogCapture log;
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 0, 0, 0, 0));
    EXPECT_TRUE(log.contains("is not finite; it clips everything"));
}

}  // namespace
}  // namespace lark
