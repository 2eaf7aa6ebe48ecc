// The older scroll view drawn and read back: its content shows only inside
// the view, and inside an enclosing scissor box only where both meet.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <optional>

#include "lark/extensions/ScrollView.h"
#include "lark/scene/LayerColor.h"
#include "tests/ui/LayoutTestSupport.h"

namespace lark {
namespace {

using extension::ScrollView;
using test::kBackdrop;
using test::PixelRect;

constexpr Color4B kScrollRed(255, 0, 0, 255);

class ScrollViewPixelTest : public test::LayoutGLTest {
protected:
    // A 32 x 32 view at (x, y) of the parent.
    static ScrollView* viewAt(Node* parent, float x, float y) {
        ScrollView* view = ScrollView::create(Size(32.0f, 32.0f));
        view->setContentSize(Size(32.0f, 32.0f));
        view->setPosition(Vec2(x, y));
        parent->addChild(view);
        return view;
    }

    // Red over the whole surface, in the view's container.
    static void fillRed(ScrollView* view) {
        LayerColor* red = LayerColor::create(kScrollRed, 192.0f, 192.0f);
        red->setPosition(Vec2(-64.0f, -64.0f));
        view->addChild(red);
    }

    static ::testing::AssertionResult redOnlyIn(const PixelRect& pixels, int low, int high) {
        return test::everyPixel(pixels, [=](int px, int py) -> std::optional<Color4B> {
            const bool inside = px >= low && px < high && py >= low && py < high;
            return inside ? kScrollRed : kBackdrop;
        });
    }
};

TEST_F(ScrollViewPixelTest, ContentShowsOnlyInsideTheView) {
    Node* root = Node::create();
    fillRed(viewAt(root, 8.0f, 8.0f));
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 8, 40));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(ScrollViewPixelTest, ANestedViewShowsWhereItMeetsTheEnclosingOne) {
    Node* root = Node::create();
    ScrollView* outer = viewAt(root, 8.0f, 8.0f);
    // World 20 .. 52, cut to the outer 8 .. 40.
    fillRed(viewAt(outer, 12.0f, 12.0f));
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 20, 40));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(ScrollViewPixelTest, ANestedViewOutsideTheEnclosingOneShowsNothing) {
    Node* root = Node::create();
    ScrollView* outer = viewAt(root, 0.0f, 0.0f);
    outer->setViewSize(Size(16.0f, 16.0f));
    fillRed(viewAt(outer, 40.0f, 40.0f));
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 0, 0));
}

TEST_F(ScrollViewPixelTest, AViewThatDoesNotClipDrawsEverything) {
    Node* root = Node::create();
    ScrollView* view = viewAt(root, 8.0f, 8.0f);
    view->setClippingToBounds(false);
    fillRed(view);
    EXPECT_TRUE(redOnlyIn(drawOnSurface(root), 0, 64));
}

}  // namespace
}  // namespace lark
