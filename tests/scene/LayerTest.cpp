// Layer input listeners and script hooks, and LayerMultiplex switching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventAcceleration.h"
#include "lark/base/EventKeyboard.h"
#include "lark/base/EventListenerAcceleration.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/Touch.h"
#include "lark/platform/ios/Accelerometer.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Layer.h"
#include "lark/scene/LayerMultiplex.h"
#include "lark/scene/LayerScriptEvents.h"
#include "lark/scene/Scene.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// A layer that notes every handler call.
class RecordingLayer : public Layer {
public:
    static RecordingLayer* create() {
        auto* layer = new RecordingLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(Touch* touch, Event* event) override {
        calls.push_back("began");
        return Layer::onTouchBegan(touch, event);
    }
    void onTouchesBegan(const std::vector<Touch*>&, Event*) override { calls.push_back("touches"); }
    void onKeyPressed(EventKeyboard::KeyCode, Event*) override { calls.push_back("pressed"); }
    void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event) override {
        calls.push_back("released");
        Layer::onKeyReleased(keyCode, event);
    }
    void onAcceleration(Acceleration* acceleration, Event* event) override {
        calls.push_back("acceleration");
        Layer::onAcceleration(acceleration, event);
    }
    void cleanup() override {
        ++cleanups;
        Layer::cleanup();
    }
    std::vector<std::string> calls;
    int cleanups = 0;
};

// Notes the type of every event and answers a fixed value.
class ScriptRecorder : public ScriptEngineProtocol {
public:
    ScriptRecorder(ScriptType type, std::vector<int32_t>* types, int answer)
        : _type(type), _types(types), _answer(answer) {}
    ScriptType scriptType() override { return _type; }
    int sendScriptEvent(ScriptEventRecord* event) override {
        if (event->type == kNodeEvent || event->type == kScriptActionEvent) {
            return 0;
        }
        _types->push_back(event->type);
        return _answer;
    }

private:
    ScriptType _type;
    std::vector<int32_t>* _types;
    int _answer;
};

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = test::startHeadlessDirectorWithScene(Size(960.0f, 640.0f));
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
    }

    void TearDown() override {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        AccelerometerDispatcher::getInstance()->setAccelerometerEnabled(false);
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
    }

    RecordingLayer* addLayer() {
        RecordingLayer* layer = RecordingLayer::create();
        scene->addChild(layer);
        return layer;
    }

    void touch(EventTouch::EventCode code = EventTouch::EventCode::BEGAN) {
        Touch finger;
        finger.setTouchInfo(0, 10.0f, 10.0f);
        EventTouch event;
        event.setTouches({&finger});
        event.setEventCode(code);
        dispatcher->dispatchEvent(&event);
    }

    void key(bool pressed) {
        EventKeyboard event(static_cast<EventKeyboard::KeyCode>(6), pressed);
        dispatcher->dispatchEvent(&event);
    }

    void accelerate() {
        Acceleration acceleration;
        EventAcceleration event(acceleration);
        dispatcher->dispatchEvent(&event);
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
};

TEST_F(LayerTest, IsAWindowSizedNodeWithInputsOff) {
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->getContentSize().equals(Size(960.0f, 640.0f)));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_EQ(layer->getTouchMode(), Layer::kTouchesAllAtOnce);
    EXPECT_TRUE(layer->isSwallowsTouches());
    layer->setTag(7);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 7>");
}

TEST_F(LayerTest, TouchListenerFollowsTheModeAndIsInstalledOnce) {
    struct Case {
        int32_t mode;
        const char* id;
        const char* call;
    };
    const Case cases[] = {
        {Layer::kTouchesAllAtOnce, "__lk_touch_all_at_once", "touches"},
        {Layer::kTouchesOneByOne, "__lk_touch_one_by_one", "began"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RecordingLayer* layer = addLayer();
        layer->setTouchMode(c.mode);
        layer->setTouchEnabled(true);
        EventListener* listener = layer->getTouchListener();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->getListenerID(), c.id);
        layer->setTouchEnabled(true);
        EXPECT_EQ(layer->getTouchListener(), listener);
        touch();
        EXPECT_EQ(layer->calls, std::vector<std::string>({c.call}));

        layer->setTouchEnabled(false);
        EXPECT_EQ(layer->getTouchListener(), nullptr);
        EXPECT_FALSE(dispatcher->hasEventListener(c.id));
        touch();
        EXPECT_EQ(layer->calls.size(), 1u);
        layer->removeFromParent();
    }
}

TEST_F(LayerTest, OneByOneLayerClaimsAndSwallowsTouches) {
    std::vector<std::string> below;
    Node* lower = Node::create();
    scene->addChild(lower);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&below](Touch*, Event*) {
        below.push_back("lower");
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, lower);

    RecordingLayer* layer = addLayer();
    layer->setTouchMode(Layer::kTouchesOneByOne);
    layer->setTouchEnabled(true);
    touch();
    EXPECT_EQ(layer->calls.size(), 1u);
    EXPECT_TRUE(below.empty());
    touch(EventTouch::EventCode::ENDED);

    layer->setSwallowsTouches(false);
    EXPECT_FALSE(static_cast<EventListenerTouchOneByOne*>(layer->getTouchListener())->isSwallowTouches());
    touch();
    EXPECT_EQ(layer->calls.size(), 2u);
    EXPECT_EQ(below.size(), 1u);
}

