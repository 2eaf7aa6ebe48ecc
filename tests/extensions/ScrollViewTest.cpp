// The older scroll view driven through the dispatcher: its limits, the drag
// threshold, resistance past the limits, inertia and the bounce back,
// zooming and pinching, and what it does with a container that went or a
// finger let go while hidden.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/EventListenerTouch.h"
#include "lark/extensions/ScrollView.h"
#include "lark/scene/Layer.h"
#include "tests/extensions/ExtensionTouchTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using extension::ScrollView;

class CountingScrollDelegate : public extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView* /*view*/) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView* /*view*/) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

class ScrollViewTest : public test::ExtensionTouchTest {
protected:
    void SetUp() override {
        test::ExtensionTouchTest::SetUp();
        // Below the view: hears what the view does not claim.
        auto* below = EventListenerTouchOneByOne::create();
        below->onTouchBegan = [this](Touch*, Event*) {
            ++reachedBelow;
            return false;
        };
        dispatcher->addEventListenerWithFixedPriority(below, 1);

        view = ScrollView::create(Size(400.0f, 300.0f));
        view->setPosition(Vec2(100.0f, 100.0f));
        view->setContentSize(Size(400.0f, 1000.0f));
        view->setDirection(ScrollView::Direction::VERTICAL);
        view->setDelegate(&delegate);
        scene->addChild(view);
    }

    float offsetY() const { return view->getContentOffset().y; }

    // A finger down at (300, 250), then up by each step in turn.
    void dragUp(std::initializer_list<float> steps) {
        float y = 250.0f;
        began(300.0f, y);
        for (float stepBy : steps) {
            y += stepBy;
            moved(300.0f, y);
        }
        lastY = y;
    }

    ScrollView* view = nullptr;
    CountingScrollDelegate delegate;
    int reachedBelow = 0;
    float lastY = 0.0f;
};

TEST_F(ScrollViewTest, OffsetLimitsAndBounceInsetsFollowTheContent) {
    EXPECT_EQ(view->minContainerOffset(), Vec2(0.0f, -700.0f));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0.0f, 0.0f));
    // Bouncing views take any offset; others are held within the limits.
    view->setContentOffset(Vec2(0.0f, -760.0f));
    EXPECT_EQ(view->getContentOffset(), Vec2(0.0f, -760.0f));
    view->setBounceable(false);
    view->setContentOffset(Vec2(30.0f, -900.0f));
    EXPECT_EQ(view->getContentOffset(), Vec2(0.0f, -700.0f));
    view->setContentOffset(Vec2(-30.0f, 100.0f));
    EXPECT_EQ(view->getContentOffset(), Vec2(0.0f, 0.0f));
}

TEST_F(ScrollViewTest, BounceInsetsAreAFifthOfTheViewBeyondTheLimits) {
    // Seen through the inertia, which stops at the insets: a fling from
    // just inside the top stops once it reaches 60 above it.
    view->setContentOffset(Vec2(0.0f, -20.0f));
    dragUp({7.5f, 20.0f});
    EXPECT_FLOAT_EQ(offsetY(), 0.0f);
    ended(300.0f, lastY);
    startTimers();
    const float expected[] = {20.0f, 39.0f, 57.05f, 74.1975f};
    for (float y : expected) {
        step();
        EXPECT_NEAR(offsetY(), y, 1e-3f);
    }
    // Stopped at the inset (60), it bounces back within 0.15 s.
    steps(12);
    EXPECT_NEAR(offsetY(), 0.0f, 1e-3f);
}

TEST_F(ScrollViewTest, AFingerMovesTheContentOnlyPastSevenHundredthsOfAnInch) {
    view->setContentOffset(Vec2(0.0f, -350.0f));
    began(300.0f, 250.0f);
    moved(300.0f, 255.0f);   // 0.0307 inch
    moved(300.0f, 257.13f);  // 0.04374 inch
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_FLOAT_EQ(offsetY(), -350.0f);
    // The drag starts, without a jump by the distance it took.
    moved(300.0f, 257.14f);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_FLOAT_EQ(offsetY(), -350.0f);
    moved(300.0f, 267.14f);
    EXPECT_NEAR(offsetY(), -340.0f, 1e-3f);
    // Downwards counts the same: the distance has no sign.
    ended(300.0f, 267.14f);
    began(300.0f, 250.0f);
    moved(300.0f, 240.0f);
    moved(300.0f, 230.0f);
    EXPECT_NEAR(offsetY(), -350.0f, 1e-3f);
    ended(300.0f, 230.0f);
    EXPECT_EQ(reachedBelow, 0);
}

