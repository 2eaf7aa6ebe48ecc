/*
 * Sends hand-made touch events through an EventDispatcher and checks which listeners hear each
 * phase, and in what order. A one-by-one listener claims a touch by returning true from
 * onTouchBegan and hears the later phases only for touches it has claimed. If it also swallows, a
 * claimed touch goes no further, and all-at-once listeners receive a single list of whatever is
 * left. The tests register their listeners first, then send phases, then compare a shared text log
 * with the expected lines. A phase other than BEGAN reaches a one-by-one listener only after a
 * BEGAN for the same Touch object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/EventListenerCustom.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {
namespace {

using Code = EventTouch::EventCode;

// Holds the dispatcher, a fixed set of touches and the log that the listener callbacks append to.
// The callbacks capture the fixture through `this`, so they may run only while the test object is
// alive, which holds because dispatching is done inside the test bodies.
class TouchDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
        for (int i = 0; i < EventTouch::MAX_TOUCHES; ++i) {
            // Each id equals the array index, so "began 3" in a log line means touches[3], which
            // sits at (3, 6).
            touches[i].setTouchInfo(i, static_cast<float>(i), static_cast<float>(2 * i));
        }
    }
    // Gives back the reference that `new` in SetUp created; no test releases the dispatcher
    // itself.
    void TearDown() override { dispatcher->release(); }

    // One-by-one listener that logs "<name> <phase> <touch id>" and claims
    // the touches `claims` accepts.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, bool swallow,
                                         bool (*claims)(Touch*) = nullptr) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // `name` is captured by value because the parameter may refer to a temporary string that
        // is gone once this helper returns.
        listener->onTouchBegan = [this, name, claims](Touch* touch, Event*) {
            // Logged before the claim is decided, so a touch the listener refuses still leaves a
            // "began" line.
            record(name + " began " + std::to_string(touch->getID()));
            // Without a predicate the listener claims whatever it is offered.
            return claims == nullptr || claims(touch);
        };
        listener->onTouchMoved = [this, name](Touch* touch, Event*) {
            record(name + " moved " + std::to_string(touch->getID()));
        };
        listener->onTouchEnded = [this, name](Touch* touch, Event*) {
            record(name + " ended " + std::to_string(touch->getID()));
        };
        listener->onTouchCancelled = [this, name](Touch* touch, Event*) {
            record(name + " cancelled " + std::to_string(touch->getID()));
        };
        return listener;
    }

    // Builds a listener that writes one line per callback with the ids in list order, such as "all
    // began 2 4". The order and the grouping of touches can therefore be checked by comparing
    // strings.
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Takes a phase word and returns the callback for it. Keeping `phase` as a bare pointer
        // works because string literals are passed in; a temporary string's c_str() would dangle.
        auto logAll = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch*>& list, Event*) {
                std::string line = name + " " + phase;
                for (Touch* touch : list) {
                    line += " " + std::to_string(touch->getID());
                }
                record(line);
            };
        };
        listener->onTouchesBegan = logAll("began");
        listener->onTouchesMoved = logAll("moved");
        listener->onTouchesEnded = logAll("ended");
        listener->onTouchesCancelled = logAll("cancelled");
        return listener;
    }

    // Dispatches one phase in a fresh event, so a stop requested during one phase cannot leak into
    // the next. The event lives on this stack frame, so callbacks must not keep the pointer.
    void send(Code code, std::vector<Touch*> list) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher->dispatchEvent(&event);
    }

    void record(const std::string& line) { calls.push_back(line); }

    EventDispatcher* dispatcher = nullptr;
    // The same objects are sent for every phase of a test, so a claim recorded at BEGAN finds the
    // same address again at MOVED and ENDED.
    Touch touches[EventTouch::MAX_TOUCHES];
    std::vector<std::string> calls;
};

using Lines = std::vector<std::string>;

// The claim made at BEGAN also withholds the touch from `all` in the later phases. With nothing
// left over, `all` is not called with an empty list either, since that would log "all began".
TEST_F(TouchDispatchTest, SwallowedTouchesNeverReachAllAtOnceListeners) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("one", true), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);
    send(Code::BEGAN, {&touches[0]});
    send(Code::MOVED, {&touches[0]});
    send(Code::ENDED, {&touches[0]});
    EXPECT_EQ(calls, (Lines{"one began 0", "one moved 0", "one ended 0"}));
}

// The swallow flag has no effect without a claim: the predicate refuses touch 0, so it passes on
// to `all` in each phase, and `one` hears nothing after BEGAN.
TEST_F(TouchDispatchTest, UnclaimedTouchGoesToAllAtOnceAndIsNotFollowed) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("one", true, [](Touch*) { return false; }), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);
    send(Code::BEGAN, {&touches[0]});
    send(Code::MOVED, {&touches[0]});
    send(Code::ENDED, {&touches[0]});
    EXPECT_EQ(calls, (Lines{"one began 0", "all began 0", "all moved 0", "all ended 0"}));
}

TEST_F(TouchDispatchTest, OnlyTheSwallowedTouchIsWithheld) {
    dispatcher->addEventListenerWithFixedPriority(
        oneByOne("one", true, [](Touch* t) { return t->getID() == 0; }), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);
    send(Code::BEGAN, {&touches[0], &touches[1]});
    EXPECT_EQ(calls, (Lines{"one began 0", "one began 1", "all began 1"}));

    // Swallowing the second of three keeps the first and third in order.
    calls.clear();
    auto* middle = oneByOne("mid", true, [](Touch* t) { return t->getID() == 3; });
    // Priority -1 puts `mid` ahead of `one`, which is still registered but claims only id 0 and so
    // holds back none of these three touches.
    dispatcher->addEventListenerWithFixedPriority(middle, -1);
    send(Code::BEGAN, {&touches[2], &touches[3], &touches[4]});
    // Only the last line is compared, because the one-by-one listeners log their own "began" lines
    // before the remaining list is delivered.
    EXPECT_EQ(calls.back(), "all began 2 4");
}

// `upper` claims without swallowing, so `lower` is offered the touch too and both follow it to its
// end. The swallow by `lower` alone is what keeps it from `all`.
TEST_F(TouchDispatchTest, NonSwallowingClaimantAboveASwallowingOne) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("upper", false), -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("lower", true), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
    send(Code::BEGAN, {&touches[0]});
    send(Code::MOVED, {&touches[0]});
    send(Code::ENDED, {&touches[0]});
    EXPECT_EQ(calls, (Lines{"upper began 0", "lower began 0", "upper moved 0", "lower moved 0",
                            "upper ended 0", "lower ended 0"}));
}

// Both touches are claimed by `first`, so `second` hears neither phase although it would accept
// them. Swallowing must work between one-by-one listeners even when no all-at-once listener is
// registered.
TEST_F(TouchDispatchTest, SwallowingWithoutAllAtOnceListenersEndsTheWalkForTheTouch) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("first", true), 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("second", false), 2);
    send(Code::BEGAN, {&touches[0], &touches[1]});
    send(Code::ENDED, {&touches[0], &touches[1]});
    EXPECT_EQ(calls, (Lines{"first began 0", "first began 1", "first ended 0", "first ended 1"}));
}

TEST_F(TouchDispatchTest, StopInBeganEndsTheWholeDispatch) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch* touch, Event* event) {
        record("stop " + std::to_string(touch->getID()));
        event->stopPropagation();
        // Refusing the touch shows that the stop, and not a claim, ends the dispatch. Touch 1 is
        // never offered, and neither `one` nor `all` is called.
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("one", false), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
    send(Code::BEGAN, {&touches[0], &touches[1]});
    EXPECT_EQ(calls, (Lines{"stop 0"}));
}

// All-at-once callbacks return nothing and cannot claim, so stopPropagation is how the one at
// priority 1 keeps the event from the one at priority 2.
TEST_F(TouchDispatchTest, StopInAllAtOnceEndsTheWalk) {
    auto* stopper = EventListenerTouchAllAtOnce::create();
    stopper->onTouchesBegan = [this](const std::vector<Touch*>&, Event* event) {
        record("stop");
        event->stopPropagation();
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);
    send(Code::BEGAN, {&touches[0]});
    EXPECT_EQ(calls, (Lines{"stop"}));
}

TEST_F(TouchDispatchTest, AllFifteenTouchesAreDispatched) {
    auto* listener = oneByOne("one", false);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);
    std::vector<Touch*> all;
    for (Touch& touch : touches) {
        all.push_back(&touch);
    }
    send(Code::BEGAN, all);
    // Fifteen single lines plus one combined line. This has to be an ASSERT, since the checks
    // below index up to calls[15].
    ASSERT_EQ(calls.size(), 16u);
    EXPECT_EQ(calls[14], "one began 14");
    EXPECT_EQ(calls[15], "all began 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14");
    EXPECT_EQ(listener->getClaimedTouches().size(), 15u);
}

TEST_F(TouchDispatchTest, EndedAndCancelledEndTheClaim) {
    auto* listener = oneByOne("one", false);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    send(Code::BEGAN, {&touches[0], &touches[1]});
    send(Code::ENDED, {&touches[0]});
    send(Code::CANCELLED, {&touches[1]});
    // Touch 0 left the claimed set through ENDED and touch 1 through CANCELLED.
    EXPECT_TRUE(listener->getClaimedTouches().empty());
    // Nothing claimed any more: later phases are not heard.
    calls.clear();
    send(Code::MOVED, {&touches[0], &touches[1]});
    send(Code::CANCELLED, {&touches[0]});
    EXPECT_TRUE(calls.empty());
}

TEST_F(TouchDispatchTest, TouchesNeverSeenBeforeAreIgnored) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("one", false), 1);
    Touch stranger;
    stranger.setTouchInfo(99, 5, 5);
    send(Code::MOVED, {&stranger});
    send(Code::ENDED, {&stranger});
    send(Code::CANCELLED, {&stranger});
    // A code other than the four phases used in this fixture must reach no callback.
    send(static_cast<Code>(42), {&stranger});
    // An empty touch list gives the listener nothing to be asked about.
    send(Code::BEGAN, {});
    EXPECT_TRUE(calls.empty());
}

// A removed listener drops its claims: the GL view frees the touch after its
// end, so a claim kept across a removal could match a later finger that
// reuses the address.
TEST_F(TouchDispatchTest, RemovedListenerDropsItsClaims) {
    auto* listener = oneByOne("one", false);
    // Keeps the listener alive after the dispatcher lets go of it, because it is inspected and
    // registered again below. The release() at the end of the test balances this.
    listener->retain();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    send(Code::BEGAN, {&touches[0]});
    ASSERT_EQ(listener->getClaimedTouches().size(), 1u);
    dispatcher->removeEventListener(listener);
    EXPECT_TRUE(listener->getClaimedTouches().empty());

    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    calls.clear();
    // touches[0] is still at the claimed address, so a leftover claim would log a "moved" line
    // here.
    send(Code::MOVED, {&touches[0]});
    send(Code::ENDED, {&touches[0]});
    EXPECT_TRUE(calls.empty());
    listener->release();
}

// Both touches are claimed, but the listener removes itself while handling the first. The second
// must not be delivered to it, so "moved" is logged once.
TEST_F(TouchDispatchTest, RemovalInsideTheCallbackDropsClaimsToo) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->onTouchMoved = [&](Touch*, Event*) {
        record("moved");
        dispatcher->removeEventListener(listener);
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    send(Code::BEGAN, {&touches[0], &touches[1]});
    send(Code::MOVED, {&touches[0], &touches[1]});
    EXPECT_EQ(calls, (Lines{"moved"}));
    EXPECT_TRUE(listener->getClaimedTouches().empty());
}

TEST_F(TouchDispatchTest, ListenerRemovingItselfInBeganNeitherRecordsNorSwallows) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [&](Touch*, Event*) {
        record("self");
        dispatcher->removeEventListener(listener);
        // Claims and swallows in the same call that removed the listener. Neither may count:
        // `next` and `all` still receive touch 0, and the claimed set stays empty.
        return true;
    };
    listener->retain();
    dispatcher->addEventListenerWithFixedPriority(listener, -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("next", false), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
    send(Code::BEGAN, {&touches[0]});
    EXPECT_EQ(calls, (Lines{"self", "next began 0", "all began 0"}));
    EXPECT_TRUE(listener->getClaimedTouches().empty());
    listener->release();
}

TEST_F(TouchDispatchTest, ListenerAddedDuringATouchHearsTheNextOne) {
    auto* late = oneByOne("late", false);
    auto* first = EventListenerTouchOneByOne::create();
    first->onTouchBegan = [&](Touch*, Event*) {
        // `first` runs again for touch 1; without this check it would register `late` a second
        // time.
        if (!late->isRegistered()) {
            dispatcher->addEventListenerWithFixedPriority(late, 2);
        }
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    send(Code::BEGAN, {&touches[0]});
    // `first` logs nothing, so an empty log means `late` was not called for the touch during which
    // it was added.
    EXPECT_TRUE(calls.empty());
    send(Code::BEGAN, {&touches[1]});
    EXPECT_EQ(calls, (Lines{"late began 1"}));
}

TEST_F(TouchDispatchTest, NestedTouchDispatchInsideACallback) {
    auto* outer = EventListenerTouchOneByOne::create();
    outer->onTouchBegan = [&](Touch* touch, Event*) {
        record("outer " + std::to_string(touch->getID()));
        // Only touch 0 starts an inner dispatch. The inner event carries touch 5 back into this
        // same callback, so an unconditional dispatch would recurse without end.
        if (touch->getID() == 0) {
            EventTouch inner;
            inner.setEventCode(Code::BEGAN);
            inner.setTouches({&touches[5]});
            dispatcher->dispatchEvent(&inner);
        }
        return true;
    };
    outer->onTouchEnded = [&](Touch* touch, Event* event) {
        record("outer ended " + std::to_string(touch->getID()));
        if (touch->getID() == 0) {
            // Stopping the inner dispatch must not disturb the outer walk.
            EventTouch inner;
            inner.setEventCode(Code::ENDED);
            inner.setTouches({&touches[5]});
            dispatcher->dispatchEvent(&inner);
            // The inner event has just been stopped by `stopper`; the outer event keeps its own
            // flag, so its walk goes on to touch 1.
            EXPECT_FALSE(event->isStopped());
        }
    };
    dispatcher->addEventListenerWithFixedPriority(outer, 1);
    auto* stopper = EventListenerTouchAllAtOnce::create();
    stopper->onTouchesEnded = [&](const std::vector<Touch*>& list, Event* event) {
        // The size tells the two dispatches apart: 1 for the inner event with touch 5, then 2 for
        // the outer one, whose list the nested call left whole.
        record("all ended " + std::to_string(list.size()));
        event->stopPropagation();
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, 2);

    send(Code::BEGAN, {&touches[0], &touches[1]});
    send(Code::ENDED, {&touches[0], &touches[1]});
    EXPECT_EQ(calls, (Lines{"outer 0", "outer 5", "outer 1", "outer ended 0", "outer ended 5", "all ended 1",
                            "outer ended 1", "all ended 2"}));
}

TEST_F(TouchDispatchTest, CallbackReplacingTheEventsTouchesIsHarmless) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* touch, Event* event) {
        record("began " + std::to_string(touch->getID()));
        // Empties the event in the middle of the walk. The dispatch must carry on with the touches
        // it started with, so touch 1 is still offered and `all` still gets both.
        static_cast<EventTouch*>(event)->setTouches({});
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
    send(Code::BEGAN, {&touches[0], &touches[1]});
    EXPECT_EQ(calls, (Lines{"began 0", "began 1", "all began 0 1"}));
}

TEST_F(TouchDispatchTest, NoTouchListenersMeansNoEffect) {
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("c", [](EventCustom*) {}), 1);
    send(Code::BEGAN, {&touches[0]});
    EXPECT_TRUE(dispatcher->hasEventListener("c"));
    // Dispatching a touch event must not leave an entry behind under the touch listener id when no
    // such listener was added.
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerTouchOneByOne::LISTENER_ID));
}

}  // namespace
}  // namespace lark
