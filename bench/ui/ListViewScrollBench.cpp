// A list of 1,000 items scrolled by a finger, one move per frame, beside the
// same picture as a plain node tree moved by the same offsets; and the cost
// of one drag step without drawing for 10 and for 1,000 items.
//
// Draw: a 300 x 600 vertical ListView at (330, 20) of the 960 x 640 window
// holds 1,000 items, each a 300 x 40 Layout with a solid colour background
// and a Label. The plain set is a ClippingNode with a rectangular stencil of
// the same rectangle holding 1,000 LayerColor + Label pairs at the items'
// places; after each move of the finger it is put where the list's content
// is. Both stay in the scene and take turns being visible, one frame each
// per iteration (the director's frame on the headless context, waited for
// on presenting). Counters: median milliseconds per frame of each and
// their ratio (list over plain; target 1.5 at most).
//
// Drag step (same run, after the frames): a MOVED touch through the
// director's dispatcher into a list of 10 and into one of 1,000 items, not
// drawn, 600 steps each in 9 alternating rounds. Counters: median
// microseconds per step of each and their ratio (1,000 over 10; target 1.2
// at most).
//
// Measured without the client's allocator settings; fix LP_NUM_THREADS when
// comparing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/PbufferView.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Touch.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/scene/ClippingNode.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/Scene.h"
#include "lark/text/Label.h"
#include "lark/ui/ListView.h"

namespace {

using namespace lark;

constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 640;
constexpr int kItems = 1000;
constexpr float kItemWidth = 300.0f;
constexpr float kItemHeight = 40.0f;
const Vec2 kListOrigin(330.0f, 20.0f);
const Size kListSize(300.0f, 600.0f);
// Points per move; the direction turns every kMovesPerSweep moves so the
// content stays inside.
constexpr float kMove = 6.0f;
constexpr int kMovesPerSweep = 150;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Color3B listBenchColourOf(int i) {
    return Color3B(static_cast<uint8_t>(40 + (i * 37) % 200), static_cast<uint8_t>(40 + (i * 91) % 200),
                   static_cast<uint8_t>(40 + (i * 53) % 200));
}

std::string itemText(int i) {
    return "Item " + std::to_string(i);
}

ui::ListView* listOfItems(int count) {
    ui::ListView* list = ui::ListView::create();
    list->setContentSize(kListSize);
    list->setPosition(kListOrigin);
    list->setScrollBarEnabled(false);
    for (int i = 0; i < count; ++i) {
        ui::Layout* item = ui::Layout::create();
        item->setContentSize(Size(kItemWidth, kItemHeight));
        item->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
        item->setBackGroundColor(listBenchColourOf(i));
        Label* label = Label::createWithTTF(itemText(i), kFontFile, 16);
        label->setPosition(Vec2(kItemWidth / 2.0f, kItemHeight / 2.0f));
        item->addChild(label);
        list->pushBackCustomItem(item);
    }
    list->doLayout();
    return list;
}

// The same picture as plain nodes, items placed where the list put its.
ClippingNode* plainTreeLike(ui::ListView* list, Node** content) {
    DrawNode* stencil = DrawNode::create();
    stencil->drawSolidRect(Vec2::ZERO, Vec2(kListSize.width, kListSize.height),
                           Color4F(1.0f, 1.0f, 1.0f, 1.0f));
    ClippingNode* clipping = ClippingNode::create(stencil);
    clipping->setPosition(kListOrigin);
    *content = Node::create();
    clipping->addChild(*content);
    for (int i = 0; i < static_cast<int>(list->getItems().size()); ++i) {
        const Vec2 place = list->getItem(i)->getPosition();
        LayerColor* layer = LayerColor::create(Color4B(listBenchColourOf(i), 255), kItemWidth, kItemHeight);
        layer->setPosition(place);
        (*content)->addChild(layer);
        Label* label = Label::createWithTTF(itemText(i), kFontFile, 16);
        label->setPosition(place + Vec2(kItemWidth / 2.0f, kItemHeight / 2.0f));
        (*content)->addChild(label);
    }
    (*content)->setPosition(list->getInnerContainerPosition());
    return clipping;
}

double listBenchMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A headless context and a director drawing into it, running `scene`.
struct ListBenchStage {
    bool start(Scene** scene, std::string* reason) {
        context = HeadlessGLContext::create(kWindowWidth, kWindowHeight, reason);
        if (!context || !context->makeCurrent()) {
            return false;
        }
        Director* director = bench::startDirectorOnPbuffer(context.get());
        director->getEventDispatcher()->setEnabled(true);
        *scene = Scene::create();
        director->runWithScene(*scene);
        director->mainLoop();
        return true;
    }
    ~ListBenchStage() {
        if (context) {
            Director* director = Director::getInstance();
            director->end();
            director->mainLoop();
        }
    }
    std::unique_ptr<HeadlessGLContext> context;
};

// One finger on the list, moved kMove points per step, sweeping up and
// down.
class ListBenchFinger {
public:
    explicit ListBenchFinger(EventDispatcher* dispatcher) : _dispatcher(dispatcher) {
        send(EventTouch::EventCode::BEGAN);
    }
    ~ListBenchFinger() { send(EventTouch::EventCode::ENDED); }

