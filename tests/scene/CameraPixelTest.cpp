// What a camera that no initialiser set up draws, read back from whole
// director frames: a particle at its size in the design space, where the
// camera's own position puts it, as the scene's default camera would draw it.
// Through the identity projection the same particle, 8 points wide at the
// camera's origin, covered the whole view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/scene/Scene.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

// The flag of the camera under test; the scene's own camera (flag 1) does
// not see the particle.
constexpr uint16_t kTestCameraFlag = 2;
constexpr float kParticleSize = 8.0f;

Texture2D* whiteTexture() {
    const std::vector<unsigned char> pixels(2 * 2 * 4, 255);
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    texture->autorelease();
    return texture;
}

// One white particle that stays where it was emitted, `kParticleSize` wide.
ParticleSystemQuad* stillParticle(const Vec2& position) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    system->setTexture(whiteTexture());
    system->setLife(100.0f);
    system->setStartColor(Color4F(1.0f, 1.0f, 1.0f, 1.0f));
    system->setEndColor(Color4F(1.0f, 1.0f, 1.0f, 1.0f));
    system->setStartSize(kParticleSize);
    system->setEndSize(-1.0f);
    system->setPosition(position);
    system->addParticles(1);
    system->updateWithNoTime();
    system->setCameraMask(kTestCameraFlag);
    return system;
}

// The smallest rectangle holding every lit pixel, and their count.
struct LitArea {
    int count = 0;
    int left = 0;
    int bottom = 0;
    int right = -1;
    int top = -1;
};

LitArea litArea(const test::PixelRect& pixels) {
    LitArea area;
    area.left = pixels.width();
    area.bottom = pixels.height();
    pixels.forEach([&](int x, int y, const Color4B& colour) {
        if (!test::isLit(colour)) {
            return;
        }
        ++area.count;
        area.left = std::min(area.left, x);
        area.bottom = std::min(area.bottom, y);
        area.right = std::max(area.right, x);
        area.top = std::max(area.top, y);
    });
    return area;
}

class CameraPixelTest : public test::DirectorGLTest {};

TEST_F(CameraPixelTest, ACameraNobodySetUpDrawsAParticleAtItsSize) {
    const float side = static_cast<float>(test::kSurfaceSize);
    const float zEye = Director::getInstance()->getZEye();
    const struct {
        const char* name;
        Director::Projection projection;
        Vec3 camera;
        Vec2 particle;
        // The lit pixels, first column and row to last, inclusive.
        int left, bottom, right, top;
        // Pixels the edges of a perspective may gain or lose.
        int slack;
    } cases[] = {
        // At the camera's origin only the particle's top right quarter is in view.
        {"2D, particle at the camera", Director::Projection::_2D, Vec3(0, 0, 0), Vec2(0, 0), 0, 0, 3, 3, 0},
        // The view follows the camera: the particle at (32, 32) is seen at (16, 24).
        {"2D, camera moved", Director::Projection::_2D, Vec3(16, 8, 0), Vec2(32, 32), 12, 20, 19, 27, 0},
        // Put where the default camera stands, it shows the particle where that one would.
        {"3D, camera at the eye", Director::Projection::_3D, Vec3(side / 2, side / 2, zEye), Vec2(32, 32), 28,
         28, 35, 35, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Director* director = Director::getInstance();
        director->setProjection(c.projection);
        Scene* scene = Scene::create();
        scene->addChild(stillParticle(c.particle));
        auto* camera = new Camera();
        camera->setCameraFlag(kTestCameraFlag);
        camera->setPosition3D(c.camera);
        scene->addChild(camera);
        camera->release();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        director->mainLoop();

        const LitArea lit = litArea(test::PixelRect::read(0, 0, test::kSurfaceSize, test::kSurfaceSize));
        const int width = c.right - c.left + 1;
        const int height = c.top - c.bottom + 1;
        EXPECT_GE(lit.count, (width - 2 * c.slack) * (height - 2 * c.slack));
        EXPECT_LE(lit.count, (width + 2 * c.slack) * (height + 2 * c.slack));
        EXPECT_NEAR(lit.left, c.left, c.slack);
        EXPECT_NEAR(lit.bottom, c.bottom, c.slack);
        EXPECT_NEAR(lit.right, c.right, c.slack);
        EXPECT_NEAR(lit.top, c.top, c.slack);
    }
}

}  // namespace
}  // namespace lark