TEST_F(ScrollViewTest, PastItsLimitsTheContentFollowsAtAThirdOfTheFinger) {
    view->setContentOffset(Vec2(0.0f, -5.0f));
    // The step that carries it out of the limits is applied in full.
    dragUp({8.0f, 10.0f});
    EXPECT_NEAR(offsetY(), 5.0f, 1e-4f);
    moved(300.0f, lastY + 10.0f);
    EXPECT_NEAR(offsetY(), 8.5f, 1e-4f);
    moved(300.0f, lastY + 20.0f);
    EXPECT_NEAR(offsetY(), 12.0f, 1e-4f);
}

TEST_F(ScrollViewTest, AFlingSlowsByFivePercentAFrameAndStopsUnderAPoint) {
    view->setContentOffset(Vec2(0.0f, -650.0f));
    dragUp({8.0f, 20.0f});
    ASSERT_NEAR(offsetY(), -630.0f, 1e-3f);
    ended(300.0f, lastY);
    startTimers();
    struct Frame {
        int frame;
        float y;
    };
    // y after k frames: -630 + 400 (1 - 0.95^k); the step of frame k is
    // 20 x 0.95^(k-1), and the inertia ends once 20 x 0.95^k <= 1.
    const Frame frames[] = {{1, -610.0f}, {2, -591.0f}, {3, -572.95f}, {10, -469.4948f}, {58, -250.4187f}};
    int done = 0;
    for (const Frame& f : frames) {
        steps(f.frame - done);
        done = f.frame;
        EXPECT_NEAR(offsetY(), f.y, 0.02f) << "frame " << f.frame;
    }
    step();
    const float stopped = offsetY();
    EXPECT_NEAR(stopped, -630.0f + 400.0f * (1.0f - std::pow(0.95f, 59.0f)), 0.02f);
    steps(10);
    EXPECT_FLOAT_EQ(offsetY(), stopped);
}

TEST_F(ScrollViewTest, ANewDragStopsTheInertia) {
    view->setContentOffset(Vec2(0.0f, -650.0f));
    dragUp({8.0f, 20.0f});
    ended(300.0f, lastY);
    steps(2);
    began(300.0f, 250.0f);
    const float held = offsetY();
    steps(5);
    EXPECT_FLOAT_EQ(offsetY(), held);
    ended(300.0f, 250.0f);
}

TEST_F(ScrollViewTest, AnAnimatedOffsetTellsTheDelegateEveryFrame) {
    delegate.scrolls = 0;
    view->setContentOffset(Vec2(0.0f, -100.0f), true);
    steps(12);
    EXPECT_NEAR(offsetY(), -100.0f, 1e-3f);
    EXPECT_GE(delegate.scrolls, 9);
    const int afterEnd = delegate.scrolls;
    steps(3);
    EXPECT_EQ(delegate.scrolls, afterEnd);
}

// A container that keeps hold of the actions it is given, so that a test
// can see who else still holds them.
class ActionKeepingContainer : public Layer {
public:
    static ActionKeepingContainer* create() { return createAutoreleased<ActionKeepingContainer>(); }
    Action* runAction(Action* action) override {
        Action* running = Layer::runAction(action);
        if (running != nullptr) {
            running->retain();
            kept.push_back(running);
        }
        return running;
    }
    ~ActionKeepingContainer() override {
        for (Action* action : kept) {
            action->release();
        }
    }
    std::vector<Action*> kept;
};

