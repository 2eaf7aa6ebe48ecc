// The scroll view: a touched child keeps its click until the finger has
// travelled 7/160 inch and is then cancelled while the content scrolls;
// without a direction nothing is taken over; the content is never smaller
// than the view; the scroll and jump operations send the content where
// they say.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/base/ObjectFactory.h"
#include "lark/platform/ios/Device.h"
#include "lark/ui/WidgetTypes.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/ScrollTestSupport.h"

namespace lark {
namespace {

using test::NotingWidget;
using test::OpenScrollView;
using ui::ScrollView;
using Lines = std::vector<std::string>;

class ScrollViewTest : public test::ScrollTest {
protected:
    // A 300 x 300 view over 300 x 1000 of content with a 100 x 100 child
    // at (50, 850) of the content, which shows at (50, 150) of the view.
    OpenScrollView* viewWithChild() {
        OpenScrollView* view = placed(OpenScrollView::create(), Size(300.0f, 300.0f), Size(300.0f, 1000.0f));
        child = touchable("child", view, 50.0f, 850.0f);
        noteCallbacks(child);
        return view;
    }

    NotingWidget* child = nullptr;
};

TEST_F(ScrollViewTest, AChildKeepsItsClickWithinSevenHundredSixtiethsOfAnInch) {
    // 7/160 inch in points at the device's resolution and a view scale of
    // 1 (7.13 points at 163 dots per inch).
    const float limit = 7.0f / 160.0f * static_cast<float>(Device::getDPI());
    struct Case {
        float travel;
        Lines calls;
        bool scrolls;
    };
    const Case cases[] = {
        {limit - 0.05f, {"child touch 0", "child touch 1", "child touch 2", "child click"}, false},
        {limit + 0.05f, {"child touch 0", "child touch 1", "child touch 3"}, true},
        {40.0f, {"child touch 0", "child touch 1", "child touch 3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.travel);
        calls.clear();
        OpenScrollView* view = viewWithChild();
        const float startY = view->getInnerContainerPosition().y;
        began(100.0f, 200.0f);
        advanceClock(100);
        moved(100.0f, 200.0f + c.travel);
        ended(100.0f, 200.0f + c.travel);
        EXPECT_EQ(calls, c.calls);
        // Drag steps are measured through the camera: a little rounding.
        EXPECT_NEAR(view->getInnerContainerPosition().y - startY, c.scrolls ? c.travel : 0.0f,
                    c.travel * 0.005f);
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, WithoutADirectionATouchedChildIsNeverTakenOver) {
    OpenScrollView* view = viewWithChild();
    view->setDirection(ScrollView::Direction::NONE);
    const Vec2 start = view->getInnerContainerPosition();
    began(100.0f, 200.0f);
    advanceClock(100);
    moved(100.0f, 200.0f + 40.0f);
    moved(100.0f, 200.0f);
    ended(100.0f, 200.0f);
    EXPECT_EQ(calls,
              (Lines{"child touch 0", "child touch 1", "child touch 1", "child touch 2", "child click"}));
    EXPECT_EQ(view->getInnerContainerPosition(), start);
}

TEST_F(ScrollViewTest, TheContentIsNeverSmallerThanTheViewAndStartsAtItsTopLeft) {
    OpenScrollView* view = placed(OpenScrollView::create(), Size(300.0f, 200.0f), Size(10.0f, 10.0f));
    EXPECT_TRUE(view->getInnerContainerSize().equals(Size(300.0f, 200.0f)));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0.0f, 0.0f));
    view->setInnerContainerSize(Size(500.0f, 800.0f));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0.0f, -600.0f));
    // A new size of the view puts the content's top at its top again.
    view->setContentSize(Size(300.0f, 300.0f));
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopBoundary(), 300.0f);
}

