// The hit rule through real clipping layouts (stencil and scissor alike): a
// widget is touched only where every clipping layout above it covers the
// point; layouts that do not clip, or clip through a broken chain of
// layouts, do not matter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lark/base/EventListenerTouch.h"
#include "tests/ui/LayoutTestSupport.h"

namespace lark {
namespace {

using Lines = std::vector<std::string>;
using test::NotingWidget;
using ui::Layout;

class LayoutTouchTest : public test::WidgetTest {
public:
    // A layout of the size, bottom-left corner at (x, y), clipping with
    // the type under test.
    Layout* clipping(Node* parent, float x, float y, float width, float height) {
        Layout* layout = Layout::create();
        layout->setClippingType(clippingType);
        layout->setClippingEnabled(true);
        layout->setContentSize(Size(width, height));
        layout->setPosition(Vec2(x, y));
        parent->addChild(layout);
        return layout;
    }
    NotingWidget* target(Node* parent, float x, float y, float width, float height) {
        NotingWidget* made = touchable("W", parent, x, y, width, height);
        noteCallbacks(made);
        return made;
    }

    Layout::ClippingType clippingType = Layout::ClippingType::STENCIL;
};

struct ClipCase {
    const char* name;
    std::function<NotingWidget*(LayoutTouchTest& test, Node* root)> build;
    // Inside the widget, outside what clips it.
    Vec2 refused;
    Vec2 hit;
};

TEST_F(LayoutTouchTest, OnlyWhereEveryClippingLayoutCoversThePoint) {
    const ClipCase cases[] = {
        {"a clipping layout that does not cover the point",
         [](LayoutTouchTest& test, Node* root) {
             Layout* clip = test.clipping(root, 100.0f, 100.0f, 100.0f, 100.0f);
             // World 150..250: its upper part lies outside the layout.
             return test.target(clip, 50.0f, 50.0f, 100.0f, 100.0f);
         },
         Vec2(220.0f, 220.0f), Vec2(180.0f, 180.0f)},
        {"two nested clipping layouts, the outer one not covering the point",
         [](LayoutTouchTest& test, Node* root) {
             Layout* outer = test.clipping(root, 100.0f, 100.0f, 200.0f, 200.0f);
             // World 200..400 wide: only its left half lies in the outer one.
             Layout* inner = test.clipping(outer, 100.0f, 0.0f, 200.0f, 200.0f);
             return test.target(inner, 0.0f, 0.0f, 200.0f, 200.0f);
         },
         Vec2(350.0f, 150.0f), Vec2(250.0f, 150.0f)},
        {"two nested clipping layouts, the inner one not covering the point",
         [](LayoutTouchTest& test, Node* root) {
             Layout* outer = test.clipping(root, 100.0f, 100.0f, 300.0f, 300.0f);
             Layout* inner = test.clipping(outer, 0.0f, 0.0f, 100.0f, 100.0f);
             return test.target(inner, 0.0f, 0.0f, 200.0f, 200.0f);
         },
         Vec2(250.0f, 250.0f), Vec2(150.0f, 150.0f)},
        {"a clipping layout above a layout that does not clip",
         [](LayoutTouchTest& test, Node* root) {
             Layout* clip = test.clipping(root, 100.0f, 100.0f, 100.0f, 100.0f);
             Layout* plain = Layout::create();
             plain->setContentSize(Size(10.0f, 10.0f));
             clip->addChild(plain);
             return test.target(plain, 50.0f, 50.0f, 100.0f, 100.0f);
         },
         Vec2(220.0f, 220.0f), Vec2(180.0f, 180.0f)},
    };
    for (Layout::ClippingType type : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
        clippingType = type;
        for (const ClipCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (type == Layout::ClippingType::STENCIL ? ", stencil" : ", scissor"));
            Node* root = Node::create();
            scene->addChild(root);
            NotingWidget* w = c.build(*this, root);
            // Drawn once: what the screen shows is what is hit.
            director->mainLoop();

            calls.clear();
            began(c.refused.x, c.refused.y);
            ended(c.refused.x, c.refused.y);
            EXPECT_TRUE(calls.empty());
            EXPECT_FALSE(w->isHighlighted());

            began(c.hit.x, c.hit.y);
            EXPECT_TRUE(w->isHighlighted());
            ended(c.hit.x, c.hit.y);
            EXPECT_EQ(calls, (Lines{"W touch 0", "W touch 2", "W click"}));
            root->removeFromParent();
        }
    }
}

TEST_F(LayoutTouchTest, TurningClippingOffMakesTheWholeWidgetTouchable) {
    Layout* clip = clipping(scene, 100.0f, 100.0f, 100.0f, 100.0f);
    NotingWidget* w = target(clip, 50.0f, 50.0f, 100.0f, 100.0f);
    clip->setClippingEnabled(false);
    began(220.0f, 220.0f);
    ended(220.0f, 220.0f);
    EXPECT_EQ(calls, (Lines{"W touch 0", "W touch 2", "W click"}));
    EXPECT_TRUE(w->isFocused());
}

TEST_F(LayoutTouchTest, AThousandNestedClippingLayoutsAllDecide) {
    clippingType = Layout::ClippingType::SCISSOR;
    Node* tip = scene;
    for (int i = 0; i < 1000; ++i) {
        // Each one narrower than the one around it: the innermost is 101
        // points wide.
        tip = clipping(tip, 0.0f, 0.0f, 1100.0f - static_cast<float>(i), 300.0f);
    }
    target(tip, 0.0f, 0.0f, 400.0f, 100.0f);
    director->mainLoop();
    began(50.0f, 50.0f);
    ended(50.0f, 50.0f);
    EXPECT_EQ(calls, (Lines{"W touch 0", "W touch 2", "W click"}));
    // Inside the widget, outside the innermost layout.
    calls.clear();
    began(150.0f, 50.0f);
    ended(150.0f, 50.0f);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace lark