// Removed with cleanup, the view's node steps stop the animation; removed
// without, only its destructor can. Either way the view leaves no running
// action behind and lets go of the one it stored, and nothing hears from it
// again.
TEST_F(ScrollViewTest, AScrollViewDestroyedMidAnimationLeavesNothingBehind) {
    for (const bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "removed with cleanup" : "removed without cleanup");
        auto* container = ActionKeepingContainer::create();
        container->retain();
        ScrollView* animated = ScrollView::create(Size(400.0f, 300.0f), container);
        ASSERT_NE(animated, nullptr);
        animated->setContentSize(Size(400.0f, 1000.0f));
        CountingScrollDelegate heard;
        animated->setDelegate(&heard);
        scene->addChild(animated);
        animated->setContentOffset(Vec2(0.0f, -100.0f), true);
        step();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ASSERT_EQ(container->kept.size(), 1u);
        Action* stored = container->kept.front();
        ASSERT_EQ(container->getNumberOfRunningActions(), 1);
        // The container's, the action manager's and the view's.
        ASSERT_EQ(stored->getReferenceCount(), 3u);
        const int heardBefore = heard.scrolls;

        animated->removeFromParentAndCleanup(cleanup);
        PoolManager::getInstance()->getCurrentPool()->clear();
        steps(12);

        EXPECT_EQ(container->getNumberOfRunningActions(), 0);
        EXPECT_EQ(stored->getReferenceCount(), 1u) << "someone else still holds the animation";
        EXPECT_EQ(container->getReferenceCount(), 1u) << "someone else still holds the container";
        EXPECT_EQ(container->getParent(), nullptr);
        EXPECT_EQ(heard.scrolls, heardBefore);
        // Stopped where the view went, a frame into the 0.15 s scroll.
        EXPECT_GT(container->getPosition().y, -50.0f);
        container->release();
    }
}

TEST_F(ScrollViewTest, ZoomIsClampedAndKeepsTheMiddleOfTheViewInPlace) {
    view->setZoomScale(2.0f);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.0f);

    view->setMinScale(0.5f);
    view->setMaxScale(2.0f);
    view->setContentOffset(Vec2(0.0f, -350.0f));
    const Vec2 middle = view->convertToWorldSpace(Vec2(200.0f, 150.0f));
    const Vec2 before = view->getContainer()->convertToNodeSpace(middle);
    delegate.zooms = 0;
    view->setZoomScale(3.0f);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2.0f);
    EXPECT_EQ(delegate.zooms, 1);
    const Vec2 after = view->getContainer()->convertToNodeSpace(middle);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);

    view->setZoomScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2.0f);
}

TEST_F(ScrollViewTest, TwoFingersZoomByTheirDistance) {
    view->setMaxScale(3.0f);
    began(250.0f, 200.0f, 0);
    began(350.0f, 200.0f, 1);
    EXPECT_FALSE(view->isDragging());
    moved(450.0f, 200.0f, 1);
    EXPECT_NEAR(view->getZoomScale(), 2.0f, 1e-4f);
    ended(450.0f, 200.0f, 1);
    ended(250.0f, 200.0f, 0);
}

TEST_F(ScrollViewTest, APinchFromOnePointDoesNotZoom) {
    view->setMaxScale(3.0f);
    began(250.0f, 200.0f, 0);
    began(250.0f, 200.0f, 1);
    moved(350.0f, 200.0f, 1);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.0f);
    EXPECT_TRUE(std::isfinite(view->getContentOffset().y));
    ended(350.0f, 200.0f, 1);
    ended(250.0f, 200.0f, 0);
}

TEST_F(ScrollViewTest, AThirdFingerIsClaimedButNeitherScrollsNorZooms) {
    view->setMaxScale(3.0f);
    view->setContentOffset(Vec2(0.0f, -350.0f));
    began(250.0f, 200.0f, 0);
    began(350.0f, 200.0f, 1);
    began(300.0f, 300.0f, 2);
    EXPECT_EQ(reachedBelow, 0);
    moved(300.0f, 350.0f, 2);
    moved(450.0f, 200.0f, 1);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.0f);
    EXPECT_FLOAT_EQ(offsetY(), -350.0f);
    // A fourth is refused and reaches the listener below.
    began(320.0f, 320.0f, 3);
    EXPECT_EQ(reachedBelow, 1);
    for (int id = 0; id < 3; ++id) {
        ended(300.0f, 300.0f, id);
    }
}

