// Whole director frames on the headless context: the running scene is drawn
// over the full view, so pixel tests can go through the director's main loop
// as the client does.
#include <gtest/gtest.h>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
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

// Sprites go through the renderer's batched triangles rather than drawing
// themselves: they must reach the view's pixels too.
TEST_F(DirectorFrameTest, SpritesReachTheView) {
    const unsigned char green[4] = {0, 255, 0, 255};
    auto* texture = new Texture2D();
    ASSERT_TRUE(
        texture->initWithData(green, sizeof(green), Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    sprite->setScale(static_cast<float>(test::kSurfaceSize));
    sprite->setPosition(Vec2(test::kSurfaceSize / 2.0f, test::kSurfaceSize / 2.0f));
    scene->addChild(sprite);
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    director->mainLoop();

    EXPECT_TRUE(test::isColor(test::kSurfaceSize / 2, test::kSurfaceSize / 2, Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(test::isColor(1, 1, Color4B(0, 255, 0, 255)));
}

}  // namespace
}  // namespace lark