TEST_F(LayerTest, ChangingTheModeReplacesOnlyAnInstalledListener) {
    RecordingLayer* layer = addLayer();
    layer->setTouchMode(Layer::kTouchesOneByOne);
    EXPECT_EQ(layer->getTouchListener(), nullptr);

    layer->setTouchEnabled(true);
    layer->setTouchMode(Layer::kTouchesAllAtOnce);
    ASSERT_NE(layer->getTouchListener(), nullptr);
    EXPECT_EQ(layer->getTouchListener()->getListenerID(), "__lk_touch_all_at_once");
    EXPECT_FALSE(dispatcher->hasEventListener("__lk_touch_one_by_one"));
    touch();
    EXPECT_EQ(layer->calls, std::vector<std::string>({"touches"}));
}

TEST_F(LayerTest, KeyboardListenerReachesTheHandlersOnce) {
    RecordingLayer* layer = addLayer();
    layer->setKeyboardEnabled(true);
    EventListenerKeyboard* listener = layer->getKeyboardListener();
    ASSERT_NE(listener, nullptr);
    layer->setKeypadEnabled(true);
    EXPECT_EQ(layer->getKeyboardListener(), listener);
    EXPECT_TRUE(layer->isKeypadEnabled());
    key(true);
    key(false);
    EXPECT_EQ(layer->calls, std::vector<std::string>({"pressed", "released"}));

    layer->setKeyboardEnabled(false);
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerKeyboard::LISTENER_ID));
    key(true);
    EXPECT_EQ(layer->calls.size(), 2u);
}

TEST_F(LayerTest, AccelerometerSwitchesTheDeviceAndTheListener) {
    RecordingLayer* layer = addLayer();
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(AccelerometerDispatcher::getInstance()->isAccelerometerEnabled());
    EventListenerAcceleration* listener = layer->getAccelerationListener();
    ASSERT_NE(listener, nullptr);
    layer->setAccelerometerEnabled(true);
    EXPECT_EQ(layer->getAccelerationListener(), listener);
    layer->setAccelerometerInterval(0.1);
    accelerate();
    EXPECT_EQ(layer->calls, std::vector<std::string>({"acceleration"}));

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(AccelerometerDispatcher::getInstance()->isAccelerometerEnabled());
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
    accelerate();
    EXPECT_EQ(layer->calls.size(), 1u);
}

// A director reset drops every listener of the dispatcher while layers may
// live on; turning input off afterwards, or the layer dying, must not reach
// the listeners the layer registered.
TEST_F(LayerTest, InputTurnedOffAfterTheDispatcherDroppedItsListeners) {
    RecordingLayer* layer = addLayer();
    layer->setTouchEnabled(true);
    layer->setKeyboardEnabled(true);
    layer->setAccelerometerEnabled(true);
    dispatcher->removeAllEventListeners();
    PoolManager::getInstance()->getCurrentPool()->clear();

    layer->setTouchEnabled(false);
    layer->setKeyboardEnabled(false);
    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);

    RecordingLayer* kept = addLayer();
    kept->setTouchEnabled(true);
    kept->setKeyboardEnabled(true);
    dispatcher->removeAllEventListeners();
    PoolManager::getInstance()->getCurrentPool()->clear();
    kept->removeFromParent();
}

