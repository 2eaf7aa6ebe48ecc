// A touch through listeners bound to nodes: 500 nodes of a running scene,
// each with a one-by-one listener, walked in drawing order (topmost first)
// for a began / moved / ended cycle of one finger. The bottom node claims
// the touch, so every phase visits every listener. The order is sorted
// once; later cycles reuse it.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/TouchPhases.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"

namespace {

using namespace lark;

void BM_TouchDispatchNodeListeners(benchmark::State& state) {
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);
    Scene* scene = Scene::create();
    const int count = static_cast<int>(state.range(0));
    long claimed = 0;
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        node->setLocalZOrder(i % 7);
        scene->addChild(node);
        auto* listener = EventListenerTouchOneByOne::create();
        const bool claims = i == 0;
        listener->onTouchBegan = [claims, &claimed](Touch*, Event*) {
            claimed += claims ? 1 : 0;
            return claims;
        };
        listener->onTouchMoved = [](Touch*, Event*) {};
        listener->onTouchEnded = [](Touch*, Event*) {};
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
    // Node listeners are walked through the running scene's cameras.
    director->runWithScene(scene);
    director->mainLoop();

    Touch touch;
    touch.setTouchInfo(0, 10.0f, 10.0f);
    std::vector<Touch*> list = {&touch};
    lark::bench::TouchPhases phases(list);
    for (auto _ : state) {
        phases.dispatchCycle(dispatcher);
    }
    if (claimed != static_cast<long>(state.iterations())) {
        state.SkipWithError("the bottom node did not get every touch");
    }
    state.SetItemsProcessed(state.iterations() * 3);
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_TouchDispatchNodeListeners)->Arg(500);

}  // namespace
