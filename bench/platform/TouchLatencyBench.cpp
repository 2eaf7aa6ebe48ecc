// Input to dispatch: one platform finger going down and up on the surface
// view, through the GL view's touch slots and the director's event
// dispatcher, until a one-by-one listener has heard both phases. Headless;
// nothing is drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "lark/base/EventListenerTouch.h"
#include "lark/platform/standin/EAGLLayer.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace lark {
namespace {

void BM_TouchToListener(benchmark::State& state) {
    std::unique_ptr<LKEAGLView> surface = LKEAGLView::viewWithFrame(
        Rect(0, 0, 960, 640), standin::kEAGLColorFormatRGBA8, 0, false, nullptr, false, 0);
    if (surface == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    surface->setContentScaleFactor(1.0f);
    Director* director = Director::getInstance();
    director->setOpenGLView(GLViewImpl::createWithEAGLView(surface.get()));

    long heard = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&heard](Touch*, Event*) {
        ++heard;
        return true;
    };
    listener->onTouchEnded = [&heard](Touch*, Event*) { ++heard; };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    const std::vector<standin::Surface::RawTouch> finger = {{1, 480.0f, 320.0f, 0.0f, 0.0f}};
    for (auto _ : state) {
        surface->deliverTouches(standin::Surface::TouchPhase::BEGAN, finger);
        surface->deliverTouches(standin::Surface::TouchPhase::ENDED, finger);
    }
    if (heard != 2 * static_cast<long>(state.iterations())) {
        state.SkipWithError("the listener missed touches");
    }
    state.SetItemsProcessed(state.iterations());
    director->getEventDispatcher()->removeEventListener(listener);
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_TouchToListener)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace lark