TEST_F(ScrollViewTest, TouchesOutsideTheViewOrUnderAHiddenParentGoElsewhere) {
    began(50.0f, 50.0f);
    EXPECT_EQ(reachedBelow, 1);
    ended(50.0f, 50.0f);

    auto* parent = Node::create();
    ScrollView* inner = ScrollView::create(Size(400.0f, 300.0f));
    inner->setPosition(Vec2(100.0f, 100.0f));
    parent->addChild(inner);
    scene->addChild(parent);
    view->setVisible(false);
    parent->setVisible(false);
    began(300.0f, 250.0f);
    EXPECT_EQ(reachedBelow, 2);
    ended(300.0f, 250.0f);
}

TEST_F(ScrollViewTest, AFingerLetGoWhileHiddenStillLeavesTheView) {
    view->setContentOffset(Vec2(0.0f, -350.0f));
    for (int round = 0; round < 4; ++round) {
        began(300.0f, 250.0f);
        view->setVisible(false);
        ended(300.0f, 250.0f);
        view->setVisible(true);
    }
    EXPECT_FALSE(view->isDragging());
    // A fresh drag still scrolls.
    dragUp({8.0f, 10.0f});
    EXPECT_NEAR(offsetY(), -340.0f, 1e-3f);
    ended(300.0f, lastY);
}

TEST_F(ScrollViewTest, ChildrenGoIntoTheContainer) {
    Node* child = Node::create();
    view->addChild(child, 3, 42);
    EXPECT_EQ(child->getParent(), view->getContainer());
    Node* named = Node::create();
    view->addChild(named, 1, std::string("named"));
    EXPECT_EQ(view->getContainer()->getChildByName("named"), named);
    view->removeChild(child, true);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(view->getContainer()->getChildrenCount(), 1u);
}

TEST_F(ScrollViewTest, WithoutAContainerNothingScrollsSizesOrZooms) {
    view->removeAllChildren();
    EXPECT_EQ(view->getContainer(), nullptr);
    view->setContentOffset(Vec2(0.0f, -100.0f));
    view->setContentOffset(Vec2(0.0f, -100.0f), true);
    view->setContentSize(Size(10.0f, 10.0f));
    view->setZoomScale(2.0f);
    EXPECT_EQ(view->getContentOffset(), Vec2::ZERO);
    began(300.0f, 250.0f);
    EXPECT_EQ(reachedBelow, 1);
    ended(300.0f, 250.0f);
    steps(3);

    // A new container brings it back.
    Layer* container = Layer::create();
    view->setContainer(container);
    view->setContentSize(Size(400.0f, 1000.0f));
    EXPECT_EQ(view->getContainer(), container);
    EXPECT_EQ(view->minContainerOffset(), Vec2(0.0f, -700.0f));
    // Giving the same container again keeps it.
    view->setContainer(container);
    EXPECT_EQ(view->getContainer(), container);
    EXPECT_EQ(container->getParent(), view);
}

TEST_F(ScrollViewTest, NotFiniteOffsetsAreRefused) {
    test::LogCapture logs;
    view->setContentOffset(Vec2(0.0f, -100.0f));
    view->setContentOffset(Vec2(std::numeric_limits<float>::quiet_NaN(), 0.0f));
    view->setContentOffset(Vec2(0.0f, std::numeric_limits<float>::infinity()), true);
    EXPECT_EQ(view->getContentOffset(), Vec2(0.0f, -100.0f));
    EXPECT_TRUE(logs.contains("not finite"));
}

TEST_F(ScrollViewTest, TurningTouchesOffEndsTheDrag) {
    view->setContentOffset(Vec2(0.0f, -350.0f));
    dragUp({8.0f});
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isTouchEnabled());
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->isTouchMoved());
    view->setTouchEnabled(true);
    EXPECT_TRUE(view->isTouchEnabled());
}

TEST_F(ScrollViewTest, VisibleNodesAreThoseInTheWindow) {
    view->setContentOffset(Vec2(0.0f, -350.0f));
    auto place = [this](float y) {
        Node* node = Node::create();
        node->setContentSize(Size(50.0f, 50.0f));
        node->setPosition(Vec2(10.0f, y));
        view->addChild(node);
        return node;
    };
    EXPECT_TRUE(view->isNodeVisible(place(400.0f)));
    EXPECT_TRUE(view->isNodeVisible(place(650.0f)));  // touches the top edge
    EXPECT_FALSE(view->isNodeVisible(place(700.0f)));
    EXPECT_FALSE(view->isNodeVisible(place(250.0f)));
}

}  // namespace
}  // namespace lark
