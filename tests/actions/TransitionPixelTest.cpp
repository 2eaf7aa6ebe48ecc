// What transitions draw, read back from whole director frames: a red
// out-scene and a blue in-scene, each a full-window colour layer, caught at
// known points of the transition.
#include <gtest/gtest.h>

#include <chrono>

#include "lark/actions/TransitionCrossFade.h"
#include "lark/actions/TransitionFade.h"
#include "lark/actions/TransitionPageTurn.h"
#include "lark/actions/TransitionProgress.h"
#include "lark/actions/TransitionSlideIn.h"
#include "lark/scene/Director.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/Scene.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::isColor;
using test::kSurfaceSize;

constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr int kTolerance = 3;

class TransitionPixelTest : public test::DirectorGLTest {
protected:
    void SetUp() override {
        test::DirectorGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        director = Director::getInstance();
        director->setTimeSource([this] { return clock; });
        out = colouredScene(kRed);
        in = colouredScene(kBlue);
        // Kept for the test: they are looked at after the director drops
        // them.
        out->retain();
        in->retain();
        director->runWithScene(out);
        frame();
    }

    void TearDown() override {
        test::DirectorGLTest::TearDown();
        for (Scene* scene : {out, in}) {
            if (scene != nullptr) {
                scene->release();
            }
        }
    }

    static Scene* colouredScene(const Color4B& colour) {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(colour));
        return scene;
    }

    // One frame an eighth of a second after the last.
    void frame() {
        clock += std::chrono::milliseconds(125);
        director->mainLoop();
    }

    // Installs the transition, then runs frames until `seconds` of it have
    // passed: its actions take their first step, at time 0, in the frame
    // after the install.
    void runTransitionFor(TransitionScene* transition, float seconds) {
        ASSERT_NE(transition, nullptr);
        director->replaceScene(transition);
        frame();
        frame();
        for (float t = 0.0f; t < seconds - 0.01f; t += 0.125f) {
            frame();
        }
    }

    // The colour channels only: what the window shows, whatever alpha the
    // blending left in the frame buffer.
    static ::testing::AssertionResult shows(int x, int y, const Color3B& colour) {
        const Color4B found = test::readPixel(x, y);
        return isColor(x, y, Color4B(colour.r, colour.g, colour.b, found.a), kTolerance);
    }

    int count(const Color4B& colour) {
        test::PixelRect pixels = test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
        int matching = 0;
        for (int y = 0; y < kSurfaceSize; ++y) {
            for (int x = 0; x < kSurfaceSize; ++x) {
                matching += test::closeColor(pixels.at(x, y), colour, kTolerance) ? 1 : 0;
            }
        }
        return matching;
    }

    Director* director = nullptr;
    Director::Clock::time_point clock{};
    Scene* out = nullptr;
    Scene* in = nullptr;
};

TEST_F(TransitionPixelTest, AFadeCoversTheOutSceneWithItsColourAndClearsOffTheInScene) {
    const int middle = kSurfaceSize / 2;
    EXPECT_TRUE(isColor(middle, middle, kRed));
    runTransitionFor(TransitionFade::create(1.0f, in, Color3B(255, 255, 255)), 0.25f);
    // A quarter in: half-way to the colour.
    EXPECT_TRUE(shows(middle, middle, Color3B(255, 128, 128)));
    frame();
    frame();
    // The middle: all colour.
    EXPECT_TRUE(shows(middle, middle, Color3B(255, 255, 255)));
    frame();
    frame();
    // Three quarters: half-way off the in-scene.
    EXPECT_TRUE(shows(middle, middle, Color3B(128, 128, 255)));
    for (int i = 0; i < 4; ++i) {
        frame();
    }
    EXPECT_EQ(director->getRunningScene(), in);
    EXPECT_TRUE(isColor(middle, middle, kBlue));
}

TEST_F(TransitionPixelTest, ASlideMovesBothScenesByTheEasedDistance) {
    runTransitionFor(TransitionSlideInL::create(1.0f, in), 0.5f);
    // Eased out with rate 2: sqrt(0.5) of the way, so the seam lies at
    // 0.707 x 63.5 = 44.9 points from the left edge.
    const int row = kSurfaceSize / 2;
    for (int x : {1, 20, 42}) {
        EXPECT_TRUE(isColor(x, row, kBlue)) << "x " << x;
    }
    for (int x : {47, 55, 62}) {
        EXPECT_TRUE(isColor(x, row, kRed)) << "x " << x;
    }
}

TEST_F(TransitionPixelTest, ACrossFadeBlendsThePicturesOfBothScenes) {
    runTransitionFor(TransitionCrossFade::create(1.0f, in), 0.5f);
    // The in-scene's picture is added in full; the out-scene's, at half
    // opacity, covers half of it. The picture's sprite premultiplies its
    // colour by the opacity and the blend multiplies by it again, so red
    // shows at a quarter.
    const int middle = kSurfaceSize / 2;
    EXPECT_TRUE(shows(middle, middle, Color3B(64, 0, 128)));
    EXPECT_TRUE(shows(2, 2, Color3B(64, 0, 128)));
}

TEST_F(TransitionPixelTest, AHorizontalWipeShrinksTheOutScenePictureTowardsTheRightEdge) {
    runTransitionFor(TransitionProgressHorizontal::create(1.0f, in), 0.5f);
    const int row = kSurfaceSize / 2;
    EXPECT_TRUE(isColor(4, row, kBlue));
    EXPECT_TRUE(isColor(kSurfaceSize / 2 - 4, row, kBlue));
    EXPECT_TRUE(isColor(kSurfaceSize / 2 + 4, row, kRed));
    EXPECT_TRUE(isColor(kSurfaceSize - 4, row, kRed));
    // The real out-scene is hidden; the picture stands in for it.
    EXPECT_FALSE(out->isVisible());
}

TEST_F(TransitionPixelTest, AnInOutWipeGrowsTheInScenePictureFromTheCentre) {
    runTransitionFor(TransitionProgressInOut::create(1.0f, in), 0.5f);
    const int middle = kSurfaceSize / 2;
    EXPECT_TRUE(isColor(middle, middle, kBlue));
    EXPECT_TRUE(isColor(2, 2, kRed));
    EXPECT_TRUE(out->isVisible());
}

TEST_F(TransitionPixelTest, APageTurnUncoversTheInSceneThroughItsGrid) {
    EXPECT_EQ(count(kRed), kSurfaceSize * kSurfaceSize);
    runTransitionFor(TransitionPageTurn::create(1.0f, in, false), 0.25f);
    // A quarter in, the page has curled off part of the window.
    const int blue = count(kBlue);
    const int red = count(kRed);
    EXPECT_GT(blue, kSurfaceSize * kSurfaceSize / 8);
    EXPECT_GT(red, kSurfaceSize * kSurfaceSize / 8);
    for (int i = 0; i < 8; ++i) {
        frame();
    }
    EXPECT_EQ(director->getRunningScene(), in);
    EXPECT_EQ(count(kBlue), kSurfaceSize * kSurfaceSize);
}

}  // namespace
}  // namespace lark
