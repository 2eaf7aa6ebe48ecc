// Cost of the director's statistics display on a headless GL context
// (960 x 640, llvmpipe): whole director frames (mainLoop, buffers swapped
// and the GL finished) of an empty scene, with and without something extra
// drawn. The display should add less than 2% to the empty frame.
//
// The machine is shared, so each benchmark interleaves the two kinds of
// frame in blocks of kBlockFrames (without, then with) and reports the
// median per-frame time of each kind and the share the extra costs:
//   "empty_us", "with_us", "added_us", "share_percent".
// Its own time is the whole loop and means little.
//
// What is drawn extra, per benchmark:
//   BM_StatsDisplay          the statistics display (three character-map
//                            labels, RGBA4444 glyph texture)
//   BM_StatsLabelsRGBA8888   three labels with the same texts and places
//                            over an RGBA8888 copy of the glyph image
//   BM_StatsLabelsRGBA4444   the same over an RGBA4444 copy (the display's
//                            own format)
//   BM_StatsLabelsAfterScene the RGBA4444 labels as the director's
//                            notification node: visited after the scene,
//                            where the display is visited
//   BM_OneTinyQuad           one 1 x 1 sprite of a 1 x 1 white texture
//   BM_OneQuadOutsideTheView the same sprite outside the view, visited
//                            after the scene (nothing culls it): a draw
//                            call that covers no pixel
//   BM_OneQuadOfTheDisplaysArea  one plain 96 x 96 quad after the scene:
//                            about the pixels the display's cells cover
//                            (22 cells of 12 x 32)
// The last two tell what drawing anything at all costs on this driver.
// "draw_calls" is the renderer's count of the last frame with the extra.
//
// The client's allocator settings (app/ios/MallocSettings.cpp) are applied
// at start-up unless LARK_BENCH_MALLOPT=0; the output's context says which,
// and what LP_NUM_THREADS was (fix it, e.g. 4, for steady figures).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/PbufferView.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/gl/GLDriverInfo.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/platform/Image.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/DirectorStatsGlyphs.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "lark/text/LabelAtlas.h"
#include "lark/text/LabelAtlasStatsFactory.h"

