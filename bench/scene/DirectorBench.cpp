// Cost of the director's frame loop itself: one mainLoop with an empty
// scene, a view that draws nothing and the six engine events dispatched.

#include <benchmark/benchmark.h>

#include "lark/base/GLViewProtocol.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"

namespace {

class NullView : public lark::GLViewProtocol {
public:
    const lark::Size& getDesignResolutionSize() const override { return _size; }
    lark::Size getVisibleSize() const override { return _size; }
    lark::Vec2 getVisibleOrigin() const override { return lark::Vec2::ZERO; }
    void setViewPortInPoints(float, float, float, float) override {}
    void renderScene(lark::Scene* scene, lark::Renderer* renderer) override {
        scene->render(renderer, lark::Mat4::IDENTITY, nullptr);
    }
    void swapBuffers() override {}
    void end() override { release(); }

private:
    lark::Size _size{960.0f, 640.0f};
};

void BM_DirectorEmptyFrame(benchmark::State& state) {
    lark::Director* director = lark::Director::getInstance();
    auto* view = new NullView();
    director->setOpenGLView(view);
    view->release();
    director->runWithScene(lark::Scene::create());
    director->mainLoop();  // the scene enters

    for (auto _ : state) {
        director->mainLoop();
    }
    state.SetItemsProcessed(state.iterations());

    director->end();
    director->mainLoop();
}
BENCHMARK(BM_DirectorEmptyFrame);

}  // namespace