TEST_F(ScrollViewTest, ScrollAndJumpOperationsSendTheContentWhereTheySay) {
    struct Case {
        const char* name;
        ScrollView::Direction direction;
        void (*jump)(ScrollView*);
        Vec2 destination;
    };
    // View 300 x 200, content 500 x 800 starting at (0, -600) (top left).
    const Case cases[] = {
        {"bottom", ScrollView::Direction::BOTH, [](ScrollView* v) { v->jumpToBottom(); }, Vec2(0.0f, 0.0f)},
        {"right", ScrollView::Direction::BOTH, [](ScrollView* v) { v->jumpToRight(); },
         Vec2(-200.0f, -600.0f)},
        {"bottom right", ScrollView::Direction::BOTH, [](ScrollView* v) { v->jumpToBottomRight(); },
         Vec2(-200.0f, 0.0f)},
        {"bottom left on a vertical view does nothing", ScrollView::Direction::VERTICAL,
         [](ScrollView* v) { v->jumpToBottomLeft(); }, Vec2(0.0f, -600.0f)},
        {"50 % vertically", ScrollView::Direction::BOTH,
         [](ScrollView* v) { v->jumpToPercentVertical(50.0f); }, Vec2(0.0f, -300.0f)},
        {"100 % horizontally", ScrollView::Direction::BOTH,
         [](ScrollView* v) { v->jumpToPercentHorizontal(100.0f); }, Vec2(-200.0f, -600.0f)},
        {"(25, 100) % both ways", ScrollView::Direction::BOTH,
         [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(25.0f, 100.0f)); }, Vec2(-50.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenScrollView* view = placed(OpenScrollView::create(), Size(300.0f, 200.0f), Size(500.0f, 800.0f));
        view->setDirection(c.direction);
        c.jump(view);
        EXPECT_EQ(view->getInnerContainerPosition(), c.destination);
        view->removeFromParent();
    }
    // The scroll forms glide there: 0 % vertically is the top.
    OpenScrollView* view = placed(OpenScrollView::create(), Size(300.0f, 200.0f), Size(500.0f, 800.0f));
    view->jumpToBottom();
    view->scrollToPercentVertical(0.0f, 0.5f, false);
    steps(30);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -600.0f, 1e-2f);
}

TEST_F(ScrollViewTest, ChildrenLiveInTheInnerContainerAndTheFactoryMakesTheView) {
    ui::registerWidgetTypes();
    auto* view = dynamic_cast<ScrollView*>(ObjectFactory::getInstance()->createObject("ScrollView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDescription(), "ScrollView");
    Node* plain = Node::create();
    view->addChild(plain, 3, 42);
    EXPECT_EQ(plain->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildByTag(42), plain);
    EXPECT_EQ(view->getChildrenCount(), 1u);
    view->removeAllChildren();
    EXPECT_EQ(view->getInnerContainer()->getChildrenCount(), 0u);
    // A clone keeps the content's layout type and the view's settings.
    view->setLayoutType(ui::Layout::Type::VERTICAL);
    view->setDirection(ScrollView::Direction::BOTH);
    view->setBounceEnabled(true);
    view->addChild(ui::Widget::create());
    auto* copy = dynamic_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), ui::Layout::Type::VERTICAL);
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_EQ(copy->getChildrenCount(), 1u);
}

TEST_F(ScrollViewTest, NonFinitePositionsAreRefused) {
    test::LogCapture log;
    OpenScrollView* view = placed(OpenScrollView::create(), Size(300.0f, 200.0f), Size(500.0f, 800.0f));
    view->setInnerContainerPosition(Vec2(NAN, 0.0f));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0.0f, -600.0f));
    EXPECT_TRUE(log.contains("is not a position"));
}

TEST_F(ScrollViewTest, WithBounceEveryEdgeOutsideReportsItsBounce) {
    OpenScrollView* view = placed(OpenScrollView::create(), Size(300.0f, 200.0f), Size(500.0f, 800.0f));
    view->setBounceEnabled(true);
    view->setDirection(ScrollView::Direction::BOTH);
    view->setInnerContainerPosition(Vec2(20.0f, -650.0f));
    // Gaps at the left (x > 0) and the top (content top below the view's).
    EXPECT_EQ(events, (Lines{"top bounced", "left bounced"}));
}

}  // namespace
}  // namespace lark
