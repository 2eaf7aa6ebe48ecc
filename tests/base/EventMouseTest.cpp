// A mouse event: cursor positions, buttons and scrolling.
#include <gtest/gtest.h>

#include "lark/base/EventMouse.h"
#include "lark/scene/Director.h"

namespace lark {
namespace {

TEST(EventMouseTest, FirstCursorPositionLeavesThePreviousPointAlone) {
    EventMouse event(EventMouse::MouseEventType::MOVE);
    EXPECT_EQ(event.getMouseButton(), -1);
    // The first position also becomes the start point, while the previous point stays at its
    // initial (0, 0). Only the second call moves the old position along: after (30, 40) and then
    // (35, 41), previous is (30, 40) and start is still (30, 40).
    event.setCursorPosition(30.0f, 40.0f);
    EXPECT_EQ(event.getCursorX(), 30.0f);
    EXPECT_EQ(event.getCursorY(), 40.0f);
    EXPECT_EQ(event.getLocationInView(), Vec2(30, 40));
    EXPECT_EQ(event.getStartLocationInView(), Vec2(30, 40));
    EXPECT_EQ(event.getPreviousLocationInView(), Vec2(0, 0));

    event.setCursorPosition(35.0f, 41.0f);
    EXPECT_EQ(event.getPreviousLocationInView(), Vec2(30, 40));
    EXPECT_EQ(event.getStartLocationInView(), Vec2(30, 40));
    Director* director = Director::getInstance();
    // Both view points go through the director's convertToGL before the subtraction, so the
    // expected delta follows whatever conversion the director applies instead of assuming the raw
    // view difference (5, 1).
    EXPECT_EQ(event.getDelta(), director->convertToGL(Vec2(35, 41)) - director->convertToGL(Vec2(30, 40)));
    EXPECT_EQ(event.getStartLocation(), director->convertToGL(Vec2(30, 40)));
}

TEST(EventMouseTest, ButtonAndScrollData) {
    EventMouse event(EventMouse::MouseEventType::SCROLL);
    EXPECT_EQ(event.getScrollX(), 0.0f);
    EXPECT_EQ(event.getScrollY(), 0.0f);
    event.setScrollData(1.5f, -2.0f);
    event.setMouseButton(2);
    EXPECT_EQ(event.getScrollX(), 1.5f);
    EXPECT_EQ(event.getScrollY(), -2.0f);
    EXPECT_EQ(event.getMouseButton(), 2);
}

}  // namespace
}  // namespace lark
