// The controller component and its input delegate: touches, keys and
// acceleration injected into the director's event dispatcher (acceleration
// through the device's motion source), against listeners of the scene
// graph; and its owner's per-frame update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventKeyboard.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventTouch.h"
#include "lark/base/ObjectFactory.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "lark/base/Touch.h"
#include "lark/platform/ios/Accelerometer.h"
#include "lark/platform/ios/Device.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "lark/studio/ComController.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::LogCapture;

// Notes every handler the listeners reach.
class RecordingController : public ComController {
public:
    // The pool holds the new controller's only reference, so clearing the pool destroys it unless
    // a test retains it or adds it to a node. The tests about destruction depend on this.
    static RecordingController* create() { return lark::createAutoreleased<RecordingController>(); }

    // Passes on the base class's answer, because that answer decides whether the touch is claimed,
    // and so whether its end arrives here and whether other listeners can be kept from it.
    bool handleTouchBegan(lark::Touch* touch, lark::Event* event) override {
        calls.push_back("began");
        return ComController::handleTouchBegan(touch, event);
    }
    // This handler and the ones below return nothing that the dispatcher acts on, so they only
    // note the call and leave the base class out.
    void handleTouchEnded(lark::Touch*, lark::Event*) override { calls.push_back("ended"); }
    void handleTouchesBegan(const std::vector<lark::Touch*>&, lark::Event*) override {
        calls.push_back("touches");
    }
    void handleKeyPressed(lark::EventKeyboard::KeyCode, lark::Event*) override { calls.push_back("pressed"); }
    void handleKeyReleased(lark::EventKeyboard::KeyCode, lark::Event*) override {
        calls.push_back("released");
    }
    void handleAcceleration(lark::Acceleration*, lark::Event*) override { calls.push_back("acceleration"); }

    std::vector<std::string> calls;
};

// A node that counts its per-frame updates.
class CountingNode : public lark::Node {
public:
    static CountingNode* create() { return lark::createAutoreleased<CountingNode>(); }
    // Counts first, then runs the node's ordinary update, so counting takes nothing away from the
    // node's behaviour.
    void update(float delta) override {
        ++updates;
        lark::Node::update(delta);
    }
    int updates = 0;
};

// Gives each test a running scene and ways to inject a touch, a key press or an acceleration
// sample. What a controller hears goes into its own calls list, while what the fixture's listeners
// hear goes into seen, so a test can tell who got an event and who was kept from it.
class ComControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = lark::test::startHeadlessDirectorWithScene(lark::Size(960.0f, 640.0f));
        dispatcher = lark::Director::getInstance()->getEventDispatcher();
    }
    void TearDown() override {
        // Controllers go first, while the event dispatcher and the accelerometer they detach from
        // still exist. The accelerometer's instance goes next, so its on or off state doesn't
        // reach the following test.
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        lark::AccelerometerDispatcher::destroyInstance();
        lark::test::shutDownDirector();
    }

    // A node of the scene whose listener claims and swallows every touch,
    // and a listener after it that would hear what it leaves.
    void addSceneGraphListener() {
        lark::Node* node = lark::Node::create();
        scene->addChild(node);
        auto* listener = lark::EventListenerTouchOneByOne::create();
        // Swallowing takes effect only together with the true returned from onTouchBegan below: a
        // touch that isn't claimed is passed on.
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](lark::Touch*, lark::Event*) {
            seen.push_back("scene graph");
            return true;
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        auto* late = lark::EventListenerTouchAllAtOnce::create();
        late->onTouchesBegan = [this](const std::vector<lark::Touch*>&, lark::Event*) {
            seen.push_back("all at once");
        };
        // A fixed priority above zero comes after the node-ordered listeners, as one below zero
        // comes before them.
        dispatcher->addEventListenerWithFixedPriority(late, 1);
    }

    // Sends one finger, with id 0 at (10, 10). The touch and the event live on the stack, so they
    // are gone once the dispatch returns and a listener must not keep pointers to them.
    void touch(lark::EventTouch::EventCode code) {
        lark::Touch finger;
        finger.setTouchInfo(0, 10.0f, 10.0f);
        lark::EventTouch event;
        event.setTouches({&finger});
        event.setEventCode(code);
        dispatcher->dispatchEvent(&event);
    }
    // A one-by-one listener hears the end only of a touch whose beginning it claimed, so "ended"
    // in a list also shows that the claim was made.
    void tap() {
        touch(lark::EventTouch::EventCode::BEGAN);
        touch(lark::EventTouch::EventCode::ENDED);
    }
    // Sends a press and then a release of the same key code. The recording handlers ignore the
    // code, so its value doesn't affect the result.
    void key() {
        lark::EventKeyboard pressed(static_cast<lark::EventKeyboard::KeyCode>(6), true);
        dispatcher->dispatchEvent(&pressed);
        lark::EventKeyboard released(static_cast<lark::EventKeyboard::KeyCode>(6), false);
        dispatcher->dispatchEvent(&released);
    }
    // A sample from the device's sensor, delivered at the next frame.
    void accelerate() {
        lark::AccelerometerDispatcher::getInstance()->getMotionSource()->pushSample({0.1, 0.2, 0.3, 1.0});
        lark::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }

    lark::Scene* scene = nullptr;
    lark::EventDispatcher* dispatcher = nullptr;
    // Holds entries in the order the listeners were reached.
    std::vector<std::string> seen;
};

