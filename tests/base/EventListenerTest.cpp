/*
 * Checks the listener kinds: their type numbers and ids, when each counts as available, which
 * callback an event reaches, and what a clone takes over. In the dispatch tests a listener gets
 * its callbacks, is registered with the fixture's dispatcher, and then receives events built on
 * the stack. The callbacks record what they saw in locals captured by reference, which the test
 * compares afterwards. Registration comes after the callbacks are set, because availability
 * depends on them for several kinds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/EventAcceleration.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventFocus.h"
#include "lark/base/EventKeyboard.h"
#include "lark/base/EventListenerAcceleration.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/EventListenerFocus.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/base/EventListenerMouse.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventMouse.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {

namespace {

// Focus events only name widgets; any distinct addresses serve.
int widgetStorage[2];
// These point at plain ints, so they may be compared but must not be dereferenced.
ui::Widget* const kLosingWidget = reinterpret_cast<ui::Widget*>(&widgetStorage[0]);
ui::Widget* const kGettingWidget = reinterpret_cast<ui::Widget*>(&widgetStorage[1]);

// Gives each test its own dispatcher, so listeners registered by one test cannot react to events
// of another.
class EventListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
    }
    // The locals captured by a test's callbacks are gone by this time, so no event may be
    // dispatched from here on.
    void TearDown() override { dispatcher->release(); }

    EventDispatcher* dispatcher = nullptr;
};

TEST_F(EventListenerTest, KindsNumbersAndIds) {
    auto* oneByOne = EventListenerTouchOneByOne::create();
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    auto* keyboard = EventListenerKeyboard::create();
    auto* mouse = EventListenerMouse::create();
    auto* acceleration = EventListenerAcceleration::create(nullptr);
    auto* focus = EventListenerFocus::create();
    // A custom listener takes its id from the name passed in, while the other kinds have a fixed
    // one.
    auto* custom = EventListenerCustom::create("my_event", [](EventCustom*) {});

    // Pairs a listener with the number behind its type and its id. Comparing plain numbers makes
    // the test fail if the enum is reordered; the values run from 1 to 6 and then 8.
    struct Case {
        EventListener* listener;
        int kind;
        const char* id;
    };
    const Case cases[] = {
        {oneByOne, 1, "__lk_touch_one_by_one"},
        {allAtOnce, 2, "__lk_touch_all_at_once"},
        {keyboard, 3, "__lk_keyboard"},
        {mouse, 4, "__lk_mouse"},
        {acceleration, 5, "__lk_acceleration"},
        {focus, 6, "__lk_focus_event"},
        {custom, 8, "my_event"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(static_cast<int>(c.listener->getType()), c.kind) << c.id;
        EXPECT_EQ(c.listener->getListenerID(), c.id);
    }
    // The class constants must agree with the ids that the instances report above.
    EXPECT_EQ(EventListenerTouchOneByOne::LISTENER_ID, "__lk_touch_one_by_one");
    EXPECT_EQ(EventListenerTouchAllAtOnce::LISTENER_ID, "__lk_touch_all_at_once");
    EXPECT_EQ(EventListenerKeyboard::LISTENER_ID, "__lk_keyboard");
    EXPECT_EQ(EventListenerMouse::LISTENER_ID, "__lk_mouse");
    EXPECT_EQ(EventListenerAcceleration::LISTENER_ID, "__lk_acceleration");
    EXPECT_EQ(EventListenerFocus::LISTENER_ID, "__lk_focus_event");
}

TEST_F(EventListenerTest, FreshListenerIsEnabledPausedAndUnregistered) {
    auto* listener = EventListenerKeyboard::create();
    // Enabled and paused are separate flags, and a new listener has both set.
    EXPECT_TRUE(listener->isEnabled());
    EXPECT_TRUE(listener->isPaused());
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getFixedPriority(), 0);
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    listener->setEnabled(false);
    EXPECT_FALSE(listener->isEnabled());
}

TEST_F(EventListenerTest, TouchAvailability) {
    auto onlyMoved = EventListenerTouchOneByOne::create();
    // A moved callback alone is not enough for the one-by-one kind; it needs onTouchBegan, whose
    // result decides whether the listener claims the touch.
    onlyMoved->onTouchMoved = [](Touch*, Event*) {};
    EXPECT_FALSE(onlyMoved->checkAvailable());
    auto onlyBegan = EventListenerTouchOneByOne::create();
    onlyBegan->onTouchBegan = [](Touch*, Event*) { return true; };
    EXPECT_TRUE(onlyBegan->checkAvailable());

    using Setter = void (*)(EventListenerTouchAllAtOnce*);
    // Each entry fills in one of the four callbacks on a fresh listener, to show that any single
    // one makes the all-at-once kind available. The lambdas capture nothing, which lets them
    // convert to the plain function pointer type Setter.
    const Setter setters[] = {
        [](EventListenerTouchAllAtOnce* l) { l->onTouchesBegan = [](const std::vector<Touch*>&, Event*) {}; },
        [](EventListenerTouchAllAtOnce* l) { l->onTouchesMoved = [](const std::vector<Touch*>&, Event*) {}; },
        [](EventListenerTouchAllAtOnce* l) { l->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {}; },
        [](EventListenerTouchAllAtOnce* l) {
            l->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
        },
    };
    EXPECT_FALSE(EventListenerTouchAllAtOnce::create()->checkAvailable());
    for (Setter set : setters) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        set(listener);
        EXPECT_TRUE(listener->checkAvailable());
    }
}

TEST_F(EventListenerTest, OtherKindsAvailability) {
    auto* keyboard = EventListenerKeyboard::create();
    EXPECT_FALSE(keyboard->checkAvailable());
    // One of the two key callbacks is enough, so dispatching must cope with the other being empty.
    keyboard->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    EXPECT_TRUE(keyboard->checkAvailable());

    // Mouse and acceleration listeners are available with no callback set, so these kinds can be
    // registered while they have nothing to call.
    EXPECT_TRUE(EventListenerMouse::create()->checkAvailable());
    EXPECT_TRUE(EventListenerAcceleration::create(nullptr)->checkAvailable());

    auto* focus = EventListenerFocus::create();
    EXPECT_FALSE(focus->checkAvailable());
    focus->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
    EXPECT_TRUE(focus->checkAvailable());

    // Creating a custom listener without a callback still yields an object; it just reports itself
    // as unavailable.
    EXPECT_FALSE(EventListenerCustom::create("x", nullptr)->checkAvailable());
    EXPECT_TRUE(EventListenerCustom::create("x", [](EventCustom*) {})->checkAvailable());
}

TEST_F(EventListenerTest, KeyboardChoosesByPressedFlag) {
    std::vector<std::string> calls;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("pressed " + std::to_string(static_cast<int>(code)));
    };
    listener->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("released " + std::to_string(static_cast<int>(code)));
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    EventKeyboard down(static_cast<EventKeyboard::KeyCode>(140), true);
    // A negative code has to reach the callback unchanged, and the false flag selects
    // onKeyReleased.
    EventKeyboard up(static_cast<EventKeyboard::KeyCode>(-3), false);
    dispatcher->dispatchEvent(&down);
    dispatcher->dispatchEvent(&up);
    EXPECT_EQ(calls, (std::vector<std::string>{"pressed 140", "released -3"}));

    // A missing callback is skipped.
    listener->onKeyReleased = nullptr;
    // The listener is still registered, so the event reaches it with the callback gone; the list
    // stays at its two earlier entries.
    dispatcher->dispatchEvent(&up);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(EventListenerTest, MouseChoosesByEventType) {
    std::vector<int> calls;
    auto* listener = EventListenerMouse::create();
    listener->onMouseDown = [&](EventMouse*) { calls.push_back(1); };
    listener->onMouseUp = [&](EventMouse*) { calls.push_back(2); };
    listener->onMouseMove = [&](EventMouse*) { calls.push_back(3); };
    listener->onMouseScroll = [&](EventMouse*) { calls.push_back(4); };
    dispatcher->addEventListenerWithFixedPriority(listener, -1);

    // Six type values are sent but four calls are expected, in the order down, up, move, scroll.
    // The other two values must match no callback and be ignored.
    for (int type = 0; type <= 5; ++type) {
        EventMouse event(static_cast<EventMouse::MouseEventType>(type));
        dispatcher->dispatchEvent(&event);
    }
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(EventListenerTest, AccelerationHandsOverTheEventsCopy) {
    Acceleration sample;
    sample.x = 0.25;
    sample.y = -1.0;
    sample.z = 9.5;
    sample.timestamp = 12.0;
    EventAcceleration event(sample);
    // Changed after the event was built: the callback must still see 0.25, which shows that the
    // event took its own copy.
    sample.x = 100.0;

    Acceleration seen;
    Acceleration* seenAddress = nullptr;
    auto* listener = EventListenerAcceleration::create([&](Acceleration* acc, Event* e) {
        // Copies the values during the call, while the address is kept just for the comparison
        // with sample below.
        seen = *acc;
        seenAddress = acc;
        EXPECT_EQ(e, &event);
    });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(seen.x, 0.25);
    EXPECT_EQ(seen.y, -1.0);
    EXPECT_EQ(seen.z, 9.5);
    EXPECT_EQ(seen.timestamp, 12.0);
    EXPECT_NE(seenAddress, &sample);
}

// The acceleration kind is accepted without a callback and the focus
// callback may be cleared after acceptance: an event reaching either must
// not call an empty function.
TEST_F(EventListenerTest, EmptyAccelerationAndFocusCallbacksAreSkipped) {
    auto* acceleration = EventListenerAcceleration::create(nullptr);
    dispatcher->addEventListenerWithFixedPriority(acceleration, 1);
    EXPECT_TRUE(acceleration->isRegistered());
    // The braces matter: with parentheses around Acceleration() this line would declare a function
    // instead of an event.
    EventAcceleration accelerationEvent{Acceleration()};
    dispatcher->dispatchEvent(&accelerationEvent);

    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
    dispatcher->addEventListenerWithFixedPriority(focus, 1);
    // Cleared after registration because a focus listener without its callback is not available.
    // This leaves a registered listener with nothing to call.
    focus->onFocusChanged = nullptr;
    EventFocus focusEvent(nullptr, nullptr);
    dispatcher->dispatchEvent(&focusEvent);
    // There is no value to compare; getting here without a throw or a crash is the result.
    SUCCEED();
}

TEST_F(EventListenerTest, FocusPassesLosingThenGettingWidget) {
    ui::Widget* seenLosing = nullptr;
    ui::Widget* seenGetting = nullptr;
    auto* listener = EventListenerFocus::create();
    listener->onFocusChanged = [&](ui::Widget* lose, ui::Widget* get) {
        seenLosing = lose;
        seenGetting = get;
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    // The losing widget comes first, both here and in the callback. Two distinct pointers are
    // needed for a swapped order to show up.
    EventFocus event(kLosingWidget, kGettingWidget);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(seenLosing, kLosingWidget);
    EXPECT_EQ(seenGetting, kGettingWidget);
}

TEST_F(EventListenerTest, CustomListenerGetsTheCustomEvent) {
    EventCustom* seen = nullptr;
    auto* listener = EventListenerCustom::create("ping", [&](EventCustom* e) { seen = e; });
    dispatcher->addEventListenerWithFixedPriority(listener, 2);
    EventCustom event("ping");
    dispatcher->dispatchEvent(&event);
    // Comparing addresses shows that the listener receives the dispatched event itself and not a
    // copy.
    EXPECT_EQ(seen, &event);
}

TEST_F(EventListenerTest, ClonesCarryCallbacksButStartUnregisteredAndPaused) {
    int pressed = 0;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++pressed; };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    auto* keyboardCopy = keyboard->clone();
    ASSERT_NE(keyboardCopy, nullptr);
    EXPECT_FALSE(keyboardCopy->isRegistered());
    EXPECT_TRUE(keyboardCopy->isPaused());
    EXPECT_TRUE(keyboardCopy->isEnabled());
    // The original was registered with priority 1, yet the clone starts at 0: registration state
    // is not carried over.
    EXPECT_EQ(keyboardCopy->getFixedPriority(), 0);
    dispatcher->addEventListenerWithFixedPriority(keyboardCopy, 2);
    EventKeyboard down(static_cast<EventKeyboard::KeyCode>(1), true);
    dispatcher->dispatchEvent(&down);
    // Original and clone are both registered, with priorities 1 and 2, so one key event raises the
    // shared counter twice.
    EXPECT_EQ(pressed, 2);

    int named = 0;
    auto* custom = EventListenerCustom::create("named", [&](EventCustom*) { ++named; });
    auto* customCopy = custom->clone();
    EXPECT_EQ(customCopy->getListenerID(), "named");
    // Just the clone is registered, so the single call counted below must come from it. This also
    // shows that it kept the name, since the event is matched by "named".
    dispatcher->addEventListenerWithFixedPriority(customCopy, 1);
    dispatcher->dispatchCustomEvent("named");
    EXPECT_EQ(named, 1);

    int accelerated = 0;
    auto* acceleration = EventListenerAcceleration::create([&](Acceleration*, Event*) { ++accelerated; });
    // From here on the original stays unregistered and the clone is passed straight to the
    // dispatcher, so a count of 1 proves that the callback was copied.
    dispatcher->addEventListenerWithFixedPriority(acceleration->clone(), 1);
    EventAcceleration accelerationEvent{Acceleration()};
    dispatcher->dispatchEvent(&accelerationEvent);
    EXPECT_EQ(accelerated, 1);

    auto* mouse = EventListenerMouse::create();
    int downs = 0;
    mouse->onMouseDown = [&](EventMouse*) { ++downs; };
    dispatcher->addEventListenerWithFixedPriority(mouse->clone(), 1);
    EventMouse mouseEvent(EventMouse::MouseEventType::DOWN);
    dispatcher->dispatchEvent(&mouseEvent);
    EXPECT_EQ(downs, 1);

    auto* focus = EventListenerFocus::create();
    int focused = 0;
    focus->onFocusChanged = [&](ui::Widget*, ui::Widget*) { ++focused; };
    dispatcher->addEventListenerWithFixedPriority(focus->clone(), 1);
    EventFocus focusEvent(nullptr, nullptr);
    dispatcher->dispatchEvent(&focusEvent);
    EXPECT_EQ(focused, 1);

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
    auto* allAtOnceCopy = allAtOnce->clone();
    EXPECT_TRUE(allAtOnceCopy->checkAvailable());
    // A callback left empty in the original must stay empty in the clone and not be replaced by a
    // stub.
    EXPECT_FALSE(static_cast<bool>(allAtOnceCopy->onTouchesBegan));
}

TEST_F(EventListenerTest, OneByOneCloneKeepsClaimsAndSwallowing) {
    auto* listener = EventListenerTouchOneByOne::create();
    // Returning true claims the touch, which is what fills the list that the clone is expected to
    // copy.
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->setSwallowTouches(true);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    Touch first;
    Touch second;
    first.setTouchInfo(0, 1, 1);
    second.setTouchInfo(1, 2, 2);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    // Two touches in one event, so the claimed list can be checked for order as well as content.
    began.setTouches({&first, &second});
    dispatcher->dispatchEvent(&began);
    // An assertion that stops the test, because comparing the clone's claims means little unless
    // the original has claimed both touches.
    ASSERT_EQ(listener->getClaimedTouches(), (std::vector<Touch*>{&first, &second}));

    auto* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    // The clone takes over the claimed touches and the swallow flag along with the callback,
    // although it starts unregistered and paused like a new listener.
    EXPECT_EQ(copy->getClaimedTouches(), (std::vector<Touch*>{&first, &second}));
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isPaused());
    EXPECT_TRUE(static_cast<bool>(copy->onTouchBegan));
}

}  // namespace
}  // namespace lark