namespace {

bool applyClientAllocatorSettings() {
    const char* setting = std::getenv("LARK_BENCH_MALLOPT");
    const bool apply = setting == nullptr || std::string(setting) != "0";
    if (apply) {
        // As the client does at start-up: keep freed memory instead of
        // handing it back to the kernel every frame.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 2000000000);
    }
    benchmark::AddCustomContext("allocator", apply ? "client settings applied (M_MMAP_THRESHOLD 32 MiB, "
                                                     "M_TRIM_THRESHOLD 2e9)"
                                                   : "glibc defaults (LARK_BENCH_MALLOPT=0)");
    const char* threads = std::getenv("LP_NUM_THREADS");
    benchmark::AddCustomContext("LP_NUM_THREADS", threads != nullptr ? threads : "unset");
    return apply;
}

[[maybe_unused]] const bool clientAllocatorSettings = applyClientAllocatorSettings();

constexpr int kBlockFrames = 20;

// One director for the whole run: it is a process-wide singleton.
lark::Director* startDirector() {
    static std::unique_ptr<lark::HeadlessGLContext> context;
    if (context == nullptr) {
        context = lark::HeadlessGLContext::create(960, 640);
        if (context == nullptr || !context->makeCurrent()) {
            context.reset();
            return nullptr;
        }
        // The texture size limit comes from the driver, as in the client.
        lark::GLDriverInfo::install();
        lark::LabelAtlasStatsFactory::install();
        lark::Director* director = lark::Director::getInstance();
        auto* view = new lark::bench::PbufferView(context.get());
        director->setOpenGLView(view);
        view->release();
        director->runWithScene(lark::Scene::create());
        director->mainLoop();  // the scene becomes the running one
    }
    return lark::Director::getInstance();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per frame over one block.
double timeBlock(lark::Director* director) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlockFrames; ++i) {
        director->mainLoop();
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / kBlockFrames;
}

// Interleaves blocks of empty frames with blocks that draw the extra
// (switched on and off by `show`).
void compareFrames(benchmark::State& state, lark::Director* director, const std::function<void(bool)>& show) {
    for (int i = 0; i < 10; ++i) {
        show(i % 2 == 0);
        director->mainLoop();  // caches warm, labels built
    }
    std::vector<double> empty;
    std::vector<double> with;
    for (auto _ : state) {
        show(false);
        empty.push_back(timeBlock(director));
        show(true);
        with.push_back(timeBlock(director));
    }
    const auto drawCalls = static_cast<double>(director->getRenderer()->getDrawnBatches());
    show(false);
    const double emptyMedian = median(empty);
    const double withMedian = median(with);
    state.counters["draw_calls"] = drawCalls;
    state.counters["empty_us"] = emptyMedian;
    state.counters["with_us"] = withMedian;
    state.counters["added_us"] = withMedian - emptyMedian;
    state.counters["share_percent"] =
        emptyMedian > 0.0 ? 100.0 * (withMedian - emptyMedian) / emptyMedian : 0.0;
    state.SetLabel(clientAllocatorSettings ? "client allocator settings" : "glibc allocator defaults");
}

void BM_StatsDisplay(benchmark::State& state) {
    lark::Director* director = startDirector();
    if (director == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    compareFrames(state, director, [director](bool on) { director->setDisplayStats(on); });
}
BENCHMARK(BM_StatsDisplay)->Iterations(80)->Unit(benchmark::kMillisecond)->UseRealTime();

// A scene child shown only while the extra is drawn.
void compareWithChild(benchmark::State& state, lark::Director* director, lark::Node* child) {
    lark::Scene* scene = director->getRunningScene();
    scene->addChild(child);
    compareFrames(state, director, [child](bool on) { child->setVisible(on); });
    scene->removeChild(child, true);
}

void statsLabelsOver(benchmark::State& state, lark::Texture2D::PixelFormat format, bool afterScene) {
    lark::Director* director = startDirector();
    if (director == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    director->setDisplayStats(false);
    auto* image = new lark::Image();
    auto* texture = new lark::Texture2D();
    if (!image->initWithImageData(lark::kStatsGlyphsPng, static_cast<ssize_t>(lark::kStatsGlyphsPngSize)) ||
        !texture->initWithImage(image, format)) {
        state.SkipWithError("the glyph image cannot be made a texture");
        image->release();
        texture->release();
        return;
    }
    image->release();
    lark::Node* labels = lark::Node::create();
    const char* const texts[] = {"GL verts:     6", "GL calls:     1", "60.0 / 0.001"};
    for (int line = 0; line < 3; ++line) {
        lark::LabelAtlas* label = lark::LabelAtlas::create();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(texts[line], texture, 12, 32, '.');
        label->setPosition(0.0f, static_cast<float>(22 * (2 - line)));
        labels->addChild(label);
    }
    texture->release();
    if (afterScene) {
        // Visited after the scene, where the display is visited.
        director->setNotificationNode(labels);
        compareFrames(state, director, [labels](bool on) { labels->setVisible(on); });
        director->setNotificationNode(nullptr);
        return;
    }
    compareWithChild(state, director, labels);
}

void BM_StatsLabelsRGBA8888(benchmark::State& state) {
    statsLabelsOver(state, lark::Texture2D::PixelFormat::RGBA8888, false);
}
BENCHMARK(BM_StatsLabelsRGBA8888)->Iterations(80)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatsLabelsRGBA4444(benchmark::State& state) {
    statsLabelsOver(state, lark::Texture2D::PixelFormat::RGBA4444, false);
}
BENCHMARK(BM_StatsLabelsRGBA4444)->Iterations(80)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatsLabelsAfterScene(benchmark::State& state) {
    statsLabelsOver(state, lark::Texture2D::PixelFormat::RGBA4444, true);
}
BENCHMARK(BM_StatsLabelsAfterScene)->Iterations(80)->Unit(benchmark::kMillisecond)->UseRealTime();

void oneQuad(benchmark::State& state, const lark::Vec2& position, float side, bool afterScene) {
    lark::Director* director = startDirector();
    if (director == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    director->setDisplayStats(false);
    const unsigned char white[4] = {255, 255, 255, 255};
    auto* texture = new lark::Texture2D();
    texture->initWithData(white, sizeof(white), lark::Texture2D::PixelFormat::RGBA8888, 1, 1,
                          lark::Size(1.0f, 1.0f));
    lark::Sprite* quad = lark::Sprite::createWithTexture(texture);
    texture->release();
    quad->setPosition(position);
    quad->setScale(side);
    if (afterScene) {
        // Outside a camera pass nothing culls it: the draw call is made.
        director->setNotificationNode(quad);
        compareFrames(state, director, [quad](bool on) { quad->setVisible(on); });
        director->setNotificationNode(nullptr);
        return;
    }
    compareWithChild(state, director, quad);
}

void BM_OneTinyQuad(benchmark::State& state) {
    oneQuad(state, lark::Vec2(10.0f, 10.0f), 1.0f, false);
}
BENCHMARK(BM_OneTinyQuad)->Iterations(80)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneQuadOutsideTheView(benchmark::State& state) {
    oneQuad(state, lark::Vec2(-100.0f, -100.0f), 1.0f, true);
}
BENCHMARK(BM_OneQuadOutsideTheView)->Iterations(80)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneQuadOfTheDisplaysArea(benchmark::State& state) {
    oneQuad(state, lark::Vec2(48.0f, 48.0f), 96.0f, true);
}
BENCHMARK(BM_OneQuadOfTheDisplaysArea)->Iterations(80)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