TEST_F(ComControllerTest, ANewControllerHasEveryInputOff) {
    lark::Ref* made = lark::ObjectFactory::getInstance()->createObject("ComController");
    auto* controller = dynamic_cast<ComController*>(made);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getName(), "LKComController");
    EXPECT_FALSE(controller->isTouchEnabled());
    EXPECT_FALSE(controller->isKeypadEnabled());
    EXPECT_FALSE(controller->isAccelerometerEnabled());
    // Touches start out at priority -1 in the all-at-once mode, so a test about claiming has to
    // choose the one-by-one mode itself.
    EXPECT_EQ(controller->getTouchPriority(), -1);
    EXPECT_EQ(controller->getTouchMode(), InputDelegate::kTouchesAllAtOnce);
    EXPECT_EQ(controller->getTouchListener(), nullptr);
}

// Fixed priority -1 comes before every node-ordered listener, and the
// handler claims: a swallowed touch reaches no other listener.
TEST_F(ComControllerTest, OneByOneAtPriorityMinusOneSwallowsEveryTouchBeforeTheSceneGraph) {
    addSceneGraphListener();
    RecordingController* controller = RecordingController::create();
    // The mode is set while touch is still off, so turning touch on makes a listener of the right
    // kind at once and has none to replace.
    controller->setTouchMode(InputDelegate::kTouchesOneByOne);
    controller->setTouchEnabled(true);
    tap();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"began", "ended"}));
    EXPECT_TRUE(seen.empty());

    // With the controller out of the way the same tap gets through to the scene. It leaves a
    // single entry, since the node's listener has no handler for the end of a touch and swallows
    // it before the all-at-once listener. The controller's list stays at its two earlier entries.
    controller->setTouchEnabled(false);
    tap();
    EXPECT_EQ(seen, (std::vector<std::string>{"scene graph"}));
    EXPECT_EQ(controller->calls.size(), 2u);
}

TEST_F(ComControllerTest, AllAtOnceHearsTheTouchesNobodySwallowed) {
    RecordingController* controller = RecordingController::create();
    controller->setTouchEnabled(true);
    tap();
    // The tap sends two events, but the recording class notes only the beginning in this mode,
    // hence one entry.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"touches"}));
}

TEST_F(ComControllerTest, APriorityChangedWhileOffIsStoredAndUsedWhenTouchIsTurnedOn) {
    addSceneGraphListener();
    RecordingController* controller = RecordingController::create();
    controller->setTouchMode(InputDelegate::kTouchesOneByOne);
    // With touch off there is no listener to change, so the value is only stored, and
    // getTouchListener stays null until touch is turned on.
    controller->setTouchPriority(5);
    EXPECT_EQ(controller->getTouchPriority(), 5);
    EXPECT_EQ(controller->getTouchListener(), nullptr);
    controller->setTouchEnabled(true);
    ASSERT_NE(controller->getTouchListener(), nullptr);
    EXPECT_EQ(controller->getTouchListener()->getFixedPriority(), 5);
    // After the scene graph now, which claims and swallows.
    tap();
    EXPECT_EQ(seen, (std::vector<std::string>{"scene graph"}));
    EXPECT_TRUE(controller->calls.empty());
}

TEST_F(ComControllerTest, AModeOrPriorityChangeWhileOnReplacesTheListener) {
    RecordingController* controller = RecordingController::create();
    controller->setTouchEnabled(true);
    const lark::EventListener* allAtOnce = controller->getTouchListener();
    // Changing the mode while touch is on must leave a listener in place, now of the one-by-one
    // type.
    controller->setTouchMode(InputDelegate::kTouchesOneByOne);
    ASSERT_NE(controller->getTouchListener(), nullptr);
    EXPECT_EQ(controller->getTouchListener()->getType(), lark::EventListener::Type::TOUCH_ONE_BY_ONE);
    EXPECT_NE(controller->getTouchListener(), allAtOnce);
    // The second replacement must keep the mode chosen before it. The tap checks both changes
    // together: a lost mode, or an all-at-once listener left behind, would put "touches" in the
    // list.
    controller->setTouchPriority(-7);
    EXPECT_EQ(controller->getTouchListener()->getFixedPriority(), -7);
    tap();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"began", "ended"}));
}

