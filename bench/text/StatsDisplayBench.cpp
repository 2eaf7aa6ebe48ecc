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

#include "lark/core/Director.h"
#include "lark/core/GLViewProtocol.h"
#include "lark/renderer/gl/GLDriverInfo.h"
#include "lark/renderer/gl/HeadlessGLContext.h"
#include "lark/scene/Scene.h"
#include "lark/text/LabelAtlasStatsFactory.h"

namespace {

class PbufferView : public lark::GLViewProtocol {
public:
    explicit PbufferView(lark::HeadlessGLContext* context) : _context(context) {}
    const lark::Size& getDesignResolutionSize() const override { return _size; }
    lark::Size getVisibleSize() const override { return _size; }
    lark::Vec2 getVisibleOrigin() const override { return lark::Vec2::ZERO; }
    void setViewPortInPoints(float x, float y, float w, float h) override {
        glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h));
    }
    void renderScene(lark::Scene* scene, lark::Renderer* renderer) override {
        scene->render(renderer, lark::Mat4::IDENTITY, nullptr);
    }
    // Waits for the frame, so that the time counted includes the drawing.
    void swapBuffers() override {
        _context->swapBuffers();
        glFinish();
    }
    void end() override { release(); }

private:
    lark::HeadlessGLContext* _context;
    lark::Size _size{960.0f, 640.0f};
};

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
