// A touch: its locations in the view and in the scene, and its forces.
#include <gtest/gtest.h>

#include "lark/base/Touch.h"
#include "lark/scene/Director.h"

namespace lark {
namespace {

// A touch has to be readable before its first update, so each getter is checked for a defined
// zero.
TEST(TouchTest, FreshTouchIsAllZero) {
    Touch touch;
    EXPECT_EQ(touch.getID(), 0);
    EXPECT_EQ(touch.getLocationInView(), Vec2(0, 0));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(0, 0));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(0, 0));
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);
    EXPECT_EQ(touch.getMaxForce(), 0.0f);
}

TEST(TouchTest, FirstUpdateMakesAllThreePointsEqual) {
    Touch touch;
    // The first update has no earlier point to shift, so it fills the start and previous locations
    // too. Otherwise getDelta() would report a jump from (0, 0) to (10, 20).
    touch.setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_EQ(touch.getLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getDelta(), Vec2(0, 0));
}

TEST(TouchTest, LaterUpdatesKeepTheStartAndShiftThePrevious) {
    Touch touch;
    touch.setTouchInfo(1, 10.0f, 20.0f);
    touch.setTouchInfo(1, 15.0f, 28.0f);
    EXPECT_EQ(touch.getLocationInView(), Vec2(15, 28));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    // A third update tells the start from the previous point, which were both (10, 20) after the
    // second one.
    touch.setTouchInfo(1, 1.0f, 2.0f);
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(15, 28));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));

    Director* director = Director::getInstance();
    // Delta is the difference of two converted points, not a converted difference, which matters
    // when the conversion includes an offset such as a flipped y axis. The expected values come
    // from the same Director, so no view size is assumed.
    const Vec2 expectedDelta = director->convertToGL(Vec2(1, 2)) - director->convertToGL(Vec2(15, 28));
    EXPECT_EQ(touch.getDelta(), expectedDelta);
    EXPECT_EQ(touch.getLocation(), director->convertToGL(Vec2(1, 2)));
    EXPECT_EQ(touch.getPreviousLocation(), director->convertToGL(Vec2(15, 28)));
    EXPECT_EQ(touch.getStartLocation(), director->convertToGL(Vec2(10, 20)));
}

TEST(TouchTest, UpdateWithoutForceResetsBothForces) {
    Touch touch;
    touch.setTouchInfo(2, 1.0f, 1.0f, 0.5f, 6.5f);
    EXPECT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_EQ(touch.getMaxForce(), 6.5f);
    // The short form must not leave 0.5 and 6.5 behind from the earlier update.
    touch.setTouchInfo(2, 2.0f, 2.0f);
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);
    EXPECT_EQ(touch.getMaxForce(), 0.0f);
}

}  // namespace
}  // namespace lark
