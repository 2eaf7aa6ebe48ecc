/*
 * Exercises the dispatcher's listener bookkeeping through its public calls: ordering by fixed
 * priority, delivery by name, reference counts, and changes made while a dispatch is running.
 * Listeners mostly append an integer tag to a shared vector, so comparing that vector with a
 * literal checks who was called, how often and in what order at once. The behaviour to keep in
 * mind is deferral: a listener added inside a callback waits for the outermost dispatch to end,
 * while a removed one falls silent at once even if its entry lingers. Lifetimes are checked with
 * reference counts taken relative to a baseline and with weak pointers to a token held by the
 * callback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/base/Event.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventKeyboard.h"
#include "lark/base/EventListenerAcceleration.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/base/EventListenerMouse.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Log.h"
#include "lark/base/Touch.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using LogCapture = test::LogCapture;

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture owns the single reference that comes with construction. Delivery is switched
        // on explicitly because a disabled dispatcher drops events, which would make tests that
        // expect silence pass for the wrong reason.
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
    }
    void TearDown() override {
        // Null means the test has already given up the reference itself; releasing here as well
        // would be a second release of the same object.
        if (dispatcher != nullptr) {
            dispatcher->release();
        }
    }

    // A custom listener that records its tag in `calls`. The token lets a
    // test see when the listener (and so its callback) is destroyed.
    EventListenerCustom* recorder(const std::string& name, int tag, std::shared_ptr<int> token = nullptr) {
        // Tag and token are captured by value, so the closure holds its own share of the token.
        // Once the caller resets its copy, a weak pointer to the token expires only when the
        // callback is destroyed. The closure also keeps `this`, so it must not run after the
        // fixture is gone.
        return EventListenerCustom::create(name, [this, tag, token](EventCustom*) { calls.push_back(tag); });
    }

    // Holds one reference. A test that releases the dispatcher early must set this to null before
    // TearDown runs.
    EventDispatcher* dispatcher = nullptr;
    // Grows across dispatches within one test, so a test with several phases either clears it or
    // compares against the accumulated sequence.
    std::vector<int> calls;
};

TEST_F(EventDispatcherTest, FixedPrioritiesAreWalkedLowestFirst) {
    // The priorities are added out of order and double as tags, so the recorded calls can be read
    // directly as the order of the walk.
    for (int priority : {7, -1, 3, -5}) {
        dispatcher->addEventListenerWithFixedPriority(recorder("order", priority), priority);
    }
    dispatcher->dispatchCustomEvent("order");
    EXPECT_EQ(calls, (std::vector<int>{-5, -1, 3, 7}));

    // Added later, sorted in on the next dispatch.
    dispatcher->addEventListenerWithFixedPriority(recorder("order", -2), -2);
    calls.clear();
    dispatcher->dispatchCustomEvent("order");
    EXPECT_EQ(calls, (std::vector<int>{-5, -2, -1, 3, 7}));
}

TEST_F(EventDispatcherTest, CustomEventsReachListenersByName) {
    void* seenData = nullptr;
    // Starts as an arbitrary non-null address that is never dereferenced. The later comparison
    // with null can then pass only if the callback ran and the event really carried no target.
    Node* seenTarget = reinterpret_cast<Node*>(&seenData);
    int other = 0;
    dispatcher->addCustomEventListener("game_on_hide", [&](EventCustom* event) {
        seenData = event->getUserData();
        seenTarget = event->getCurrentTarget();
    });
    dispatcher->addCustomEventListener("game_on_show", [&](EventCustom*) { ++other; });
    int payload = 5;
    dispatcher->dispatchCustomEvent("game_on_hide", &payload);
    EXPECT_EQ(seenData, &payload);
    EXPECT_EQ(seenTarget, nullptr);
    EXPECT_EQ(other, 0);
    // Dispatching a name without listeners must be harmless and must not spill over to listeners
    // of other names.
    dispatcher->dispatchCustomEvent("nobody_listens");
    EXPECT_EQ(other, 0);
}

TEST_F(EventDispatcherTest, AddCustomEventListenerFilesAtPriorityOne) {
    auto* listener = dispatcher->addCustomEventListener("x", [](EventCustom*) {});
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_FALSE(listener->isPaused());
    EXPECT_EQ(listener->getFixedPriority(), 1);
    EXPECT_TRUE(dispatcher->hasEventListener("x"));

    // A null callback still yields a listener object, but it is never filed. Callers therefore
    // can't use a non-null result as proof of success; they have to ask isRegistered.
    auto* refused = dispatcher->addCustomEventListener("y", nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->isRegistered());
    EXPECT_FALSE(dispatcher->hasEventListener("y"));
}

TEST_F(EventDispatcherTest, DispatcherRetainsListenersWhileFiled) {
    auto* listener = recorder("r", 1);
    // The extra reference keeps the listener readable after removal. The count is then compared
    // with a baseline instead of a fixed number, so references held elsewhere don't matter.
    listener->retain();
    const uint32_t before = listener->getReferenceCount();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    EXPECT_EQ(listener->getReferenceCount(), before + 1);
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(listener->getReferenceCount(), before);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_FALSE(dispatcher->hasEventListener("r"));
    // Removing again, or removing null, changes nothing.
    dispatcher->removeEventListener(listener);
    dispatcher->removeEventListener(nullptr);
    EXPECT_EQ(listener->getReferenceCount(), before);
    listener->release();
}

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchHearsOnlyTheNextEvent) {
    // Tag 2 goes in at priority 5, behind the adding listener at 1. The first event gives {1},
    // because the addition is not part of the walk in progress; the second appends 1 and then 2.
    auto* late = recorder("e", 2);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("e",
                                    [&](EventCustom*) {
                                        calls.push_back(1);
                                        // The second event runs this callback again, and adding a
                                        // listener that is already registered is refused with a
                                        // log line.
                                        if (!late->isRegistered()) {
                                            dispatcher->addEventListenerWithFixedPriority(late, 5);
                                        }
                                    }),
        1);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<int>{1}));
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 2}));
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchIsNotCalledAndIsReleasedAfterwards) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    EventListenerCustom* victim = recorder("e", 3, token);
    // Leaves the callback's copy as the only owner of the token, so `watch` follows the lifetime
    // of the callback and not that of this local variable.
    token.reset();
    dispatcher->addEventListenerWithFixedPriority(victim, 3);
    // Priority 1 runs ahead of the victim's 3, so the removal happens while the victim is still
    // waiting for its turn in the same walk. It must be skipped there, leaving {1}.
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("e",
                                    [&](EventCustom*) {
                                        calls.push_back(1);
                                        dispatcher->removeEventListener(victim);
                                        // Removing twice is ignored.
                                        dispatcher->removeEventListener(victim);
                                        // The listener now running is itself filed under "e", so
                                        // the id stays known even though the victim has been
                                        // removed.
                                        EXPECT_TRUE(dispatcher->hasEventListener("e"));
                                    }),
        1);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<int>{1}));
    // The pool still owns the listener's creation reference; the dispatcher
    // dropped its own.
    EXPECT_EQ(victim->getReferenceCount(), 1u);
    EXPECT_FALSE(watch.expired());
}

TEST_F(EventDispatcherTest, ListenerRemovingItselfKeepsItsCallbackAliveForTheCall) {
    std::string text = "still here";
    // Declared before the callback is created because the lambda captures the variable by
    // reference and reads it only when called, after the assignment below.
    EventListenerCustom* listener = nullptr;
    // `text` is captured by value and so lives inside the callback being removed. Reading it after
    // the removal works only if the dispatcher keeps the listener alive until the call returns.
    // "still here" has 10 characters, hence the expected 10; the second dispatch adds nothing.
    listener = EventListenerCustom::create("self", [&, text](EventCustom*) {
        dispatcher->removeEventListener(listener);
        // Captured state is still readable after the removal.
        calls.push_back(static_cast<int>(text.size()));
    });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->dispatchCustomEvent("self");
    dispatcher->dispatchCustomEvent("self");
    EXPECT_EQ(calls, (std::vector<int>{10}));
    EXPECT_FALSE(dispatcher->hasEventListener("self"));
}

TEST_F(EventDispatcherTest, RemoveAllLeavesTheInternalIdsUntilDestruction) {
    std::vector<std::weak_ptr<int>> internal;
    const char* internalIds[] = {"event_come_to_foreground", "event_come_to_background",
                                 "event_renderer_recreated"};
    for (const char* id : internalIds) {
        // The local token ends with each pass of the loop, so afterwards the callbacks alone keep
        // the weak pointers from expiring.
        auto token = std::make_shared<int>(0);
        internal.push_back(token);
        dispatcher->addEventListenerWithFixedPriority(recorder(id, 1, token), 1);
    }
    auto keyboard = EventListenerKeyboard::create();
    // A keyboard listener without any callback is refused when added, so one is set even though no
    // key event is sent here.
    keyboard->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    dispatcher->addEventListenerWithFixedPriority(keyboard, -3);
    dispatcher->addEventListenerWithFixedPriority(recorder("other", 1), 1);

    // Splits the listeners by id: the three internal ids survive, while the keyboard listener and
    // the ordinary custom one are dropped, whatever their priorities.
    dispatcher->removeAllEventListeners();
    for (const char* id : internalIds) {
        EXPECT_TRUE(dispatcher->hasEventListener(id)) << id;
    }
    // This is the id a keyboard listener is filed under. Engine listeners and custom names share
    // one lookup, so the id can be queried like a custom name.
    EXPECT_FALSE(dispatcher->hasEventListener("__lk_keyboard"));
    EXPECT_FALSE(dispatcher->hasEventListener("other"));
    EXPECT_FALSE(keyboard->isRegistered());

    for (const auto& watch : internal) {
        EXPECT_FALSE(watch.expired());
    }
}

TEST_F(EventDispatcherTest, DestructionReleasesInternalListeners) {
    auto* listener = recorder("event_renderer_recreated", 1);
    listener->retain();
    const uint32_t before = listener->getReferenceCount();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->removeAllEventListeners();
    // Still one above the baseline: the dispatcher kept its reference through the bulk removal. It
    // lets go only when it is destroyed below.
    EXPECT_EQ(listener->getReferenceCount(), before + 1);
    dispatcher->release();
    // Cleared because the fixture's only reference was just given up; TearDown would otherwise
    // release a destroyed object.
    dispatcher = nullptr;
    EXPECT_EQ(listener->getReferenceCount(), before);
    EXPECT_FALSE(listener->isRegistered());
    listener->release();
}

// Files one listener of each of six kinds per case and counts the survivors. A type the call
// handles takes away exactly one, leaving 5; for other values all 6 stay. CUSTOM is among those
// without effect, since custom listeners are removed by name.
TEST_F(EventDispatcherTest, RemoveForTypeOnlyKnowsFiveKinds) {
    struct Case {
        EventListener::Type type;
        bool removes;
    };
    const Case cases[] = {
        {EventListener::Type::UNKNOWN, false},
        {EventListener::Type::TOUCH_ONE_BY_ONE, true},
        {EventListener::Type::TOUCH_ALL_AT_ONCE, true},
        {EventListener::Type::KEYBOARD, true},
        {EventListener::Type::MOUSE, true},
        {EventListener::Type::ACCELERATION, true},
        {EventListener::Type::FOCUS, false},
        {static_cast<EventListener::Type>(7), false},
        {EventListener::Type::CUSTOM, false},
    };
    for (const Case& c : cases) {
        // The touch and keyboard listeners are given a callback so that they are accepted. The
        // mouse listener with no callbacks and the acceleration listener with a null one are
        // expected to register as they are, or the count of 6 could not be reached.
        auto* oneByOne = EventListenerTouchOneByOne::create();
        oneByOne->onTouchBegan = [](Touch*, Event*) { return false; };
        auto* allAtOnce = EventListenerTouchAllAtOnce::create();
        allAtOnce->onTouchesBegan = [](const std::vector<Touch*>&, Event*) {};
        auto* keyboard = EventListenerKeyboard::create();
        keyboard->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
        EventListener* listeners[] = {
            oneByOne,
            allAtOnce,
            keyboard,
            EventListenerMouse::create(),
            EventListenerAcceleration::create(nullptr),
            recorder("custom", 1),
        };
        for (EventListener* listener : listeners) {
            dispatcher->addEventListenerWithFixedPriority(listener, 1);
        }
        dispatcher->removeEventListenersForType(c.type);
        int registered = 0;
        for (EventListener* listener : listeners) {
            registered += listener->isRegistered() ? 1 : 0;
        }
        EXPECT_EQ(registered, c.removes ? 5 : 6) << static_cast<int>(c.type);
        // The cases share one dispatcher, so the survivors are cleared to let the next case start
        // with only its own six listeners.
        dispatcher->removeAllEventListeners();
    }
}

TEST_F(EventDispatcherTest, RemoveCustomEventListenersByName) {
    dispatcher->addEventListenerWithFixedPriority(recorder("a", 1), 1);
    // Same name at a different priority, on the other side of zero, so that removal by name has to
    // cover both and not just one priority group.
    dispatcher->addEventListenerWithFixedPriority(recorder("a", 2), -1);
    dispatcher->addEventListenerWithFixedPriority(recorder("b", 3), 1);
    dispatcher->removeCustomEventListeners("a");
    EXPECT_FALSE(dispatcher->hasEventListener("a"));
    dispatcher->dispatchCustomEvent("a");
    dispatcher->dispatchCustomEvent("b");
    EXPECT_EQ(calls, (std::vector<int>{3}));
}

TEST_F(EventDispatcherTest, SetPriorityReordersFixedListeners) {
    auto* a = recorder("p", 1);
    auto* b = recorder("p", 2);
    dispatcher->addEventListenerWithFixedPriority(a, 1);
    dispatcher->addEventListenerWithFixedPriority(b, 2);
    dispatcher->dispatchCustomEvent("p");
    // The dispatch before this has already sorted the list, so the change must cause a new sort.
    // Moving `a` to 5 turns 1, 2 into 2, 1. Moving `b` to -4 keeps it in front, so the third
    // dispatch gives 2, 1 again.
    dispatcher->setPriority(a, 5);
    EXPECT_EQ(a->getFixedPriority(), 5);
    dispatcher->dispatchCustomEvent("p");
    dispatcher->setPriority(b, -4);
    dispatcher->dispatchCustomEvent("p");
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2, 1, 2, 1}));

    // Unknown, unregistered or null listeners are ignored.
    auto* stranger = recorder("p", 9);
    dispatcher->setPriority(stranger, 3);
    // A call for a listener that is not registered stores nothing, so the priority still reads 0.
    EXPECT_EQ(stranger->getFixedPriority(), 0);
    dispatcher->setPriority(nullptr, 3);
}

TEST_F(EventDispatcherTest, StoppedEventEndsTheWalk) {
    dispatcher->addEventListenerWithFixedPriority(recorder("s", 1), -2);
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("s",
                                                                              [&](EventCustom* event) {
                                                                                  calls.push_back(2);
                                                                                  event->stopPropagation();
                                                                              }),
                                                  -1);
    dispatcher->addEventListenerWithFixedPriority(recorder("s", 3), 1);
    // The event is built here and not by dispatchCustomEvent, so that its stopped flag can be read
    // after the walk. The listener at -2 runs, the one at -1 stops the event, and the one at 1 is
    // never reached.
    EventCustom event("s");
    dispatcher->dispatchEvent(&event);
    EXPECT_TRUE(event.isStopped());
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

// There are two independent switches, one on the dispatcher and one on the listener. Neither
// unfiles anything: turning it back on is enough for the next event to arrive, and events sent in
// the meantime are not replayed.
TEST_F(EventDispatcherTest, DisabledOrDisabledListenersHearNothing) {
    auto* listener = recorder("d", 1);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->setEnabled(false);
    EXPECT_FALSE(dispatcher->isEnabled());
    dispatcher->dispatchCustomEvent("d");
    EXPECT_TRUE(calls.empty());
    dispatcher->setEnabled(true);
    listener->setEnabled(false);
    dispatcher->dispatchCustomEvent("d");
    EXPECT_TRUE(calls.empty());
    listener->setEnabled(true);
    dispatcher->dispatchCustomEvent("d");
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST_F(EventDispatcherTest, CallerErrorsAreRefusedWithALogLine) {
    auto* listener = recorder("twice", 1);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    {
        LogCapture log;
        dispatcher->addEventListenerWithFixedPriority(listener, 2);
        // Both arguments are wrong here, a registered listener and a null node. The existing
        // registration is expected to be reported.
        dispatcher->addEventListenerWithSceneGraphPriority(listener, nullptr);
        EXPECT_TRUE(log.contains(
            "EventDispatcher::addEventListenerWithFixedPriority: listener is already registered"));
        EXPECT_TRUE(log.contains(
            "EventDispatcher::addEventListenerWithSceneGraphPriority: listener is already registered"));
    }
    // A refused second add must leave the first registration alone: the priority stays 1, not 2,
    // and the event below is heard once.
    EXPECT_EQ(listener->getFixedPriority(), 1);
    dispatcher->dispatchCustomEvent("twice");
    EXPECT_EQ(calls, (std::vector<int>{1}));

    auto* zero = recorder("zero", 2);
    auto* orphan = recorder("orphan", 3);
    {
        LogCapture log;
        // Each refusal in this group has its own message and leaves the listener unregistered. An
        // id whose only add was refused must not show up in lookups either.
        dispatcher->addEventListenerWithFixedPriority(zero, 0);
        dispatcher->addEventListenerWithSceneGraphPriority(orphan, nullptr);
        dispatcher->addEventListenerWithFixedPriority(nullptr, 1);
        EXPECT_TRUE(
            log.contains("EventDispatcher::addEventListenerWithFixedPriority: fixed priority 0 is reserved"));
        EXPECT_TRUE(log.contains("EventDispatcher::addEventListenerWithSceneGraphPriority: node is null"));
        EXPECT_TRUE(log.contains("EventDispatcher::addEventListenerWithFixedPriority: listener is null"));
    }
    EXPECT_FALSE(zero->isRegistered());
    EXPECT_FALSE(orphan->isRegistered());
    EXPECT_FALSE(dispatcher->hasEventListener("zero"));
    EXPECT_FALSE(dispatcher->hasEventListener("orphan"));
}

// A listener with no callbacks set is not treated as a caller error: it is turned away without a
// log line, so isRegistered is the only sign that nothing was filed.
TEST_F(EventDispatcherTest, UnavailableListenerIsRefusedSilently) {
    auto* keyboard = EventListenerKeyboard::create();
    LogCapture log;
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    EXPECT_FALSE(keyboard->isRegistered());
    EXPECT_TRUE(log.empty());
}

// The first "outer" event records 1, then the nested "inner" event records 100 and swaps the
// listeners. Back in the outer walk, `doomed` is skipped because it was removed, and `late` is not
// yet filed, giving {1, 100}. The second event finds `late` at priority 2 and gives {1, 100, 9}.
TEST_F(EventDispatcherTest, NestedDispatchDefersChangesToTheOutermost) {
    auto* late = recorder("outer", 9);
    auto* doomed = recorder("outer", 3);
    dispatcher->addEventListenerWithFixedPriority(doomed, 3);
    dispatcher->addEventListenerWithFixedPriority(recorder("inner", 100), 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("inner",
                                    [&](EventCustom*) {
                                        if (!late->isRegistered()) {
                                            // The inner dispatch ends before the outer one, but
                                            // its end must not file this listener: priority 2
                                            // would put it into the outer list while that list is
                                            // still being walked.
                                            dispatcher->addEventListenerWithFixedPriority(late, 2);
                                        }
                                        dispatcher->removeEventListener(doomed);
                                    }),
        2);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("outer",
                                    [&](EventCustom*) {
                                        calls.push_back(1);
                                        dispatcher->dispatchCustomEvent("inner");
                                        // Still pending: the outer dispatch has not finished.
                                        EXPECT_TRUE(late->isRegistered());
                                    }),
        1);
    dispatcher->dispatchCustomEvent("outer");
    EXPECT_EQ(calls, (std::vector<int>{1, 100}));
    calls.clear();
    dispatcher->dispatchCustomEvent("outer");
    EXPECT_EQ(calls, (std::vector<int>{1, 100, 9}));
}

// The stopped state belongs to the event, not to the dispatcher. Tag 10 stops "inner", so 11 is
// skipped, yet the outer walk goes on to its second listener and records 2.
TEST_F(EventDispatcherTest, StopInsideNestedDispatchStopsOnlyTheInnerEvent) {
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("inner",
                                                                              [&](EventCustom* event) {
                                                                                  calls.push_back(10);
                                                                                  event->stopPropagation();
                                                                              }),
                                                  1);
    dispatcher->addEventListenerWithFixedPriority(recorder("inner", 11), 2);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("outer",
                                    [&](EventCustom*) {
                                        calls.push_back(1);
                                        dispatcher->dispatchCustomEvent("inner");
                                    }),
        1);
    dispatcher->addEventListenerWithFixedPriority(recorder("outer", 2), 2);
    dispatcher->dispatchCustomEvent("outer");
    EXPECT_EQ(calls, (std::vector<int>{1, 10, 2}));
}

TEST_F(EventDispatcherTest, ReentrantDispatchOfTheSameIdIsBounded) {
    int depth = 0;
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("again",
                                    [&](EventCustom*) {
                                        calls.push_back(depth);
                                        if (depth < 3) {
                                            ++depth;
                                            // The additions wait until the outermost dispatch
                                            // ends, so each nested walk still finds only this one
                                            // listener. That gives {0, 1, 2, 3} with no negative
                                            // tags, although three recorders have been added by
                                            // then.
                                            dispatcher->addEventListenerWithFixedPriority(
                                                recorder("again", -depth), -depth);
                                            dispatcher->dispatchCustomEvent("again");
                                        }
                                    }),
        1);
    dispatcher->dispatchCustomEvent("again");
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3}));
    calls.clear();
    // With depth already at 3 the callback records it and doesn't recurse. The recorders added
    // earlier are now filed, so the walk gives -3, -2, -1 and then 3 from the listener at priority
    // 1.
    depth = 3;
    dispatcher->dispatchCustomEvent("again");
    EXPECT_EQ(calls, (std::vector<int>{-3, -2, -1, 3}));
}

// A listener removed and added back during the same dispatch must be filed
// once, heard once per event, and released exactly when finally removed.
TEST_F(EventDispatcherTest, RemovedAndAddedAgainDuringOneDispatchIsFiledOnce) {
    // Runs the same cycle through both ways of removing. The two passes share the dispatcher, so
    // each must leave nothing filed under "cycle".
    for (bool byId : {false, true}) {
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> watch = token;
        EventListenerCustom* listener = recorder("cycle", 7, token);
        token.reset();
        listener->retain();
        const uint32_t baseline = listener->getReferenceCount();
        dispatcher->addEventListenerWithFixedPriority(listener, 4);
        // The dispatch running here is for "driver", so "cycle" is changed while its own list is
        // not being walked. Removal has to clear the registered state immediately, or the add that
        // follows would be refused.
        auto* driver = EventListenerCustom::create("driver", [&](EventCustom*) {
            if (byId) {
                dispatcher->removeCustomEventListeners("cycle");
            } else {
                dispatcher->removeEventListener(listener);
            }
            dispatcher->addEventListenerWithFixedPriority(listener, 4);
        });
        dispatcher->addEventListenerWithFixedPriority(driver, 1);
        dispatcher->dispatchCustomEvent("driver");
        // The second round starts from whatever the first one left behind. A stale entry or a
        // surplus reference would show up below as a double call or as a count above baseline + 1.
        dispatcher->dispatchCustomEvent("driver");
        // This callback captures `byId` and `listener` by reference, and both end with the loop
        // pass. It must be unfiled before the next pass dispatches "driver" again.
        dispatcher->removeEventListener(driver);

        calls.clear();
        dispatcher->dispatchCustomEvent("cycle");
        EXPECT_EQ(calls, (std::vector<int>{7})) << (byId ? "by id" : "by listener");
        EXPECT_EQ(listener->getReferenceCount(), baseline + 1);
        dispatcher->removeEventListener(listener);
        EXPECT_EQ(listener->getReferenceCount(), baseline);
        EXPECT_FALSE(dispatcher->hasEventListener("cycle"));
        listener->release();
    }
}

// The last call made during the dispatch decides. The add in the middle must not revive the
// listener, and its count must return to the baseline, with no reference left over from the
// cancelled add.
TEST_F(EventDispatcherTest, RemovedAddedAndRemovedAgainStaysRemoved) {
    EventListenerCustom* listener = recorder("flip", 5);
    listener->retain();
    const uint32_t baseline = listener->getReferenceCount();
    dispatcher->addEventListenerWithFixedPriority(listener, 4);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("driver",
                                    [&](EventCustom*) {
                                        dispatcher->removeEventListener(listener);
                                        dispatcher->addEventListenerWithFixedPriority(listener, 4);
                                        dispatcher->removeEventListener(listener);
                                    }),
        1);
    dispatcher->dispatchCustomEvent("driver");
    EXPECT_FALSE(listener->isRegistered());
    dispatcher->dispatchCustomEvent("flip");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(listener->getReferenceCount(), baseline);
    listener->release();
}

// The listener never gets past the waiting stage, so its id is unknown as soon as the driver's
// dispatch ends. This differs from removing an already filed listener by id, whose id can stay
// listed for longer.
TEST_F(EventDispatcherTest, PendingAdditionCanBeRemovedBeforeItIsFiled) {
    EventListenerCustom* listener = recorder("pending", 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("driver",
                                    [&](EventCustom*) {
                                        dispatcher->addEventListenerWithFixedPriority(listener, 1);
                                        dispatcher->removeEventListener(listener);
                                    }),
        1);
    dispatcher->dispatchCustomEvent("driver");
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_FALSE(dispatcher->hasEventListener("pending"));
    dispatcher->dispatchCustomEvent("pending");
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventDispatcherTest, RemovedByIdDuringDispatchStaysListedUntilItsIdFinishes) {
    dispatcher->addEventListenerWithFixedPriority(recorder("gone", 1), 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("driver",
                                    [&](EventCustom*) { dispatcher->removeCustomEventListeners("gone"); }),
        1);
    dispatcher->dispatchCustomEvent("driver");
    // During a dispatch, hasEventListener can be true for an id whose listeners have all been
    // removed, and here it remains so after that dispatch ends. Dispatching "gone" itself calls
    // nobody and then drops the id.
    EXPECT_TRUE(dispatcher->hasEventListener("gone"));
    dispatcher->dispatchCustomEvent("gone");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(dispatcher->hasEventListener("gone"));
}

TEST_F(EventDispatcherTest, ReleasingTheDispatcherInsideACallbackIsSafe) {
    EventDispatcher* owned = dispatcher;
    // The callback below gives up the only reference, so the fixture must forget its pointer
    // first.
    dispatcher = nullptr;
    owned->addEventListenerWithFixedPriority(EventListenerCustom::create("bye",
                                                                         [&](EventCustom*) {
                                                                             calls.push_back(1);
                                                                             // The walk in progress must outlive this release:
                                                                             // the listener at priority 2 is still called, giving
                                                                             // {1, 2}. After the dispatch returns, `owned` must
                                                                             // not be used again.
                                                                             owned->release();
                                                                         }),
                                             1);
    owned->addEventListenerWithFixedPriority(recorder("bye", 2), 2);
    owned->dispatchCustomEvent("bye");
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

// Custom events may carry any name, including an engine id: listeners of
// another kind filed there never get an event they would misread.
TEST_F(EventDispatcherTest, CustomEventsNamedLikeEngineIdsReachOnlyCustomListeners) {
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { calls.push_back(1); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    auto* oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchBegan = [&](Touch*, Event*) {
        calls.push_back(2);
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(oneByOne, 1);
    // Filed under the same id as the keyboard listener but one step later in priority. The
    // expected {3, 4} below shows that the engine listeners in front are skipped for custom
    // events, not merely called later.
    dispatcher->addEventListenerWithFixedPriority(recorder("__lk_keyboard", 3), 2);
    dispatcher->addEventListenerWithFixedPriority(recorder("__lk_touch_one_by_one", 4), 2);
    dispatcher->addEventListenerWithFixedPriority(recorder("__lk_controller", 5), 2);

    dispatcher->dispatchCustomEvent("__lk_keyboard");
    dispatcher->dispatchCustomEvent("__lk_touch_one_by_one");
    EXPECT_EQ(calls, (std::vector<int>{3, 4}));

    calls.clear();
    // From here on real engine events are sent to the same ids, which checks the opposite
    // direction: the custom listeners 3, 4 and 5 must stay silent while the keyboard and touch
    // listeners record 1 and 2.
    EventKeyboard key(static_cast<EventKeyboard::KeyCode>(1), true);
    dispatcher->dispatchEvent(&key);
    // The event is given a pointer to this touch, so the touch has to stay alive until the
    // dispatch below is over.
    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    began.setTouches({&touch});
    dispatcher->dispatchEvent(&began);
    // No controller listener is registered, only the custom recorder with tag 5 under
    // "__lk_controller". It must not be called, so this event adds nothing to the list.
    Event controller(Event::Type::GAME_CONTROLLER);
    dispatcher->dispatchEvent(&controller);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

// A null event is reported in the log and the call returns normally, so the mistake doesn't end
// the program.
TEST_F(EventDispatcherTest, NullEventIsRefused) {
    LogCapture log;
    dispatcher->dispatchEvent(nullptr);
    EXPECT_TRUE(log.contains("EventDispatcher::dispatchEvent: event is null"));
}

}  // namespace
}  // namespace lark