    void move() {
        _y += (_moves / kMovesPerSweep) % 2 == 0 ? kMove : -kMove;
        ++_moves;
        send(EventTouch::EventCode::MOVED);
    }

private:
    void send(EventTouch::EventCode code) {
        // Touch coordinates have their origin at the top.
        _touch.setTouchInfo(0, kListOrigin.x + 150.0f, static_cast<float>(kWindowHeight) - _y);
        EventTouch event;
        event.setTouches({&_touch});
        event.setEventCode(code);
        _dispatcher->dispatchEvent(&event);
    }

    EventDispatcher* _dispatcher;
    Touch _touch;
    float _y = kListOrigin.y + 100.0f;
    int _moves = 0;
};

double frameMillisecondsOf(Director* director) {
    const auto start = std::chrono::steady_clock::now();
    director->mainLoop();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Median microseconds of one drag step into a list of `count` items.
double dragStepMicroseconds(Scene* scene, int count, int steps) {
    ui::ListView* list = listOfItems(count);
    scene->addChild(list);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(steps));
    {
        ListBenchFinger finger(Director::getInstance()->getEventDispatcher());
        for (int i = 0; i < steps; ++i) {
            const auto start = std::chrono::steady_clock::now();
            finger.move();
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    list->removeFromParent();
    return listBenchMedian(times);
}

void BM_ListViewScrollDraw(benchmark::State& state) {
    ListBenchStage stage;
    Scene* scene = nullptr;
    std::string reason;
    if (!stage.start(&scene, &reason)) {
        state.SkipWithError(("no headless GL context: " + reason).c_str());
        return;
    }
    Director* director = Director::getInstance();
    ui::ListView* list = listOfItems(kItems);
    Node* plainContent = nullptr;
    ClippingNode* plain = plainTreeLike(list, &plainContent);
    scene->addChild(list);
    scene->addChild(plain);
    PoolManager::getInstance()->getCurrentPool()->clear();

    std::vector<double> listTimes;
    std::vector<double> plainTimes;
    const Vec2 start = list->getInnerContainerPosition();
    bool scrolled = false;
    {
        ListBenchFinger finger(director->getEventDispatcher());
        for (auto _ : state) {
            list->setVisible(true);
            plain->setVisible(false);
            finger.move();
            plainContent->setPosition(list->getInnerContainerPosition());
            scrolled = scrolled || list->getInnerContainerPosition() != start;
            const double listTime = frameMillisecondsOf(director);
            list->setVisible(false);
            plain->setVisible(true);
            plainTimes.push_back(frameMillisecondsOf(director));
            listTimes.push_back(listTime);
            state.SetIterationTime(listTime / 1e3);
        }
    }
    const double listMedian = listBenchMedian(listTimes);
    const double plainMedian = listBenchMedian(plainTimes);
    state.counters["list_ms"] = listMedian;
    state.counters["plain_ms"] = plainMedian;
    state.counters["list_over_plain"] = plainMedian > 0.0 ? listMedian / plainMedian : 0.0;
    if (!scrolled) {
        state.SkipWithError("the finger did not scroll the list");
    }

    // Drag steps without drawing, on the same stage: the list hidden.
    list->setVisible(false);
    plain->setVisible(false);
    std::vector<double> few;
    std::vector<double> many;
    for (int round = 0; round < 9; ++round) {
        few.push_back(dragStepMicroseconds(scene, 10, 600));
        many.push_back(dragStepMicroseconds(scene, kItems, 600));
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const double fewMedian = listBenchMedian(few);
    const double manyMedian = listBenchMedian(many);
    state.counters["step10_us"] = fewMedian;
    state.counters["step1000_us"] = manyMedian;
    state.counters["step1000_over_step10"] = fewMedian > 0.0 ? manyMedian / fewMedian : 0.0;
}

BENCHMARK(BM_ListViewScrollDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
