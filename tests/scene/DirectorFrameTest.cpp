// Whole director frames on the headless context: the running scene is drawn
// over the full view, so pixel tests can go through the director's main loop
// as the client does.
#include <gtest/gtest.h>

#include "lark/core/Director.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/Scene.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using DirectorFrameTest = test::DirectorGLTest;

TEST_F(DirectorFrameTest, RunningSceneCoversTheWholeView) {
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    LayerColor* left = LayerColor::create(Color4B(255, 0, 0, 255), test::kSurfaceSize / 2.0f,
                                          static_cast<float>(test::kSurfaceSize));
    LayerColor* right = LayerColor::create(Color4B(0, 0, 255, 255), test::kSurfaceSize / 2.0f,
                                           static_cast<float>(test::kSurfaceSize));
    right->setPosition(Vec2(test::kSurfaceSize / 2.0f, 0.0f));
    scene->addChild(left);
    scene->addChild(right);
    director->runWithScene(scene);
    director->mainLoop();

    const int edge = test::kSurfaceSize - 1;
    const int middle = test::kSurfaceSize / 2;
    EXPECT_TRUE(test::isColor(0, 0, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(test::isColor(middle - 2, edge, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(test::isColor(middle + 2, 0, Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(test::isColor(edge, edge, Color4B(0, 0, 255, 255)));
}

}  // namespace
}  // namespace lark
