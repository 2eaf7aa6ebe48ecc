/*
 * Checks how a LayoutComponent turns edges, margins, percents and stretch flags into the position
 * and size of its owner, and how geometry set through the component is turned back into margins
 * and percents. The geometry tests build a parent and an owner without a scene, configure the
 * component, then either call refreshLayout or read what a setter did at once. The later tests
 * follow a refresh down the tree, through plain children and through the pages of a paged owner.
 * That descent depends on a static switch in ui::Helper, which outlives a single test and so has
 * to be on again when each one ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "lark/ui/Helper.h"
#include "lark/ui/LayoutComponent.h"
#include "lark/ui/PagedLayoutProtocol.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace {

using ui::LayoutComponent;
using HEdge = LayoutComponent::HorizontalEdge;
using VEdge = LayoutComponent::VerticalEdge;

class LayoutComponentTest : public test::WidgetTest {
protected:
    // Runs after a failed test as well, so a test that stops while the layout pass is off cannot
    // leave it off for the tests that follow.
    void TearDown() override {
        ui::Helper::changeLayoutSystemActiveState(true);
        WidgetTest::TearDown();
    }

    // A plain node of the size under a parent of the size; returns the
    // owner's component.
    LayoutComponent* owned(const Size& parentSize, const Size& ownerSize, const Vec2& anchor) {
        parent = Node::create();
        parent->setContentSize(parentSize);
        owner = Node::create();
        owner->setContentSize(ownerSize);
        owner->setAnchorPoint(anchor);
        parent->addChild(owner);
        return LayoutComponent::bindLayoutComponent(owner);
    }

    // Both pointers are overwritten by each call of owned, so inside a table loop they mean the
    // pair of the current case.
    Node* parent = nullptr;
    Node* owner = nullptr;
};

TEST_F(LayoutComponentTest, BindingFindsOrAddsTheOneComponent) {
    Node* node = Node::create();
    LayoutComponent* component = LayoutComponent::bindLayoutComponent(node);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getName(), "__ui_layout");
    EXPECT_EQ(component->getOwner(), node);
    EXPECT_EQ(node->getComponent("__ui_layout"), component);
    // Binding twice must answer the same component, since a second one would carry its own margins
    // and edges for the same node.
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(node), component);
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(nullptr), nullptr);
    EXPECT_TRUE(component->isActiveEnabled());
    EXPECT_EQ(component->getHorizontalEdge(), HEdge::NONE);
    EXPECT_EQ(component->getVerticalEdge(), VEdge::NONE);
}

TEST_F(LayoutComponentTest, RefreshingAsOneTable) {
    struct Case {
        const char* name;
        Size parentSize;
        Size ownerSize;
        Vec2 anchor;
        Vec2 position;
        // Configures the component. Position and size are put back afterwards, so what the setters
        // moved on the way does not reach the expectations.
        std::function<void(LayoutComponent*)> set;
        Vec2 expectedPosition;
        Size expectedSize;
    };
    const Case cases[] = {
        {"edge RIGHT with right margin 10", Size(200, 100), Size(50, 20), Vec2(0.5f, 0.5f), Vec2(0, 40),
         [](LayoutComponent* c) {
             // The right side of the owner ends 10 from the parent's: 200 - 10 - 0.5 * 50 = 165.
             // No vertical edge is set, so y stays 40.
             c->setHorizontalEdge(HEdge::RIGHT);
             c->setRightMargin(10.0f);
         },
         Vec2(165, 40), Size(50, 20)},
        {"edge LEFT with a percent width", Size(200, 100), Size(50, 20), Vec2(0.0f, 0.0f), Vec2(0, 0),
         [](LayoutComponent* c) {
             // The width becomes 0.5 * 200 = 100, and with the anchor at 0 the x is the left
             // margin itself, 30.
             c->setHorizontalEdge(HEdge::LEFT);
             c->setPercentWidthEnabled(true);
             c->setPercentWidth(0.5f);
             // After the percent, which recomputes the margins.
             c->setLeftMargin(30.0f);
         },
         Vec2(30, 0), Size(100, 20)},
        {"CENTER stretched between margins 10 and 10", Size(100, 100), Size(50, 20), Vec2(0.5f, 0.5f),
         Vec2(0, 0),
         [](LayoutComponent* c) {
             // The margins decide the width, 100 - 10 - 10 = 80, and the anchor lies in its
             // middle: 10 + 0.5 * 80 = 50.
             c->setHorizontalEdge(HEdge::CENTER);
             c->setStretchWidthEnabled(true);
             c->setLeftMargin(10.0f);
             c->setRightMargin(10.0f);
         },
         Vec2(50, 0), Size(80, 20)},
        {"CENTER stretched in a parent 15 wide", Size(15, 100), Size(50, 20), Vec2(0.5f, 0.5f), Vec2(0, 0),
         [](LayoutComponent* c) {
             // 15 - 10 - 10 would be -5. The width stops at 0 instead, and x is the left margin,
             // 10.
             c->setHorizontalEdge(HEdge::CENTER);
             c->setStretchWidthEnabled(true);
             c->setLeftMargin(10.0f);
             c->setRightMargin(10.0f);
         },
         Vec2(10, 0), Size(0, 20)},
        {"CENTER at a percent", Size(200, 100), Size(50, 20), Vec2(0.5f, 0.5f), Vec2(0, 0),
         [](LayoutComponent* c) {
             // The percent places the anchor, 0.25 * 200 = 50, not the left side. It counts
             // without setPositionPercentXEnabled, because the CENTER edge itself works from it.
             c->setHorizontalEdge(HEdge::CENTER);
             c->setPositionPercentX(0.25f);
         },
         Vec2(50, 0), Size(50, 20)},
        {"edge TOP with top margin 5", Size(200, 100), Size(50, 20), Vec2(0.5f, 0.0f), Vec2(7, 0),
         [](LayoutComponent* c) {
             // With the anchor at the bottom of the owner, y is 100 - 5 - 20 = 75.
             c->setVerticalEdge(VEdge::TOP);
             c->setTopMargin(5.0f);
         },
         Vec2(7, 75), Size(50, 20)},
        {"vertical CENTER stretched", Size(200, 100), Size(50, 20), Vec2(0.0f, 0.5f), Vec2(0, 0),
         [](LayoutComponent* c) {
             // The height is 100 - 20 - 30 = 50 and y is 20 + 0.5 * 50 = 45. The width has no flag
             // of its own and stays 50.
             c->setVerticalEdge(VEdge::CENTER);
             c->setStretchHeightEnabled(true);
             c->setBottomMargin(20.0f);
             c->setTopMargin(30.0f);
         },
         Vec2(0, 45), Size(50, 50)},
        {"no edge: position and size percents", Size(200, 100), Size(50, 20), Vec2(0.5f, 0.5f), Vec2(0, 0),
         [](LayoutComponent* c) {
             // Position: 0.5 * 200 = 100 and 0.1 * 100 = 10. Size: 0.25 * 200 = 50 and 0.5 * 100 =
             // 50.
             c->setPositionPercentXEnabled(true);
             c->setPositionPercentX(0.5f);
             c->setPositionPercentYEnabled(true);
             c->setPositionPercentY(0.1f);
             c->setUsingPercentContentSize(true);
             c->setPercentContentSize(Vec2(0.25f, 0.5f));
         },
         Vec2(100, 10), Size(50, 50)},
        {"no edge, stretched: the percent width from the left margin", Size(200, 100), Size(50, 20),
         Vec2(0.5f, 0.5f), Vec2(0, 0),
         [](LayoutComponent* c) {
             // Without an edge, stretching takes the width from the percent and not from the two
             // margins: 0.5 * 200 = 100, then x = 4 + 0.5 * 100 = 54.
             c->setStretchWidthEnabled(true);
             c->setPercentWidth(0.5f);
             c->setLeftMargin(4.0f);
         },
         Vec2(54, 0), Size(100, 20)},
        {"percent only: LEFT, RIGHT and CENTER leave the axis", Size(200, 100), Size(50, 20),
         Vec2(0.5f, 0.5f), Vec2(3, 4),
         [](LayoutComponent* c) {
             // Without percent only, this edge would give x = 165 as in the first case, and the
             // stretch would change the height too.
             c->setHorizontalEdge(HEdge::RIGHT);
             c->setRightMargin(10.0f);
             c->setVerticalEdge(VEdge::CENTER);
             c->setStretchHeightEnabled(true);
             c->setPercentOnlyEnabled(true);
         },
         Vec2(3, 4), Size(50, 20)},
        {"percent only: no edge still applies the percents", Size(200, 100), Size(50, 20), Vec2(0.5f, 0.5f),
         Vec2(3, 4),
         [](LayoutComponent* c) {
             // x is 0.5 * 200 = 100 and the height 0.5 * 100 = 50. The stretch flag has no effect
             // here, so the width stays 50.
             c->setPercentOnlyEnabled(true);
             c->setStretchWidthEnabled(true);
             c->setPositionPercentXEnabled(true);
             c->setPositionPercentX(0.5f);
             c->setPercentHeightEnabled(true);
             c->setPercentHeight(0.5f);
         },
         Vec2(100, 4), Size(50, 50)},
        {"inactive: frozen", Size(200, 100), Size(50, 20), Vec2(0.5f, 0.5f), Vec2(3, 4),
         [](LayoutComponent* c) {
             c->setHorizontalEdge(HEdge::RIGHT);
             c->setActiveEnabled(false);
         },
         Vec2(3, 4), Size(50, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new pair of nodes, so no margin or flag carries over from the case
        // before.
        LayoutComponent* component = owned(c.parentSize, c.ownerSize, c.anchor);
        owner->setPosition(c.position);
        c.set(component);
        // The setters that move the owner at once are undone, so that the
        // refresh alone is checked.
        owner->setPosition(c.position);
        owner->setContentSize(c.ownerSize);
        component->refreshLayout();
        EXPECT_EQ(owner->getPosition(), c.expectedPosition);
        EXPECT_TRUE(owner->getContentSize().equals(c.expectedSize))
            << owner->getContentSize().width << " x " << owner->getContentSize().height;
    }
}

TEST_F(LayoutComponentTest, PercentsAndEdgesOfAnAxisExcludeEachOther) {
    LayoutComponent* c = owned(Size(100, 100), Size(10, 10), Vec2::ZERO);
    // The exclusion works both ways: enabling the percent drops the edge to NONE, and choosing an
    // edge switches the percent off.
    c->setHorizontalEdge(HEdge::RIGHT);
    c->setPositionPercentXEnabled(true);
    EXPECT_EQ(c->getHorizontalEdge(), HEdge::NONE);
    c->setHorizontalEdge(HEdge::LEFT);
    EXPECT_FALSE(c->isPositionPercentXEnabled());
    c->setVerticalEdge(VEdge::TOP);
    c->setPositionPercentYEnabled(true);
    EXPECT_EQ(c->getVerticalEdge(), VEdge::NONE);
    // NONE is not an edge that competes with the percent, so setting it must leave the percent on.
    c->setVerticalEdge(VEdge::NONE);
    EXPECT_TRUE(c->isPositionPercentYEnabled());

    c->setPercentWidthEnabled(true);
    c->setStretchWidthEnabled(true);
    EXPECT_FALSE(c->isPercentWidthEnabled());
    c->setPercentWidthEnabled(true);
    EXPECT_FALSE(c->isStretchWidthEnabled());
    c->setStretchHeightEnabled(true);
    c->setPercentHeightEnabled(true);
    EXPECT_FALSE(c->isStretchHeightEnabled());
    // By now the width and the height percent are both on, from the two calls above. The combined
    // flag reports that, and clearing it clears both.
    EXPECT_TRUE(c->getUsingPercentContentSize());
    c->setUsingPercentContentSize(false);
    EXPECT_FALSE(c->isPercentWidthEnabled());
    EXPECT_FALSE(c->isPercentHeightEnabled());
}

TEST_F(LayoutComponentTest, SettingGeometryThroughTheComponentKeepsMarginsAndPercents) {
    LayoutComponent* c = owned(Size(200, 100), Size(50, 20), Vec2(0.5f, 0.5f));
    // The margins follow from the anchor at the centre: left 100 - 25 = 75, right 200 - 75 - 50 =
    // 75, bottom 50 - 10 = 40, top 100 - 40 - 20 = 40.
    c->setPosition(Vec2(100, 50));
    EXPECT_EQ(owner->getPosition(), Vec2(100, 50));
    EXPECT_EQ(c->getPositionPercentX(), 0.5f);
    EXPECT_EQ(c->getPositionPercentY(), 0.5f);
    EXPECT_EQ(c->getLeftMargin(), 75.0f);
    EXPECT_EQ(c->getRightMargin(), 75.0f);
    EXPECT_EQ(c->getBottomMargin(), 40.0f);
    EXPECT_EQ(c->getTopMargin(), 40.0f);

    // The owner grows around its anchor, which stays at x 100, so the left margin shrinks to 100 -
    // 0.5 * 100 = 50.
    c->setSize(Size(100, 40));
    EXPECT_EQ(c->getPercentWidth(), 0.5f);
    EXPECT_EQ(c->getPercentHeight(), 0.4f);
    EXPECT_EQ(c->getLeftMargin(), 50.0f);
    c->setSizeWidth(20.0f);
    EXPECT_EQ(c->getPercentWidth(), 0.1f);
    EXPECT_EQ(c->getSizeWidth(), 20.0f);
    // The bottom margin is recomputed from the y that is still 50: 50 - 0.5 * 10 = 45.
    c->setSizeHeight(10.0f);
    EXPECT_EQ(c->getSizeHeight(), 10.0f);
    EXPECT_EQ(c->getBottomMargin(), 45.0f);

    c->setPercentWidthEnabled(true);
    // With the flag on, the setter resizes the owner at once, 0.25 * 200 = 50, without a refresh.
    // The x percent below does the same: 0.75 * 200 = 150.
    c->setPercentWidth(0.25f);
    EXPECT_EQ(owner->getContentSize().width, 50.0f);
    c->setPositionPercentXEnabled(true);
    c->setPositionPercentX(0.75f);
    EXPECT_EQ(owner->getPositionX(), 150.0f);

    // Moving the anchor leaves the owner where it is on screen.
    const Rect before = owner->getBoundingBox();
    // The owner covers x 125 to 175 and y 45 to 55. With the anchor at its lower right corner, the
    // position has to become (175, 45) for that box to hold.
    c->setAnchorPosition(Vec2(1.0f, 0.0f));
    EXPECT_EQ(c->getAnchorPosition(), Vec2(1.0f, 0.0f));
    EXPECT_TRUE(owner->getBoundingBox().equals(before));

    // Without a parent only the owner's values change.
    owner->removeFromParent();
    // The percent flags for x and width are still on here, yet the values are taken literally, as
    // there is no parent size to take a percent of. The stored percent stays 0.25.
    c->setPosition(Vec2(1, 2));
    c->setSize(Size(3, 4));
    EXPECT_EQ(owner->getPosition(), Vec2(1, 2));
    EXPECT_TRUE(owner->getContentSize().equals(Size(3, 4)));
    EXPECT_EQ(c->getPercentWidth(), 0.25f);
}

TEST_F(LayoutComponentTest, AParentOfWidthZeroGivesPercentsOfZero) {
    struct Case {
        const char* name;
        std::function<void(LayoutComponent*)> flags;
        // The x and width the owner ends with after setPosition(30, 20) and setSize(40, 10). A 0
        // means that the percent, and not the value passed in, decided.
        float x;
        float width;
    };
    const Case cases[] = {
        {"no percent", [](LayoutComponent*) {}, 30.0f, 40.0f},
        {"x percent and percent width",
         [](LayoutComponent* c) {
             c->setPositionPercentXEnabled(true);
             c->setPercentWidthEnabled(true);
         },
         0.0f, 0.0f},
        {"centre edge and stretch",
         [](LayoutComponent* c) {
             // A centre edge makes x follow the percent, so it becomes 0. The stretch takes the
             // percent width only when there is no edge, so 40 stays, unlike in the next case.
             c->setHorizontalEdge(HEdge::CENTER);
             c->setStretchWidthEnabled(true);
         },
         0.0f, 40.0f},
        {"no edge and stretch", [](LayoutComponent* c) { c->setStretchWidthEnabled(true); }, 30.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutComponent* component = owned(Size(0, 100), Size(10, 10), Vec2::ZERO);
        c.flags(component);
        // A percent of 0.5 is stored first, so the 0 read back below shows that setPosition
        // replaced it rather than dividing 30 by a width of 0.
        component->setPositionPercentX(0.5f);
        component->setPosition(Vec2(30, 20));
        component->setSize(Size(40, 10));
        EXPECT_EQ(component->getPositionPercentX(), 0.0f);
        EXPECT_EQ(component->getPercentWidth(), 0.0f);
        EXPECT_EQ(owner->getPositionX(), c.x);
        EXPECT_EQ(owner->getContentSize().width, c.width);
    }
}

TEST_F(LayoutComponentTest, ARefreshAdaptsTheTreeBelowUnlessTheLayoutPassIsOff) {
    LayoutComponent* c = owned(Size(200, 100), Size(100, 100), Vec2::ZERO);
    Node* child = Node::create();
    child->setContentSize(Size(10, 10));
    owner->addChild(child);
    // A child without a component, which the pass has to get past without trouble.
    Node* plain = Node::create();
    owner->addChild(plain);
    LayoutComponent* childComponent = LayoutComponent::bindLayoutComponent(child);
    childComponent->setHorizontalEdge(HEdge::RIGHT);
    c->setPercentWidthEnabled(true);
    c->setPercentWidth(0.5f);
    // Starts the owner from a known size, so that the 200 below comes from the refresh.
    owner->setContentSize(Size(100, 100));

    parent->setContentSize(Size(400, 100));
    // The owner becomes 0.5 * 400 = 200 wide, and the same call then places the child at 200 - 10
    // = 190.
    c->refreshLayout();
    EXPECT_EQ(owner->getContentSize().width, 200.0f);
    EXPECT_EQ(child->getPositionX(), 190.0f);

    ui::Helper::changeLayoutSystemActiveState(false);
    parent->setContentSize(Size(100, 100));
    // The switch stops the descent, not the component itself: the owner still becomes 0.5 * 100 =
    // 50 wide.
    c->refreshLayout();
    EXPECT_EQ(owner->getContentSize().width, 50.0f);
    // The children are frozen while the pass is off.
    EXPECT_EQ(child->getPositionX(), 190.0f);
    ui::Helper::doLayout(owner);
    EXPECT_EQ(child->getPositionX(), 190.0f);
    ui::Helper::changeLayoutSystemActiveState(true);
    // Switching the pass on moves nothing by itself. This call catches up with the new width: 50 -
    // 10 = 40.
    ui::Helper::doLayout(owner);
    EXPECT_EQ(child->getPositionX(), 40.0f);
    // A null root has to be accepted. There is nothing to compare, and returning is the whole
    // check.
    ui::Helper::doLayout(nullptr);
}

// Stands in for the page view: it lays itself out and has pages.
class PagedWidget : public ui::Widget, public ui::PagedLayoutProtocol {
public:
    static PagedWidget* create() { return createAutoreleased<PagedWidget>(); }
    // Counts the calls instead of arranging anything, so the test can tell one layout from two.
    void forceDoLayout() override { ++layouts; }
    const Vector<ui::Widget*>& getLayoutPages() const override { return pages; }

    int layouts = 0;
    Vector<ui::Widget*> pages;
};

TEST_F(LayoutComponentTest, APagedOwnerLaysItselfOutAndThenEachPage) {
    Node* root = Node::create();
    root->setContentSize(Size(100, 100));
    PagedWidget* paged = PagedWidget::create();
    root->addChild(paged);
    ui::Widget* page = ui::Widget::create();
    page->setContentSize(Size(100, 100));
    // The list and the child relation are separate: getLayoutPages answers this list, while
    // addChild puts the page into the tree.
    paged->pages.pushBack(page);
    paged->addChild(page);
    Node* onPage = Node::create();
    onPage->setContentSize(Size(10, 10));
    page->addChild(onPage);
    LayoutComponent::bindLayoutComponent(onPage)->setHorizontalEdge(HEdge::RIGHT);

    // One refresh has to lay out the paged widget once and then reach the node on its page, which
    // lands at 100 - 10 = 90.
    LayoutComponent::bindLayoutComponent(paged)->refreshLayout();
    EXPECT_EQ(paged->layouts, 1);
    EXPECT_EQ(onPage->getPositionX(), 90.0f);
}

TEST_F(LayoutComponentTest, NonFiniteSizesAndPercentsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LayoutComponent* c = owned(Size(200, 100), Size(50, 20), Vec2::ZERO);
    c->setPercentWidthEnabled(true);
    c->setPositionPercentXEnabled(true);
    // Capturing starts after the flags are set, so the count covers the seven setters below, one
    // message for each.
    test::LogCapture log;
    c->setPercentWidth(nan);
    c->setPercentHeight(nan);
    c->setPositionPercentX(nan);
    c->setPositionPercentY(nan);
    // One NaN refuses the whole size: the valid height of 1 is not taken either, and 20 is still
    // there after the refresh.
    c->setSize(Size(nan, 1));
    c->setSizeWidth(nan);
    c->setSizeHeight(-nan);
    EXPECT_EQ(log.count(), 7u);
    EXPECT_TRUE(log.contains("LayoutComponent::setPercentWidth"));
    // Both percents are still 0 because the NaN values were not stored, so the enabled width
    // becomes 0 * 200 = 0 and x becomes 0.
    c->refreshLayout();
    EXPECT_TRUE(owner->getContentSize().equals(Size(0, 20)));
    EXPECT_EQ(owner->getPosition(), Vec2::ZERO);
    // Negative percents are kept.
    c->setPercentWidth(-0.5f);
    // -0.5 * 200 = -100: being finite is what is asked of a percent, not being positive, and the
    // width is not held at 0 here.
    EXPECT_EQ(owner->getContentSize().width, -100.0f);
}

}  // namespace
}  // namespace lark
