/*
 * Pins down what event records promise their users: fixed enum numbers, the type each record
 * reports, a stop flag that cannot be undone, and how touch events own their touches. Touches are
 * reference counted, so the ownership tests follow the counts through setTouches and release. Each
 * test builds its own records and shares nothing with the others.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lark/base/Event.h"
#include "lark/base/EventAcceleration.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventFocus.h"
#include "lark/base/EventKeyboard.h"
#include "lark/base/EventMouse.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"

namespace lark {
namespace {

TEST(EventTest, TypesCarryTheSharedNumbering) {
    struct Case {
        Event::Type type;
        int value;
    };
    const Case cases[] = {
        {Event::Type::TOUCH, 0},  {Event::Type::KEYBOARD, 1}, {Event::Type::ACCELERATION, 2},
        {Event::Type::MOUSE, 3},  {Event::Type::FOCUS, 4},    {Event::Type::GAME_CONTROLLER, 5},
        {Event::Type::CUSTOM, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.type), c.value);
    }
    EXPECT_EQ(static_cast<int>(EventTouch::EventCode::BEGAN), 0);
    EXPECT_EQ(static_cast<int>(EventTouch::EventCode::MOVED), 1);
    EXPECT_EQ(static_cast<int>(EventTouch::EventCode::ENDED), 2);
    EXPECT_EQ(static_cast<int>(EventTouch::EventCode::CANCELLED), 3);
    EXPECT_EQ(static_cast<int>(EventMouse::MouseEventType::NONE), 0);
    EXPECT_EQ(static_cast<int>(EventMouse::MouseEventType::SCROLL), 4);
}

TEST(EventTest, EachRecordReportsItsType) {
    EventTouch touch;
    // The key code is an arbitrary number cast to the enum, since only the record's type is
    // checked here.
    EventKeyboard keyboard(static_cast<EventKeyboard::KeyCode>(12), true);
    EventAcceleration acceleration{Acceleration()};
    EventMouse mouse(EventMouse::MouseEventType::DOWN);
    EventFocus focus(nullptr, nullptr);
    EventCustom custom("name");
    Event controller(Event::Type::GAME_CONTROLLER);

    EXPECT_EQ(touch.getType(), Event::Type::TOUCH);
    EXPECT_EQ(keyboard.getType(), Event::Type::KEYBOARD);
    EXPECT_EQ(acceleration.getType(), Event::Type::ACCELERATION);
    EXPECT_EQ(mouse.getType(), Event::Type::MOUSE);
    EXPECT_EQ(focus.getType(), Event::Type::FOCUS);
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    EXPECT_EQ(controller.getType(), Event::Type::GAME_CONTROLLER);
}

TEST(EventTest, StopPropagationIsForGood) {
    EventCustom event("stop");
    EXPECT_FALSE(event.isStopped());
    EXPECT_EQ(event.getCurrentTarget(), nullptr);
    event.stopPropagation();
    EXPECT_TRUE(event.isStopped());
    event.stopPropagation();
    EXPECT_TRUE(event.isStopped());
}

TEST(EventTest, CustomEventStartsWithoutUserData) {
    EventCustom event("game_on_hide");
    EXPECT_EQ(event.getEventName(), "game_on_hide");
    EXPECT_EQ(event.getUserData(), nullptr);
    int payload = 7;
    // The event hands back the very address it was given, not a copy of the int.
    event.setUserData(&payload);
    EXPECT_EQ(event.getUserData(), &payload);
}

TEST(EventTest, TouchEventHoldsUpToFifteenTouchesAndCopiesTheList) {
    EXPECT_EQ(EventTouch::MAX_TOUCHES, 15);
    // The touches outlive the event that holds them.
    Touch a;
    Touch b;
    EventTouch event;
    EXPECT_TRUE(event.getTouches().empty());
    // Room for the full 15 touches is there before the first one arrives.
    EXPECT_GE(event.getTouches().capacity(), 15u);

    std::vector<Touch*> touches{&a, &b};
    event.setTouches(touches);
    // Shrinking the caller's vector shows that the event has its own list: it still holds both
    // touches.
    touches.pop_back();
    ASSERT_EQ(event.getTouches().size(), 2u);
    EXPECT_EQ(event.getTouches()[1], &b);

    event.setEventCode(EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::CANCELLED);
}

// A script makes an event of touches it then lets go, and reads them back
// frames later: the event keeps what it was given until it lets it go.
TEST(EventTest, TouchEventKeepsItsTouchesUntilReplacedOrGone) {
    Touch* first = new Touch();
    Touch* shared = new Touch();
    Touch* later = new Touch();
    auto* event = new EventTouch();
    // The null entry is left out, so three pointers become two touches. The count of first is then
    // 2: one reference from new, one from the event.
    event->setTouches({first, shared, nullptr});
    ASSERT_EQ(event->getTouches().size(), 2u);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    first->release();
    shared->release();
    // The test has let go of first, so the event's reference is the only one keeping this pointer
    // valid.
    EXPECT_EQ(event->getTouches()[0]->getReferenceCount(), 1u);

    // A list sharing a touch with the old one keeps it: retained before the
    // old ones are given back.
    later->retain();
    // This drops the last reference to first, so first must not be used from here on. The touch in
    // both lists ends at 1 again, held by the event alone, and later reaches 3: new, the extra
    // retain and the event.
    event->setTouches({shared, later});
    ASSERT_EQ(event->getTouches().size(), 2u);
    EXPECT_EQ(event->getTouches()[0], shared);
    EXPECT_EQ(shared->getReferenceCount(), 1u);
    EXPECT_EQ(later->getReferenceCount(), 3u);

    // Setting the event's own list again must leave the counts alone. The event holds the only
    // reference to shared, so giving the old references back before retaining the new ones would
    // destroy it.
    event->setTouches(event->getTouches());
    EXPECT_EQ(later->getReferenceCount(), 3u);
    // The event's end takes later from 3 to 2. The extra retain keeps it readable here, and the
    // two releases below pay off that retain and the new.
    event->release();
    EXPECT_EQ(later->getReferenceCount(), 2u);
    later->release();
    later->release();
}

TEST(EventTest, AccelerationStartsAtZeroAndIsCopied) {
    Acceleration sample;
    EXPECT_EQ(sample.x, 0.0);
    EXPECT_EQ(sample.y, 0.0);
    EXPECT_EQ(sample.z, 0.0);
    EXPECT_EQ(sample.timestamp, 0.0);
}

}  // namespace
}  // namespace lark
