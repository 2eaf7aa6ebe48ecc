// A Waves3D effect on a 100 x 100 Grid3D (10201 vertices) over a 256 x 256
// window on Mesa's software GL (headless EGL): the effect's step alone, and
// step plus drawing the node through the grid (capture into the grid's
// texture, then the mesh), held against drawing the same node without the
// grid in the same run. Prints per-step and per-frame times and the ratio.
// glFinish ends each timed frame, so rasterising is counted. Measured
// without mallopt tuning; fix LP_NUM_THREADS when comparing.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "lark/actions/Grid3DWaveEffects.h"
#include "lark/actions/GridInstantActions.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/NodeGrid.h"
#include "lark/scene/Sprite.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace {

constexpr int kWindow = 256;

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

struct Scene {
    std::unique_ptr<HeadlessGLContext> context;
    Texture2D* texture = nullptr;
};

// The context, a director whose window is the surface (its renderer made
// after the driver's capabilities are known) and a 2 x 2 texture.
Scene* scene() {
    static Scene* shared = [] {
        auto* s = new Scene();
        s->context = HeadlessGLContext::create(kWindow, kWindow);
        if (!s->context) {
            return s;
        }
        test::useDriverCapabilities();
        Director* director = test::startHeadlessDirector(Size(kWindow, kWindow));
        director->setProjection(Director::Projection::_2D);
        Camera::setDefaultViewport(0, 0, kWindow, kWindow);
        const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        s->texture = new Texture2D();
        s->texture->initWithData(pixels, sizeof(pixels), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2));
        return s;
    }();
    return shared;
}

NodeGrid* windowNode(Texture2D* texture) {
    NodeGrid* node = NodeGrid::create(Rect(0, 0, kWindow, kWindow));
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(Vec2(kWindow / 2, kWindow / 2));
    sprite->setScale(kWindow / 2);
    node->addChild(sprite);
    node->retain();
    return node;
}

void drawFrame(Renderer* renderer, Node* node) {
    renderer->clear();
    node->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    glFinish();
}

void BM_Grid3DWavesStepAndDraw(benchmark::State& state) {
    Scene* s = scene();
    if (s->texture == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    NodeGrid* gridded = windowNode(s->texture);
    NodeGrid* plain = windowNode(s->texture);
    auto* waves = Waves3D::create(1.0f, Size(100, 100), 4, 20.0f);
    waves->retain();
    waves->startWithTarget(gridded);

    std::vector<double> steps;
    std::vector<double> gridFrames;
    std::vector<double> plainFrames;
    float t = 0.0f;
    for (auto _ : state) {
        t = t >= 1.0f ? 0.0f : t + 1.0f / 60.0f;
        const Clock::time_point begin = Clock::now();
        waves->update(t);
        const Clock::time_point stepped = Clock::now();
        drawFrame(renderer, gridded);
        const Clock::time_point drawn = Clock::now();
        drawFrame(renderer, plain);
        const Clock::time_point end = Clock::now();
        steps.push_back(microseconds(stepped - begin));
        gridFrames.push_back(microseconds(drawn - begin));
        plainFrames.push_back(microseconds(end - drawn));
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    const double step = median(steps);
    const double gridFrame = median(gridFrames);
    const double plainFrame = median(plainFrames);
    state.counters["step_us"] = step;
    state.counters["grid_frame_us"] = gridFrame;
    state.counters["plain_frame_us"] = plainFrame;
    state.counters["ratio"] = plainFrame > 0.0 ? gridFrame / plainFrame : 0.0;
    std::printf(
        "Grid3D 100x100 Waves3D, %d x %d window, medians of %zu frames: step %.1f us, step + draw %.1f us, "
        "plain draw %.1f us, ratio %.2f\n",
        kWindow, kWindow, steps.size(), step, gridFrame, plainFrame,
        plainFrame > 0.0 ? gridFrame / plainFrame : 0.0);

    waves->release();
    gridded->release();
    plain->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_Grid3DWavesStepAndDraw)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace lark
