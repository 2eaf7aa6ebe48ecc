// How the scroll view's content moves: a fling keeps 0.7 of its release
// velocity as distance and decelerates over the fourth root of speed / 5
// seconds with quintic easing; only the last five drag steps and the
// director's clock make the velocity; without bounce the content stays
// flush with the edges, with bounce it drags at half speed beyond them,
// brakes there and springs back in 1 s; an auto-scroll of no time ends on
// the next step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/ScrollTestSupport.h"

namespace lark {
namespace {

using test::OpenScrollView;
using ui::ScrollView;
using Lines = std::vector<std::string>;

double quinticEaseOut(double t) {
    return std::pow(t - 1.0, 5.0) + 1.0;
}

class ScrollViewMotionTest : public test::ScrollTest {
protected:
    // A 300 x 300 view over 300 x 3000 of content, shown at its top.
    OpenScrollView* longView() {
        return placed(OpenScrollView::create(), Size(300.0f, 300.0f), Size(300.0f, 3000.0f));
    }
};

TEST_F(ScrollViewMotionTest, AFlingOfAThousandPointsASecondTravelsSevenHundredWithQuinticEasing) {
    OpenScrollView* view = longView();
    // Five moves of 50 points, 50 ms apart: 1000 points per second.
    drag(150.0f, 20.0f, 0.0f, 250.0f, 5, 50);
    ended(150.0f, 270.0f);
    // Drag steps are measured through the camera's unprojection, which
    // rounds by a few thousandths: velocities and distances are near.
    const float start = view->getInnerContainerPosition().y;
    EXPECT_NEAR(start, -2700.0f + 250.0f, 1.0f);
    ASSERT_TRUE(view->isAutoScrolling());
    const double total = std::sqrt(std::sqrt(200.0));
    // Frame: the way travelled (points).
    const std::pair<int, double> table[] = {
        {1, 15.375}, {10, 141.964}, {60, 550.779}, {120, 684.256}, {180, 699.763},
    };
    int frame = 0;
    for (const auto& [checkpoint, travelled] : table) {
        steps(checkpoint - frame);
        frame = checkpoint;
        EXPECT_NEAR(view->getInnerContainerPosition().y - start, travelled, travelled * 0.005 + 0.01)
            << "frame " << frame;
        // The table is the quintic ease-out of time over the fourth root
        // of 200 seconds.
        EXPECT_NEAR(travelled, 700.0 * quinticEaseOut(std::min(frame / 60.0 / total, 1.0)), 1e-3);
    }
    // It ends within the fourth root of 200 seconds, 700 points on.
    steps(static_cast<int>(std::ceil(total * 60.0)) - frame);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(view->getInnerContainerPosition().y - start, 700.0f, 3.5f);
    EXPECT_EQ(events.back(), "ended");
}

TEST_F(ScrollViewMotionTest, OnlyTheLastFiveStepsAndTheDirectorsClockMakeTheVelocity) {
    OpenScrollView* view = longView();
    began(150.0f, 20.0f);
    // A first step of 100 points that took a second, then five quick ones.
    advanceClock(1000);
    moved(150.0f, 120.0f);
    for (int i = 1; i <= 5; ++i) {
        advanceClock(10);
        moved(150.0f, 120.0f + 10.0f * static_cast<float>(i));
    }
    EXPECT_EQ(view->displacements().size(), 5u);
    ended(150.0f, 170.0f);
    // The release step (no time, no way) pushed out the oldest: four steps
    // of 10 points in 40 ms, 1000 points per second.
    const float start = view->getInnerContainerPosition().y;
    steps(400);
    EXPECT_NEAR(view->getInnerContainerPosition().y - start, 700.0f, 3.5f);

    // A drag during which the clock stands still has no velocity at all.
    const float before = view->getInnerContainerPosition().y;
    drag(150.0f, 20.0f, 0.0f, 50.0f, 5, 0);
    ended(150.0f, 70.0f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(view->getInnerContainerPosition().y, before + 50.0f, 0.5f);
}

TEST_F(ScrollViewMotionTest, WithoutBounceADragStopsFlushAtTheEdgeAfterScrolling) {
    OpenScrollView* view = longView();
    view->jumpToPercentVertical(0.0f);
    // 20 points below the top, then dragged 50 points down.
    view->setInnerContainerPosition(Vec2(0.0f, -2680.0f));
    events.clear();
    began(150.0f, 200.0f);
    advanceClock(16);
    moved(150.0f, 150.0f);
    EXPECT_EQ(view->getInnerContainerPosition().y, -2700.0f);
    EXPECT_EQ(events, (Lines{"scrolling", "top reached"}));
}

TEST_F(ScrollViewMotionTest, WithBounceADragBeyondAnEdgeGoesAtHalfSpeedAndReturnsInOneSecond) {
    OpenScrollView* view = longView();
    view->setBounceEnabled(true);
    began(150.0f, 200.0f);
    advanceClock(16);
    moved(150.0f, 180.0f);  // beyond the top: the first step is whole
    advanceClock(16);
    moved(150.0f, 160.0f);  // the second, already outside, goes at half
    const float outside = view->getInnerContainerPosition().y;
    EXPECT_NEAR(outside, -2700.0f - 20.0f - 10.0f, 0.2f);
    events.clear();
    advanceClock(600);  // a pause: no inertia
    ended(150.0f, 160.0f);
    ASSERT_TRUE(view->isAutoScrolling());
    steps(30);
    const double halfWay = outside + (-2700.0 - outside) * quinticEaseOut(0.5);
    EXPECT_NEAR(view->getInnerContainerPosition().y, halfWay, 1e-2);
    steps(30);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -2700.0f);
    EXPECT_FALSE(view->isAutoScrolling());
    // Outside on every move but the last.
    EXPECT_EQ(events.front(), "top bounced");
    EXPECT_EQ(events.back(), "ended");
}

TEST_F(ScrollViewMotionTest, AnInertialScrollPastAnEdgeBrakesAndComesBack) {
    OpenScrollView* view = longView();
    view->setBounceEnabled(true);
    view->jumpToBottom();
    // 10 points short of the bottom edge, flung 700 points further.
    view->setInnerContainerPosition(Vec2(0.0f, -10.0f));
    view->startDeceleratingScroll(Vec2(0.0f, 700.0f), Vec2(0.0f, 1000.0f));
    float farthest = -10.0f;
    int frames = 0;
    while (view->isAutoScrolling() && frames < 1000) {
        step();
        ++frames;
        farthest = std::max(farthest, view->getInnerContainerPosition().y);
    }
    // Braking: after the first frame's way (15 points, 5 beyond the
    // edge), 5 % of the remaining way at twenty times the pace.
    EXPECT_LT(farthest, 5.5f + 0.05f * 700.0f);
    EXPECT_LT(frames, 3 * 60);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 0.0f);
}

TEST_F(ScrollViewMotionTest, AnAutoScrollFurtherBeyondTheEdgeItLiesBeyondBrakesFromWhereItIs) {
    OpenScrollView* view = longView();
    view->setBounceEnabled(true);
    view->setInnerContainerPosition(Vec2(0.0f, -2750.0f));  // 50 beyond the top
    view->beginAutoScroll(Vec2(0.0f, -100.0f), 1.0f, false);
    step(0.01f);
    // Twenty times the pace (0.2 of the way), 5 % of it: 1 point on, not a
    // leap towards the origin.
    EXPECT_NEAR(view->getInnerContainerPosition().y, -2750.0f - 1.0f, 1e-3f);
}

TEST_F(ScrollViewMotionTest, AnAutoScrollOfNoTimeEndsOnTheNextStep) {
    for (float time : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(time);
        OpenScrollView* view = longView();
        events.clear();
        view->scrollToBottom(time, true);
        step(0.0f);
        EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 0.0f);
        EXPECT_FALSE(view->isAutoScrolling());
        EXPECT_EQ(events, (Lines{"ended"}));
        view->removeFromParent();
    }
}

TEST_F(ScrollViewMotionTest, WithoutBounceAnAutoScrollPastAnEdgeStopsThereAndEnds) {
    OpenScrollView* view = longView();
    view->beginAutoScroll(Vec2(0.0f, 5000.0f), 1.0f, false);
    step();
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -2700.0f + 5000.0f / 60.0f);
    steps(59);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 0.0f);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewMotionTest, AListenerMayDropTheViewWhenItsScrollEnds) {
    const std::size_t before = scene->getChildrenCount();
    OpenScrollView* view = longView();
    // The scene holds the only reference.
    PoolManager::getInstance()->getCurrentPool()->clear();
    view->addEventListener([](Ref* sender, ScrollView::EventType type) {
        if (type == ScrollView::EventType::AUTO_SCROLL_ENDED) {
            static_cast<Node*>(sender)->removeFromParent();
        }
    });
    view->scrollToBottom(0.0f, true);
    step();
    EXPECT_EQ(scene->getChildrenCount(), before);
}

}  // namespace
}  // namespace lark
