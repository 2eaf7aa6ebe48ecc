// A touch cycle (began, moved, ended of one finger) through 1,000
// touch-enabled widgets, beside the same cycle through 1,000 plain nodes
// with one-by-one listeners, in one run on the headless context.
//
// Both sets are 1,000 nodes of 20 x 20 points on a grid in a running scene;
// the finger lands on the first one added, drawn below all the others, so
// that the began event visits every listener before it is claimed. Each
// plain listener hit-tests its node as the engine's menus do (the visiting
// camera's ray against the node's rectangle) and claims what it hits; the
// widgets apply their own hit rule, highlight, hand each phase to their
// parent, fire their callbacks and take the focus. The sets take turns in
// blocks, so that drift hits both alike.
//
// Prints the median cycle time of each and their ratio.
// Usage: lark_ui_touch_bench [cycles]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ListenerGrid.h"
#include "bench/support/PbufferView.h"
#include "bench/support/TouchPhases.h"
#include "bench/support/WidgetGrid.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/NodeHitTest.h"
#include "lark/scene/Scene.h"
#include "lark/ui/Widget.h"

namespace {

using namespace lark;

constexpr int kWidth = bench::kGridWindowWidth;
constexpr int kHeight = bench::kGridWindowHeight;
constexpr int kCount = bench::kGridCount;
constexpr float kSide = bench::kGridSide;

// 1,000 touch-enabled widgets under one container widget.
Node* widgetSet(long* clicks) {
    ui::Widget* container = ui::Widget::create();
    container->setAnchorPoint(Vec2::ZERO);
    container->setContentSize(Size(kWidth, kHeight));
    for (int i = 0; i < kCount; ++i) {
        ui::Widget* widget = ui::Widget::create();
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setContentSize(Size(kSide, kSide));
        widget->setPosition(bench::gridCellOf(i));
        widget->setTouchEnabled(true);
        widget->addClickEventListener([clicks](Ref*) { ++*clicks; });
        container->addChild(widget);
    }
    return container;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Microseconds of each of `cycles` touch cycles.
void sample(bench::TouchPhases& phases, EventDispatcher* dispatcher, int cycles, std::vector<double>* times) {
    for (int i = 0; i < cycles; ++i) {
        const auto start = std::chrono::steady_clock::now();
        phases.dispatchCycle(dispatcher);
        const auto end = std::chrono::steady_clock::now();
        times->push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::max(12, std::atoi(argv[1])) : 600;
    std::string reason;
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(kWidth, kHeight, &reason);
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "no headless GL context: %s\n", reason.c_str());
        return 1;
    }
    Director* director = Director::getInstance();
    auto* view = new bench::PbufferView(context.get());
    director->setOpenGLView(view);
    view->release();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();

    long clicks = 0;
    long claims = 0;
    Node* widgets = widgetSet(&clicks);
    widgets->retain();
    Node* listeners = bench::listenerGrid(dispatcher, kCount, kSide, &claims);
    listeners->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // The finger on the first node of a set, GL (5, 5): a window point.
    Touch touch;
    touch.setTouchInfo(0, 5.0f, static_cast<float>(kHeight) - 5.0f);
    std::vector<Touch*> list = {&touch};
    bench::TouchPhases phases(list);

    std::vector<double> widgetTimes;
    std::vector<double> listenerTimes;
    std::vector<double> warmUp;
    long widgetCycles = 0;
    long listenerCycles = 0;
    constexpr int kBlocks = 6;
    for (int block = 0; block < kBlocks; ++block) {
        for (Node* set : {widgets, listeners}) {
            scene->addChild(set);
            // The first dispatch after the change sorts the listeners anew.
            sample(phases, dispatcher, 3, &warmUp);
            const int count = cycles / kBlocks;
            sample(phases, dispatcher, count, set == widgets ? &widgetTimes : &listenerTimes);
            (set == widgets ? widgetCycles : listenerCycles) += count + 3;
            set->removeFromParent();
        }
    }
    if (clicks != widgetCycles || claims != listenerCycles) {
        std::fprintf(stderr, "the first node did not get every touch: %ld of %ld clicks, %ld of %ld claims\n",
                     clicks, widgetCycles, claims, listenerCycles);
        return 1;
    }
    const double widgetMedian = median(widgetTimes);
    const double listenerMedian = median(listenerTimes);
    std::printf("touch cycle through %d nodes, %zu cycles each (median)\n", kCount, widgetTimes.size());
    std::printf("  widgets:         %9.1f us\n", widgetMedian);
    std::printf("  plain listeners: %9.1f us\n", listenerMedian);
    std::printf("  ratio:           %9.2f\n", listenerMedian > 0.0 ? widgetMedian / listenerMedian : 0.0);

    widgets->release();
    listeners->release();
    director->end();
    director->mainLoop();
    return 0;
}