TEST_F(LayerTest, ScriptEventsDependOnTheEngineKind) {
    struct Case {
        ScriptType kind;
        int answer;
        bool claimed;
        std::vector<int32_t> types;
    };
    const Case cases[] = {
        {kScriptTypeNone, 1, true, {}},
        {kScriptTypeSecondary,
         0,
         false,
         {kTouchEvent, kTouchEvent, kTouchesEvent, kKeypadEvent, kAccelerometerEvent}},
        {kScriptTypeSecondary,
         1,
         true,
         {kTouchEvent, kTouchEvent, kTouchesEvent, kKeypadEvent, kAccelerometerEvent}},
        {kScriptTypeJavascript, 0, true, {kKeypadEvent, kAccelerometerEvent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.answer);
        std::vector<int32_t> types;
        if (c.kind != kScriptTypeNone) {
            ScriptEngineManager::getInstance()->setScriptEngine(new ScriptRecorder(c.kind, &types, c.answer));
        }
        Layer* layer = Layer::create();
        Touch finger;
        std::vector<Touch*> fingers{&finger};
        EXPECT_EQ(layer->onTouchBegan(&finger, nullptr), c.claimed);
        layer->onTouchEnded(&finger, nullptr);
        layer->onTouchesMoved(fingers, nullptr);
        layer->onKeyPressed(static_cast<EventKeyboard::KeyCode>(6), nullptr);
        layer->onKeyReleased(static_cast<EventKeyboard::KeyCode>(6), nullptr);
        Acceleration acceleration;
        layer->onAcceleration(&acceleration, nullptr);
        EXPECT_EQ(types, c.types);
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

// --- LayerMultiplex

class LayerMultiplexTest : public LayerTest {
protected:
    LayerMultiplex* makeMultiplex(int count) {
        Vector<Layer*> list;
        for (int i = 0; i < count; ++i) {
            layers.push_back(RecordingLayer::create());
            list.pushBack(layers.back());
        }
        LayerMultiplex* multiplex = LayerMultiplex::createWithArray(list);
        if (multiplex != nullptr) {
            scene->addChild(multiplex);
        }
        return multiplex;
    }

    std::vector<RecordingLayer*> layers;
};

TEST_F(LayerMultiplexTest, ShowsTheFirstLayerAndSwitches) {
    LayerMultiplex* multiplex = makeMultiplex(3);
    ASSERT_NE(multiplex, nullptr);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);
    EXPECT_EQ(layers[0]->getParent(), multiplex);
    EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = -1, Layers = 1");

    multiplex->switchTo(2);
    EXPECT_EQ(multiplex->getEnabledLayer(), 2u);
    EXPECT_EQ(layers[0]->getParent(), nullptr);
    EXPECT_EQ(layers[0]->cleanups, 1);
    EXPECT_EQ(layers[2]->getParent(), multiplex);
    EXPECT_TRUE(layers[2]->isRunning());
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);

    // Switching to the shown layer cleans it up and shows it again.
    multiplex->switchTo(2);
    EXPECT_EQ(layers[2]->cleanups, 1);
    EXPECT_EQ(layers[2]->getParent(), multiplex);
}

TEST_F(LayerMultiplexTest, BadIndexIsLoggedAndIgnored) {
    LayerMultiplex* multiplex = makeMultiplex(2);
    ASSERT_NE(multiplex, nullptr);
    for (uint32_t bad : {2u, 100u}) {
        test::LogCapture log;
        multiplex->switchTo(bad);
        multiplex->switchToAndReleaseMe(bad);
        EXPECT_TRUE(log.contains("LayerMultiplex::switchTo error: index"));
        EXPECT_TRUE(log.contains("LayerMultiplex::switchToAndReleaseMe error: index"));
        EXPECT_EQ(multiplex->getEnabledLayer(), 0u);
        EXPECT_EQ(layers[0]->getParent(), multiplex);
        EXPECT_EQ(layers[0]->cleanups, 0);
    }
}

TEST_F(LayerMultiplexTest, SwitchToAndReleaseMeDropsTheCurrentLayer) {
    LayerMultiplex* multiplex = makeMultiplex(2);
    ASSERT_NE(multiplex, nullptr);
    RecordingLayer* first = layers[0];
    first->retain();
    const unsigned held = first->getReferenceCount();

    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(layers[1]->getParent(), multiplex);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->cleanups, 1);
    // Neither the child list nor the multiplex's list holds it any more.
    EXPECT_EQ(first->getReferenceCount(), held - 2);
    EXPECT_EQ(multiplex->getLayerAt(0), nullptr);

    test::LogCapture log;
    multiplex->switchTo(0);
    EXPECT_TRUE(log.contains("LayerMultiplex::switchTo error: layer 0 was released"));
    EXPECT_EQ(multiplex->getEnabledLayer(), 1u);
    multiplex->switchToAndReleaseMe(1);
    EXPECT_TRUE(log.contains("switchToAndReleaseMe error: layer 1 is the one being released"));
    EXPECT_EQ(layers[1]->getParent(), multiplex);
    first->release();
}

TEST_F(LayerMultiplexTest, EmptyArrayIsRefusedAndAddedLayersWaitHidden) {
    {
        test::LogCapture log;
        EXPECT_EQ(LayerMultiplex::createWithArray(Vector<Layer*>()), nullptr);
        EXPECT_TRUE(log.contains("LayerMultiplex::initWithArray error"));
    }
    LayerMultiplex* multiplex = LayerMultiplex::create();
    ASSERT_NE(multiplex, nullptr);
    EXPECT_TRUE(multiplex->getContentSize().equals(Size(960.0f, 640.0f)));
    RecordingLayer* added = RecordingLayer::create();
    multiplex->addLayer(added);
    EXPECT_EQ(multiplex->getLayerCount(), 1u);
    EXPECT_EQ(added->getParent(), nullptr);
    multiplex->switchTo(0);
    EXPECT_EQ(added->getParent(), multiplex);
}

TEST_F(LayerMultiplexTest, DestructionCleansUpHiddenLayers) {
    LayerMultiplex* multiplex = makeMultiplex(2);
    ASSERT_NE(multiplex, nullptr);
    RecordingLayer* hidden = layers[1];
    hidden->retain();
    multiplex->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(hidden->cleanups, 1);
    EXPECT_EQ(hidden->getReferenceCount(), 1u);
    hidden->release();
}

}  // namespace
}  // namespace lark
