// Event dispatch costs: a custom event heard by many listeners, and touch
// phases walking many fixed-priority one-by-one listeners.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/TouchPhases.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/EventDispatcher.h"

namespace {

using lark::Event;
using lark::EventCustom;
using lark::EventDispatcher;
using lark::EventListenerCustom;
using lark::EventListenerTouchOneByOne;
using lark::EventTouch;
using lark::Touch;

EventDispatcher* makeDispatcher() {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    return dispatcher;
}

// Listeners at distinct priorities, both signs; the order is sorted once.
void BM_CustomEventToListeners(benchmark::State& state) {
    EventDispatcher* dispatcher = makeDispatcher();
    const int count = static_cast<int>(state.range(0));
    long heard = 0;
    for (int i = 0; i < count; ++i) {
        const int priority = (i % 2 == 0 ? 1 : -1) * (i + 1);
        dispatcher->addEventListenerWithFixedPriority(
            EventListenerCustom::create("bench_event", [&heard](EventCustom*) { ++heard; }), priority);
    }
    EventCustom event("bench_event");
    for (auto _ : state) {
        dispatcher->dispatchEvent(&event);
    }
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(state.iterations() * count);
    dispatcher->release();
}
BENCHMARK(BM_CustomEventToListeners)->Arg(1000);

// The same, but one listener changes priority before every dispatch, so
// each dispatch re-sorts: the cost that the lazy sort avoids.
void BM_CustomEventToListenersResortingEachTime(benchmark::State& state) {
    EventDispatcher* dispatcher = makeDispatcher();
    const int count = static_cast<int>(state.range(0));
    std::vector<EventListenerCustom*> listeners;
    for (int i = 0; i < count; ++i) {
        auto* listener = EventListenerCustom::create("bench_event", [](EventCustom*) {});
        dispatcher->addEventListenerWithFixedPriority(listener, i + 1);
        listeners.push_back(listener);
    }
    EventCustom event("bench_event");
    int flip = 0;
    for (auto _ : state) {
        dispatcher->setPriority(listeners.front(), (++flip % 2 == 0) ? count + 1 : -1);
        dispatcher->dispatchEvent(&event);
    }
    state.SetItemsProcessed(state.iterations() * count);
    dispatcher->release();
}
BENCHMARK(BM_CustomEventToListenersResortingEachTime)->Arg(1000);

// A began / moved / ended cycle of `touches` fingers through `listeners`
// fixed-priority one-by-one listeners. The last listener claims every touch,
// so each phase walks the whole list for every finger.
void BM_TouchDispatchFixedPriority(benchmark::State& state) {
    EventDispatcher* dispatcher = makeDispatcher();
    const int listenerCount = static_cast<int>(state.range(0));
    const int touchCount = static_cast<int>(state.range(1));
    for (int i = 0; i < listenerCount; ++i) {
        auto* listener = EventListenerTouchOneByOne::create();
        const bool claims = i == listenerCount - 1;
        listener->onTouchBegan = [claims](Touch*, Event*) { return claims; };
        listener->onTouchMoved = [](Touch*, Event*) {};
        listener->onTouchEnded = [](Touch*, Event*) {};
        dispatcher->addEventListenerWithFixedPriority(listener,
                                                      i - listenerCount / 2 == 0 ? 1 : i - listenerCount / 2);
    }
    std::vector<Touch> touches(static_cast<std::size_t>(touchCount));
    std::vector<Touch*> list;
    for (int i = 0; i < touchCount; ++i) {
        touches[static_cast<std::size_t>(i)].setTouchInfo(i, static_cast<float>(i), 0.0f);
        list.push_back(&touches[static_cast<std::size_t>(i)]);
    }
    lark::bench::TouchPhases phases(list);
    for (auto _ : state) {
        phases.dispatchCycle(dispatcher);
    }
    state.SetItemsProcessed(state.iterations() * 3 * touchCount);
    dispatcher->release();
}
BENCHMARK(BM_TouchDispatchFixedPriority)->Args({100, 1})->Args({1000, 1})->Args({1000, 5})->Args({100, 15});

}  // namespace
