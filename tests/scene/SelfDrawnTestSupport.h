// A GL fixture for nodes that draw with their own GL calls (clipping nodes,
// progress timers, motion streaks): the sprite fixture's renderer, looking
// at the 64 x 64 surface in points, installed as the frame driver's, so that
// group commands take their queues from the renderer that executes them and
// programs read its matrices.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/Mat4.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/FakeFrameDriver.h"
#include "tests/support/SurfaceDrawing.h"

namespace lark {
namespace test {

class SelfDrawnGLTest : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        director = Director::getInstance();
        driver = std::make_unique<FakeFrameDriver>(renderer.get());
        renderer->getMatrixStacks().projection(0)->load(surfaceProjection());
    }

    void TearDown() override {
        // Nodes holding group commands hand their queues back to the
        // renderer that gave them.
        if (context != nullptr) {
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        driver.reset();
        SpriteGLTest::TearDown();
    }

    static Color4B red() { return packedColor(kRed); }
    static Color4B black() { return packedColor(kBackground); }

    Director* director = nullptr;
    std::unique_ptr<FakeFrameDriver> driver;
};

}  // namespace test
}  // namespace lark
