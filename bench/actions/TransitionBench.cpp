// Whole director frames on a 960 x 640 headless view (Mesa's software GL):
// a scene of a background layer and 100 sprites on its own, then the same
// scene as the out-scene of a fade and of a cross-fade (the in-scene is
// alike). Reported per frame: median time, draw calls, and render-texture
// passes (render textures in the running tree that draw themselves each
// frame; the cross-fade's two pictures are taken once, on entering, and
// reported apart). Presenting waits for the frame (glFinish), so
// rasterising is counted. Measured without mallopt tuning; fix
// LP_NUM_THREADS when comparing.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/support/PbufferView.h"
#include "lark/actions/TransitionCrossFade.h"
#include "lark/actions/TransitionFade.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/RenderTexture.h"
#include "lark/scene/Sprite.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSprites = 100;

struct Setting {
    std::unique_ptr<HeadlessGLContext> context;
    Texture2D* texture = nullptr;
};

// The context and a director drawing into it through a pbuffer view.
Setting* setting() {
    static Setting* shared = [] {
        auto* s = new Setting();
        s->context = HeadlessGLContext::create(960, 640);
        if (!s->context) {
            return s;
        }
        test::useDriverCapabilities();
        test::shutDownDirector();
        Director* director = Director::getInstance();
        auto* view = new bench::PbufferView(s->context.get());
        director->setOpenGLView(view);
        view->release();
        const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        s->texture = new Texture2D();
        s->texture->initWithData(pixels, sizeof(pixels), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2));
        return s;
    }();
    return shared;
}

Scene* spriteScene(Texture2D* texture, const Color4B& background) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(background));
    for (int i = 0; i < kSprites; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(
            Vec2(static_cast<float>(40 + (i % 10) * 90), static_cast<float>(40 + (i / 10) * 60)));
        sprite->setScale(16.0f);
        scene->addChild(sprite);
    }
    return scene;
}

// Render textures in the tree that make a pass of their own every frame.
int renderTexturePasses(Node* node) {
    int passes = 0;
    if (auto* texture = dynamic_cast<RenderTexture*>(node)) {
        passes += texture->isAutoDraw() ? 1 : 0;
    }
    for (Node* child : node->getChildren()) {
        passes += renderTexturePasses(child);
    }
    return passes;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs the out-scene alone, or under the transition `make` returns.
void measureFrames(benchmark::State& state, const char* name,
                   const std::function<TransitionScene*(Scene* in)>& make) {
    Setting* s = setting();
    if (s->texture == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Director* director = Director::getInstance();
    Scene* out = spriteScene(s->texture, Color4B(40, 40, 40, 255));
    director->replaceScene(out);
    director->mainLoop();
    director->mainLoop();
    if (make) {
        Scene* in = spriteScene(s->texture, Color4B(0, 0, 80, 255));
        director->replaceScene(make(in));
        director->mainLoop();
        director->mainLoop();
    }
    Renderer* renderer = director->getRenderer();
    std::vector<double> frames;
    // The director counts each frame's draws afresh.
    uint64_t drawn = 0;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        director->mainLoop();
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
        drawn += renderer->getDrawnBatches();
    }
    const double draws = frames.empty() ? 0.0 : static_cast<double>(drawn) / frames.size();
    const int passes = renderTexturePasses(director->getRunningScene());
    state.counters["frame_us"] = median(frames);
    state.counters["draws_per_frame"] = draws;
    state.counters["rt_passes_per_frame"] = passes;
    std::printf(
        "%s: median frame %.1f us over %zu frames, %.1f draw calls and %d render-texture passes per frame\n",
        name, median(frames), frames.size(), draws, passes);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Long enough to outlast the measurement.
constexpr float kLongTransition = 1.0e6f;

void BM_FrameWithoutTransition(benchmark::State& state) {
    measureFrames(state, "scene alone", nullptr);
}
BENCHMARK(BM_FrameWithoutTransition)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FrameDuringFade(benchmark::State& state) {
    measureFrames(state, "during a fade",
                  [](Scene* in) { return TransitionFade::create(kLongTransition, in); });
}
BENCHMARK(BM_FrameDuringFade)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FrameDuringCrossFade(benchmark::State& state) {
    // Its two pictures are rendered once, when it enters; per frame it
    // draws them as two sprites.
    measureFrames(state, "during a cross-fade (2 render-texture passes once, on entering)",
                  [](Scene* in) { return TransitionCrossFade::create(kLongTransition, in); });
}
BENCHMARK(BM_FrameDuringCrossFade)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace lark
