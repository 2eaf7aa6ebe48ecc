// Touches and mouse events convert their view points through the installed
// conversion, at the time of each read; without one the points stay as
// they are.
#include <gtest/gtest.h>

#include "lark/base/EventMouse.h"
#include "lark/base/Touch.h"
#include "lark/base/ViewToGLConverter.h"

namespace lark {
namespace {

// A view 100 points high with y pointing down, scaled by two.
Vec2 flipAndDouble(const Vec2& point) {
    return Vec2(2.0f * point.x, 2.0f * (100.0f - point.y));
}

class ViewToGLConverterTest : public ::testing::Test {
protected:
    // The director installs its own conversion; put it back afterwards.
    void SetUp() override { _saved = ViewToGLConverter::getInstalled(); }
    void TearDown() override { ViewToGLConverter::install(_saved); }

    ViewToGLConverter::Conversion _saved;
};

TEST_F(ViewToGLConverterTest, WithoutAConversionPointsStayAsTheyAre) {
    ViewToGLConverter::install(nullptr);
    EXPECT_FALSE(ViewToGLConverter::getInstalled());
    EXPECT_EQ(ViewToGLConverter::convertToGL(Vec2(3, 4)), Vec2(3, 4));

    Touch touch;
    touch.setTouchInfo(1, 10.0f, 20.0f);
    touch.setTouchInfo(1, 15.0f, 28.0f);
    EXPECT_EQ(touch.getLocation(), Vec2(15, 28));
    EXPECT_EQ(touch.getPreviousLocation(), Vec2(10, 20));
    EXPECT_EQ(touch.getStartLocation(), Vec2(10, 20));
    EXPECT_EQ(touch.getDelta(), Vec2(5, 8));

    EventMouse mouse(EventMouse::MouseEventType::MOVE);
    mouse.setCursorPosition(30.0f, 40.0f);
    mouse.setCursorPosition(35.0f, 41.0f);
    EXPECT_EQ(mouse.getLocation(), Vec2(35, 41));
    EXPECT_EQ(mouse.getPreviousLocation(), Vec2(30, 40));
    EXPECT_EQ(mouse.getStartLocation(), Vec2(30, 40));
    EXPECT_EQ(mouse.getDelta(), Vec2(5, 1));
}

TEST_F(ViewToGLConverterTest, TouchesConvertThroughTheInstalledConversion) {
    ViewToGLConverter::install(&flipAndDouble);
    Touch touch;
    touch.setTouchInfo(1, 10.0f, 20.0f);
    touch.setTouchInfo(1, 15.0f, 28.0f);
    // The stored points stay in view coordinates.
    EXPECT_EQ(touch.getLocationInView(), Vec2(15, 28));
    EXPECT_EQ(touch.getLocation(), Vec2(30, 144));
    EXPECT_EQ(touch.getPreviousLocation(), Vec2(20, 160));
    EXPECT_EQ(touch.getStartLocation(), Vec2(20, 160));
    EXPECT_EQ(touch.getDelta(), Vec2(10, -16));
}

TEST_F(ViewToGLConverterTest, MouseEventsConvertThroughTheInstalledConversion) {
    ViewToGLConverter::install(&flipAndDouble);
    EventMouse mouse(EventMouse::MouseEventType::MOVE);
    mouse.setCursorPosition(30.0f, 40.0f);
    mouse.setCursorPosition(35.0f, 41.0f);
    EXPECT_EQ(mouse.getLocationInView(), Vec2(35, 41));
    EXPECT_EQ(mouse.getLocation(), Vec2(70, 118));
    EXPECT_EQ(mouse.getPreviousLocation(), Vec2(60, 120));
    EXPECT_EQ(mouse.getStartLocation(), Vec2(60, 120));
    EXPECT_EQ(mouse.getDelta(), Vec2(10, -2));
}

TEST_F(ViewToGLConverterTest, ConversionIsTakenAtEachRead) {
    Touch touch;
    touch.setTouchInfo(1, 10.0f, 20.0f);
    ViewToGLConverter::install(nullptr);
    EXPECT_EQ(touch.getLocation(), Vec2(10, 20));
    ViewToGLConverter::install(&flipAndDouble);
    EXPECT_EQ(touch.getLocation(), Vec2(20, 160));
}

}  // namespace
}  // namespace lark
