/*
 * Runs the widget code's tree walks over chains 1000 levels deep: sizing, touch, search by tag,
 * cloning, clipping and layout components. The fixture builds a widget chain off stage, and a test
 * then hangs its root under a plain node of known size, which lets the percent sizes resolve from
 * the top down. The component test builds its own chain of plain nodes. Checks are made mostly at
 * the innermost level, since a right result there needs the levels above to have done their part.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lark/ui/Helper.h"
#include "lark/ui/LayoutComponent.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace {

using test::NotingWidget;

constexpr int kDepth = 1000;

// Widgets nested kDepth deep, each as large as its parent, whose chain
// carries every walk the widget base makes up or down a tree.
class WidgetDeepTreeTest : public test::WidgetTest {
protected:
    // The chain's widgets, outermost first; the root is not yet on stage.
    std::vector<NotingWidget*> chain(bool clipping) {
        std::vector<NotingWidget*> widgets;
        Node* parent = nullptr;
        for (int i = 0; i < kDepth; ++i) {
            NotingWidget* w = clipping ? layout("L") : widget("W");
            if (clipping) {
                static_cast<test::LayoutDouble*>(w)->clipping = true;
            }
            // Tags run from 0 at the root to 999 at the leaf, so searching for kDepth - 1 has to
            // go all the way down.
            w->setTag(i);
            // With the anchor at zero and no position set, the lower left corners of all levels
            // coincide, so a point inside the root lies inside each nested widget too.
            w->setAnchorPoint(Vec2::ZERO);
            w->ignoreContentAdaptWithSize(false);
            w->setSizeType(ui::Widget::SizeType::PERCENT);
            w->setSizePercent(Vec2(1.0f, 1.0f));
            if (parent != nullptr) {
                parent->addChild(w);
            }
            parent = w;
            widgets.push_back(w);
        }
        // Only the leaf takes touches, so a hit has to come from the bottom of the chain.
        widgets.back()->setTouchEnabled(true);
        return widgets;
    }
};

TEST_F(WidgetDeepTreeTest, AThousandDeepTreeSizesTouchesSearchesClonesAndDies) {
    std::vector<NotingWidget*> widgets = chain(false);
    NotingWidget* root = widgets.front();
    NotingWidget* leaf = widgets.back();
    Node* stage = Node::create();
    stage->setContentSize(Size(300, 200));
    scene->addChild(stage);
    stage->addChild(root);
    EXPECT_TRUE(leaf->getContentSize().equals(Size(300, 200)));
    stage->setContentSize(Size(100, 100));
    // The stage is a plain node, so the root is told explicitly to take its size from the parent
    // again and pass it on.
    root->updateSizeAndPosition();
    EXPECT_TRUE(leaf->getContentSize().equals(Size(100, 100)));

    noteCallbacks(leaf);
    began(50.0f, 50.0f);
    ended(50.0f, 50.0f);
    // One press and one release give three lines: touch began, touch ended and click.
    EXPECT_EQ(calls.size(), 3u);

    EXPECT_EQ(ui::Helper::seekWidgetByTag(root, kDepth - 1), leaf);
    auto* copy = root->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(ui::Helper::seekWidgetByTag(copy, kDepth - 1), nullptr);
    root->removeFromParent();
}

TEST_F(WidgetDeepTreeTest, AThousandNestedClippingLayoutsAreAllAsked) {
    std::vector<NotingWidget*> widgets = chain(true);
    Node* stage = Node::create();
    stage->setContentSize(Size(300, 200));
    scene->addChild(stage);
    stage->addChild(widgets.front());
    noteCallbacks(widgets.back());
    began(50.0f, 50.0f);
    ended(50.0f, 50.0f);
    EXPECT_EQ(calls.size(), 3u);
    // The outermost one moved aside: the point lies outside it, so no hit.
    calls.clear();
    // All levels are 300 wide. The root now covers x from 200 to 500, and its child, moved back by
    // 200, covers 0 to 300 again. The point at x 50 therefore lies in every layout but the
    // outermost, whose answer alone must stop the hit.
    widgets.front()->setPosition(Vec2(200, 0));
    widgets[1]->setPosition(Vec2(-200, 0));
    began(50.0f, 50.0f);
    ended(50.0f, 50.0f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WidgetDeepTreeTest, AThousandDeepChainOfLayoutComponentsRefreshesFromTheTop) {
    Node* root = Node::create();
    root->setContentSize(Size(400, 100));
    Node* parent = root;
    Node* leaf = nullptr;
    for (int i = 0; i < kDepth; ++i) {
        Node* node = Node::create();
        parent->addChild(node);
        ui::LayoutComponent* component = ui::LayoutComponent::bindLayoutComponent(node);
        component->setPercentWidthEnabled(true);
        component->setPercentWidth(1.0f);
        parent = node;
        leaf = node;
    }
    // Each node takes the full width of its parent, so the new 800 reaches the leaf only if
    // parents are refreshed before their children; a level handled too early would take its
    // parent's previous width.
    root->setContentSize(Size(800, 100));
    ui::Helper::doLayout(root);
    EXPECT_EQ(leaf->getContentSize().width, 800.0f);
}

}  // namespace
}  // namespace lark