// Checked twice over: the listener pointers stay the same across the second call, and one event of
// each kind is noted once, where a doubled listener would note it twice.
TEST_F(ComControllerTest, EnablingAnInputTwiceKeepsOneListener) {
    RecordingController* controller = RecordingController::create();
    controller->setTouchMode(InputDelegate::kTouchesOneByOne);
    controller->setTouchEnabled(true);
    const lark::EventListener* touchListener = controller->getTouchListener();
    controller->setTouchEnabled(true);
    controller->setKeypadEnabled(true);
    const lark::EventListener* keyboardListener = controller->getKeyboardListener();
    controller->setKeypadEnabled(true);
    controller->setAccelerometerEnabled(true);
    const lark::EventListener* accelerationListener = controller->getAccelerationListener();
    controller->setAccelerometerEnabled(true);
    EXPECT_EQ(controller->getTouchListener(), touchListener);
    EXPECT_EQ(controller->getKeyboardListener(), keyboardListener);
    EXPECT_EQ(controller->getAccelerationListener(), accelerationListener);

    // Only the beginning is sent, so the expected list has "began" without "ended". The rest of
    // the list follows the order of the three calls here.
    touch(lark::EventTouch::EventCode::BEGAN);
    key();
    accelerate();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"began", "pressed", "released", "acceleration"}));
}

TEST_F(ComControllerTest, TheAccelerometerFollowsTheDelegate) {
    RecordingController* controller = RecordingController::create();
    controller->setAccelerometerEnabled(true);
    EXPECT_TRUE(lark::AccelerometerDispatcher::getInstance()->isAccelerometerEnabled());
    // The sample is delivered while the input is on, which accounts for the single entry checked
    // at the end.
    accelerate();
    controller->setAccelerometerEnabled(false);
    EXPECT_FALSE(lark::AccelerometerDispatcher::getInstance()->isAccelerometerEnabled());
    EXPECT_EQ(controller->getAccelerationListener(), nullptr);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"acceleration"}));
}

// The device's accelerometer is shared: a delegate that never turned it on
// leaves it as it found it; one that did turns it off when it goes.
TEST_F(ComControllerTest, DestroyingADelegateTurnsTheAccelerometerOffOnlyWhenItHadTurnedItOn) {
    // Turned on through the device itself, so no delegate is responsible for it.
    lark::Device::setAccelerometerEnabled(true);
    ComController* bystander = ComController::create();
    // Gives the bystander a touch listener to remove when it is destroyed, so its cleanup has work
    // to do and still must not reach the accelerometer.
    bystander->setTouchEnabled(true);
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(lark::AccelerometerDispatcher::getInstance()->isAccelerometerEnabled());

    ComController* user = ComController::create();
    // The accelerometer is already on from the direct call above, yet it ends up off when this
    // delegate goes. The state is a plain switch and not a count of users.
    user->setAccelerometerEnabled(true);
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(lark::AccelerometerDispatcher::getInstance()->isAccelerometerEnabled());
}

TEST_F(ComControllerTest, DestroyingADelegateRemovesItsListeners) {
    addSceneGraphListener();
    RecordingController* controller = RecordingController::create();
    controller->setTouchMode(InputDelegate::kTouchesOneByOne);
    controller->setTouchEnabled(true);
    controller->setKeypadEnabled(true);
    // Destroys the controller, so the pointer must not be used from here on; the test judges by
    // seen alone. The scene and its listeners survive the clearing.
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    tap();
    key();
    // A listener left behind at priority -1 would have claimed the tap first and kept it from the
    // scene. The key press has no listener to reach and only has to pass without harm.
    EXPECT_EQ(seen, (std::vector<std::string>{"scene graph"}));
}

// The dispatcher refuses priority 0; the listener the delegate made for it
// must still be safe to remove after the frame's pool has drained.
TEST_F(ComControllerTest, AListenerTheDispatcherRefusedIsRemovedSafely) {
    RecordingController* controller = RecordingController::create();
    // Keeps the controller alive through the pool clearings below, which would otherwise destroy
    // it. The release at the end balances this.
    controller->retain();
    controller->setTouchPriority(0);
    // Set up before touch is turned on, since that call is what writes the refusal to the log.
    LogCapture log;
    controller->setTouchEnabled(true);
    EXPECT_TRUE(log.contains("fixed priority 0"));
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    controller->setTouchEnabled(false);
    // Goes through the refusal again and this time leaves touch on, so the final release destroys
    // a controller that still holds a refused listener after the pool was cleared.
    controller->setTouchEnabled(true);
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    tap();
    // A refused listener isn't registered, so the tap goes unheard although touch counts as turned
    // on.
    EXPECT_TRUE(controller->calls.empty());
    controller->release();
}

TEST_F(ComControllerTest, TheOwnerIsUpdatedEveryFrame) {
    CountingNode* owner = CountingNode::create();
    scene->addChild(owner);
    ComController* controller = ComController::create();
    // Nothing here schedules the owner's update directly; adding the component is what asks for
    // it. Three frames then give exactly three updates.
    ASSERT_TRUE(owner->addComponent(controller));
    lark::Scheduler* scheduler = lark::Director::getInstance()->getScheduler();
    for (int frame = 0; frame < 3; ++frame) scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(owner->updates, 3);

    // Entering the scene asks again (a node that left has no update).
    CountingNode* later = CountingNode::create();
    ComController* second = ComController::create();
    later->addComponent(second);
    // Takes back the update that adding the component asked for, so the one counted below can come
    // only from entering the scene.
    later->unscheduleUpdate();
    // The scene is already running, so adding the node makes it enter at once, and the next frame
    // updates it.
    scene->addChild(later);
    scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(later->updates, 1);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
