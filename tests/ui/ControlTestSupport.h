// What the control widget tests share: a director with a 960 x 640 design
// size running a scene (touches reach widgets through its default camera),
// the shared GL context (the texture cache loads the fixture images), an
// offscreen target to draw widgets on in points that are pixels, and the
// fixture images' names and colours (tests/fixtures/make_widget_fixtures.py
// makes them).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/ui/Widget.h"
#include "tests/support/DirectorDrawingTest.h"
#include "tests/support/FingerTouches.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/OffscreenTarget.h"
#include "tests/support/PixelCheck.h"

namespace lark {

// Sizes and rectangles compared and printed in the control tests'
// expectations (the engine types have equals() only).
inline bool operator==(const Size& a, const Size& b) {
    return a.equals(b);
}
inline bool operator==(const Rect& a, const Rect& b) {
    return a.equals(b);
}
inline void PrintTo(const Size& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}
inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", "
         << rect.size.height << ")";
}

namespace test {

constexpr float kControlWindowWidth = 960.0f;
constexpr float kControlWindowHeight = 640.0f;

// The solid images: 40 x 20 for the button states, 20 x 20 for the check
// button images, 10 x 10 for the balls.
constexpr Color4B kNormalRed(255, 0, 0, 255);
constexpr Color4B kPressedGreen(0, 255, 0, 255);
constexpr Color4B kDisabledBlue(0, 0, 255, 255);
constexpr Color4B kBackYellow(255, 255, 0, 255);
constexpr Color4B kCrossCyan(0, 255, 255, 255);
constexpr Color4B kControlBackdrop(40, 80, 120, 255);
// The bar: 200 x 10, column x drawn (x, 255 - x, 0).
constexpr float kBarWidth = 200.0f;

inline std::string controlImage(const std::string& name) {
    return fixturePath("ui/controls/" + name + ".png");
}

class ControlGLTest : public DirectorDrawingTest, public FingerTouches {
protected:
    ControlGLTest() : FingerTouches(kControlWindowHeight) {}

    void SetUp() override {
        DirectorDrawingTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        scene = startHeadlessDirectorWithScene(Size(kControlWindowWidth, kControlWindowHeight));
        useDriverCapabilities();
    }

    void TearDown() override {
        target.reset();
        if (SharedGLContext::get() != nullptr) {
            SpriteFrameCache::getInstance()->removeSpriteFrames();
        }
        DirectorDrawingTest::TearDown();
    }

    EventDispatcher* touchDispatcher() const override {
        return Director::getInstance()->getEventDispatcher();
    }

    // A target of the size, cleared to the backdrop, for draw().
    void startDrawing(int width, int height) {
        target.reset();
        target = std::make_unique<OffscreenTarget>(width, height);
        startRenderer(target->projection(), Color4F(kControlBackdrop));
        restoreWindowProjection();
    }

    // The node drawn fresh (at its own position) and read back. The
    // target's projection holds only while drawing: touches are located
    // through the window's.
    PixelRect draw(Node* node) {
        Director::getInstance()->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION,
                                            target->projection());
        renderer->clear();
        render(node);
        PixelRect pixels = target->read();
        restoreWindowProjection();
        return pixels;
    }

    static void restoreWindowProjection() {
        Director* director = Director::getInstance();
        director->setProjection(director->getProjection());
    }

    // A tap (began and ended) at a point of the window.
    void tap(float x, float y) {
        began(x, y);
        ended(x, y);
    }

    Scene* scene = nullptr;
    std::unique_ptr<OffscreenTarget> target;
};

// Notes every generic event of a widget as "<code>".
inline void noteGenericEvents(ui::Widget* widget, std::vector<std::string>* notes) {
    widget->addLKSEventListener(
        [notes](Ref* /*sender*/, int code) { notes->push_back("generic " + std::to_string(code)); });
}

}  // namespace test
}  // namespace lark
