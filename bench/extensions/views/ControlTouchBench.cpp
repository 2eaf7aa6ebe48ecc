// A touch cycle (began, moved, ended of one finger) through 200 control
// buttons, beside the same cycle through 200 plain nodes with one-by-one
// listeners, in one run on the headless context.
//
// Both sets are 200 nodes of 20 x 20 points on the benchmarks' grid in a
// running scene; the finger lands on the first one added, drawn below the
// others, so that the began event visits every listener before it is
// claimed. Each plain listener hit-tests its node as the engine's menus do
// and claims what it hits; the buttons test their box, highlight (zooming),
// lay themselves out and send their events to a target. The sets take turns
// in blocks, so that drift hits both alike. Counters: median microseconds
// of a cycle of each and their ratio (buttons over plain).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/extensions/views/ViewsStage.h"
#include "bench/support/ListenerGrid.h"
#include "bench/support/TouchPhases.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/LabelProtocol.h"
#include "lark/extensions/ControlButton.h"
#include "lark/scene/Camera.h"
#include "lark/scene/NodeHitTest.h"

namespace {

using namespace lark;
using extension::Control;
using extension::ControlButton;

constexpr int kButtons = 200;
constexpr float kSide = bench::kGridSide;

// A title of the button's size that draws nothing: the cycle, not text.
class SizedTitle : public Node, public LabelProtocol {
public:
    static SizedTitle* create() {
        auto* title = new SizedTitle();
        title->init();
        title->setContentSize(Size(kSide, kSide));
        title->autorelease();
        return title;
    }
    void setString(const std::string& text) override { _text = text; }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

class Lifts : public Ref {
public:
    void heard(Ref* /*sender*/, Control::EventFlag /*event*/) { ++count; }
    long count = 0;
};

Node* buttonSet(Lifts* lifts) {
    Node* set = Node::create();
    for (int i = 0; i < kButtons; ++i) {
        ControlButton* button = ControlButton::create(SizedTitle::create(), ui::Scale9Sprite::create());
        button->setMargins(0, 0);
        button->setPosition(bench::gridCellOf(i) + Vec2(kSide / 2.0f, kSide / 2.0f));
        button->addTargetWithActionForControlEvents(lifts, static_cast<Control::ActionHandler>(&Lifts::heard),
                                                    Control::LIFT_WITHIN);
        set->addChild(button);
    }
    return set;
}

void BM_ControlButtonTouchCycle(benchmark::State& state) {
    bench::ViewsStage stage;
    std::string reason;
    if (!stage.open(&reason)) {
        state.SkipWithError(("no headless GL context: " + reason).c_str());
        return;
    }
    Lifts lifts;
    long claims = 0;
    Node* buttons = buttonSet(&lifts);
    buttons->retain();
    Node* listeners = bench::listenerGrid(stage.dispatcher, kButtons, kSide, &claims);
    listeners->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    Touch touch;
    touch.setTouchInfo(0, 5.0f, static_cast<float>(bench::kGridWindowHeight) - 5.0f);
    std::vector<Touch*> list = {&touch};
    bench::TouchPhases phases(list);

    std::vector<double> buttonTimes;
    std::vector<double> listenerTimes;
    long buttonCycles = 0;
    long listenerCycles = 0;
    for (auto _ : state) {
        double buttonTime = 0.0;
        for (Node* set : {buttons, listeners}) {
            stage.scene->addChild(set);
            // The first dispatch after the change sorts the listeners anew.
            phases.dispatchCycle(stage.dispatcher);
            const double time = bench::microsecondsOf([&]() { phases.dispatchCycle(stage.dispatcher); });
            if (set == buttons) {
                buttonTime = time;
                buttonTimes.push_back(time);
                buttonCycles += 2;
            } else {
                listenerTimes.push_back(time);
                listenerCycles += 2;
            }
            set->removeFromParent();
        }
        state.SetIterationTime(buttonTime / 1e6);
    }
    if (lifts.count != buttonCycles || claims != listenerCycles) {
        state.SkipWithError("the first node did not get every touch");
    }
    const double buttonMedian = bench::medianOf(buttonTimes);
    const double listenerMedian = bench::medianOf(listenerTimes);
    state.counters["buttons_us"] = buttonMedian;
    state.counters["plain_us"] = listenerMedian;
    state.counters["buttons_over_plain"] = listenerMedian > 0.0 ? buttonMedian / listenerMedian : 0.0;
    buttons->release();
    listeners->release();
}

BENCHMARK(BM_ControlButtonTouchCycle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
