// Cost of the director's statistics display: an empty frame on a headless
// GL context (960 x 640, llvmpipe) with and without the display. The
// display should add less than 2% to the empty frame; compare the two
// times (or read the "stats_share_percent" counter of the second).
//
// Set LP_NUM_THREADS for steady figures; measured without the client's
// allocator settings.

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/PbufferView.h"
#include "lark/core/Director.h"
#include "lark/renderer/gl/GLDriverInfo.h"
#include "lark/renderer/gl/HeadlessGLContext.h"
#include "lark/scene/Scene.h"
#include "lark/text/LabelAtlasStatsFactory.h"

namespace {

using lark::bench::PbufferView;

void runFrames(benchmark::State& state, bool stats) {
    std::unique_ptr<lark::HeadlessGLContext> context = lark::HeadlessGLContext::create(960, 640);
    if (context == nullptr || !context->makeCurrent()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The texture size limit comes from the driver, as in the client.
    lark::GLDriverInfo::install();
    lark::LabelAtlasStatsFactory::install();
    lark::Director* director = lark::Director::getInstance();
    auto* view = new PbufferView(context.get());
    director->setOpenGLView(view);
    view->release();
    director->setDisplayStats(stats);
    director->runWithScene(lark::Scene::create());
    for (int i = 0; i < 10; ++i) {
        director->mainLoop();  // the scene enters, the labels are built, caches warm
    }

    for (auto _ : state) {
        director->mainLoop();
    }
    state.SetItemsProcessed(state.iterations());

    director->end();
    director->mainLoop();
    lark::DirectorStatsLabelFactory::install(nullptr);
}

void BM_EmptyFrame(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_EmptyFrame)->UseRealTime()->MinTime(2.0);

void BM_EmptyFrameWithStatistics(benchmark::State& state) {
    runFrames(state, true);
}
BENCHMARK(BM_EmptyFrameWithStatistics)->UseRealTime()->MinTime(2.0);

}  // namespace
