// Listeners made by scripts on the real event dispatcher: handler methods
// looked up at each event (a touch claimed only on true), function callbacks
// of acceleration and custom listeners, events bound for the call only,
// listeners that die with their callbacks, hostile arguments and throwing
// handlers.
#include <gtest/gtest.h>

#include "lark/base/EventAcceleration.h"
#include "lark/base/EventFocus.h"
#include "lark/base/EventKeyboard.h"
#include "lark/base/EventListener.h"
#include "lark/base/EventMouse.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/CoreBindingFixture.h"

namespace lark {
namespace test {
namespace {

// Runs script-made listeners on the Director's event dispatcher and checks what their handlers add
// to the global array seen. A script creates a listener and assigns its handlers, add() takes the
// native behind the global and registers it at a fixed priority, and a natively built event is
// then dispatched. Listeners from addCustomListener are already registered and skip add().
// Dispatch is synchronous, so events and their data can live on the stack and seen can be read
// straight afterwards.
class EventListenerBindingsTest : public CoreBindingTest {
protected:
    void SetUp() override {
        CoreBindingTest::SetUp();
        // Scripts call addCustomListener and dispatchCustomEvent on this global, so it has to wrap
        // the same dispatcher that the native side of the tests uses.
        ASSERT_TRUE(exposeRef("dispatcher", dispatcher(), "lark::EventDispatcher"));
        ASSERT_TRUE(eval("var seen = [];"));
        for (int i = 0; i < 2; ++i) {
            _touches[i] = new Touch();
            // The touches get the ids 1 and 2 at (0, 10) and (10, 10). The fixture holds the one
            // reference from new until TearDown, so a touch outlives the separate events of one
            // gesture.
            _touches[i]->setTouchInfo(i + 1, 10.0f * i, 10.0f);
        }
    }

    void TearDown() override {
        // The touches are released before the base class takes the host down.
        for (Touch* touch : _touches) {
            touch->release();
        }
        CoreBindingTest::TearDown();
    }

    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    // Adds the listener held by a script global to the dispatcher.
    EventListener* add(const char* name, int priority = 1) {
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        JS::RootedValue value(cx());
        // The failure is only reported here, so the code below checks isObject again; toObject may
        // not be called on any other value. The caller then gets null.
        EXPECT_TRUE(JS_GetProperty(cx(), globalObject, name, &value) && value.isObject()) << name;
        auto* listener =
            value.isObject() ? static_cast<EventListener*>(jsb_native_of(&value.toObject())) : nullptr;
        if (listener != nullptr) {
            dispatcher()->addEventListenerWithFixedPriority(listener, priority);
        }
        return listener;
    }

    void touch(EventTouch::EventCode code, int count = 1) {
        EventTouch event;
        event.setEventCode(code);
        // Takes the first count entries, so count must not exceed 2.
        event.setTouches(std::vector<Touch*>(_touches, _touches + count));
        dispatcher()->dispatchEvent(&event);
    }

    std::string seen() { return evalToString("seen.join('|')"); }

    Touch* _touches[2] = {nullptr, nullptr};
};

TEST_F(EventListenerBindingsTest, OnlyABooleanTrueClaimsATouch) {
    struct Case {
        const char* result;
        bool claims;
    };
    // Truthy values such as 1, 'yes' and an object do not claim the touch; the result is not
    // converted to a boolean. The last case throws after 'began' was recorded, which shows that
    // the handler ran and still claimed nothing.
    const Case cases[] = {{"true", true},  {"1", false},         {"'yes'", false},
                          {"({})", false}, {"undefined", false}, {"(function () { throw 3; })()", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(
            eval(std::string("seen = []; var l = lk.EventListenerTouchOneByOne.create();"
                             "l.onTouchBegan = function (touch, event) { seen.push('began');"
                             "  return ") +
                 c.result +
                 "; };"
                 "l.onTouchEnded = function (touch, event) { seen.push('ended ' + touch.__nativeObj); };"));
        EventListener* listener = add("l");
        touch(EventTouch::EventCode::BEGAN);
        touch(EventTouch::EventCode::ENDED);
        // Only a claimed touch gets its later events, so 'ended' tells whether the claim was
        // accepted. The 'true' after it shows that the touch object is bound again for this second
        // call.
        EXPECT_EQ(seen(), c.claims ? "began|ended true" : "began") << c.result;
        // Without the removal this listener would also answer the next round and write into its
        // fresh seen array, since the handlers look up the global by name.
        dispatcher()->removeEventListener(listener);
    }
    // No onTouchBegan: never claimed, so no other handler runs.
    ASSERT_TRUE(
        eval("seen = []; var bare = lk.EventListenerTouchOneByOne.create();"
             "bare.onTouchEnded = function () { seen.push('ended'); };"));
    add("bare");
    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::ENDED);
    EXPECT_EQ(seen(), "");
}

TEST_F(EventListenerBindingsTest, TouchObjectsAreBoundOnlyForTheCall) {
    // The collection inside the handler checks that the temporary objects stay bound while the
    // call is running, the event too, which the script does not store.
    ASSERT_TRUE(
        eval("var kept; var l = lk.EventListenerTouchOneByOne.create();"
             "l.onTouchBegan = function (touch, event) { kept = touch; garbageCollect();"
             "  seen.push(__isObjectValid(touch), touch instanceof lk.Touch, event instanceof lk.EventTouch);"
             "  return true; };"));
    add("l");
    touch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(seen(), "true|true|true");
    // The kept object still exists as a script value but has lost its native, so a script can test
    // it instead of reaching a stale touch.
    EXPECT_EQ(evalToString("__isObjectValid(kept)"), "false");
}

TEST_F(EventListenerBindingsTest, AllAtOnceHandlersGetEveryTouchInOneArray) {
    ASSERT_TRUE(eval(
        "var l = lk.EventListenerTouchAllAtOnce.create();"
        "l.onTouchesBegan = function (touches, event) { seen.push('began ' + touches.length); };"
        "l.onTouchesCancelled = function (touches, event) { seen.push('cancelled ' + touches.length); };"));
    add("l");
    // Both touches arrive in a single call. The second event carries just one, so the array
    // follows the event and not the touches seen before.
    touch(EventTouch::EventCode::BEGAN, 2);
    touch(EventTouch::EventCode::CANCELLED, 1);
    EXPECT_EQ(seen(), "began 2|cancelled 1");
}

TEST_F(EventListenerBindingsTest, KeyboardMouseAndFocusHandlersByName) {
    // Key handlers are looked up with a leading underscore: onKeyPressed stays uncalled, and the
    // pressed event therefore leaves nothing in seen.
    ASSERT_TRUE(eval(
        "var keys = lk.EventListenerKeyboard.create();"
        "keys.onKeyPressed = function () { seen.push('plain name'); };"
        "keys._onKeyReleased = function (code, event) { seen.push('released ' + code); };"
        "var mouse = lk.EventListenerMouse.create();"
        "mouse.onMouseDown = function (event) { seen.push('down ' + (event instanceof lk.EventMouse)); };"
        "var focus = lk.EventListenerFocus.create();"
        "focus.onFocusChanged = function (lost, got) { seen.push('focus ' + lost + ' ' + got); };"));
    add("keys");
    add("mouse");
    add("focus");
    EventKeyboard pressed(static_cast<EventKeyboard::KeyCode>(7), true);
    EventKeyboard released(static_cast<EventKeyboard::KeyCode>(7), false);
    dispatcher()->dispatchEvent(&pressed);
    dispatcher()->dispatchEvent(&released);
    EventMouse down(EventMouse::MouseEventType::DOWN);
    dispatcher()->dispatchEvent(&down);
    // A focus change may have no widget on either side; the null pointers reach the script as
    // null, not undefined.
    EventFocus focus(nullptr, nullptr);
    dispatcher()->dispatchEvent(&focus);
    EXPECT_EQ(seen(), "released 7|down true|focus null null");
}

TEST_F(EventListenerBindingsTest, CustomListenersCallTheirFunction) {
    // The three listeners differ in how they come about: one with a string name, one with a number
    // as its name, and one added by the dispatcher directly, whose callback runs with the
    // dispatcher as this.
    ASSERT_TRUE(
        eval("var byName = lk.EventListenerCustom.create('game_on_show', function (event) {"
             "  seen.push('show ' + (event instanceof lk.EventCustom)); });"
             "var byNumber = lk.EventListenerCustom.create(5, function () { seen.push('five'); });"
             "var added = dispatcher.addCustomListener('game_on_hide', function (event) {"
             "  seen.push('hide ' + (this === dispatcher)); });"));
    add("byName");
    add("byNumber");
    // A compacting collection can move the callback functions, so the listeners must hold them in
    // a way the collector updates; a raw pointer kept from creation would be stale by the time of
    // the dispatch.
    compactingGC();
    dispatcher()->dispatchCustomEvent("game_on_show");
    // The listener created with the number 5 answers to the event name "5".
    dispatcher()->dispatchCustomEvent("5");
    dispatcher()->dispatchCustomEvent("game_on_hide");
    EXPECT_EQ(seen(), "show true|five|hide true");
    EXPECT_EQ(evalToString("added instanceof lk.EventListenerCustom"), "true");
}

TEST_F(EventListenerBindingsTest, AThrowingCallbackIsReportedAndTheDispatchGoesOn) {
    // The acceleration handler records its values before it throws, and it throws a plain string,
    // so reporting must cope with values that are not Error objects. The listener with a null
    // callback receives the same event and must do nothing.
    ASSERT_TRUE(eval(
        "var first = lk.EventListenerCustom.create('e', function () { throw new Error('first throws'); });"
        "var second = lk.EventListenerCustom.create('e', function () { seen.push('second'); });"
        "var accel = lk.EventListenerAcceleration.create(function (acc, event) {"
        "  seen.push(acc.x + ',' + acc.y + ',' + acc.z + ',' + acc.timestamp); throw 'again'; });"
        "var silent = lk.EventListenerAcceleration.create(null);"));
    add("first", 1);
    add("second", 2);
    add("accel");
    add("silent");
    // Clears earlier output, so that the two messages checked below must come from these
    // dispatches.
    _log.clear();
    dispatcher()->dispatchCustomEvent("e");
    Acceleration sample;
    sample.x = 1;
    sample.y = 2;
    sample.z = 3;
    sample.timestamp = 4;
    EventAcceleration event(sample);
    dispatcher()->dispatchEvent(&event);
    EXPECT_TRUE(_log.contains("first throws"));
    EXPECT_TRUE(_log.contains("again"));
    // 'second' shows that the other listener of the same event still ran, and 1,2,3,4 are the
    // sample's x, y, z and timestamp in order.
    EXPECT_EQ(seen(), "second|1,2,3,4");
}

TEST_F(EventListenerBindingsTest, AListenerThatDiesTakesItsFunctionAlong) {
    // The global keeps the script object reachable, so what ends below is its link to the native,
    // not the object itself.
    ASSERT_TRUE(
        eval("var gone = dispatcher.addCustomListener('later', function () { seen.push('called'); });"));
    JS::RootedObject globalObject(cx(), global());
    EventListener* listener = nullptr;
    {
        JSAutoRealm realm(cx(), globalObject);
        JS::RootedValue value(cx());
        ASSERT_TRUE(JS_GetProperty(cx(), globalObject, "gone", &value));
        listener = static_cast<EventListener*>(jsb_native_of(&value.toObject()));
    }
    ASSERT_NE(listener, nullptr);
    dispatcher()->removeEventListener(listener);
    // Removal may leave references waiting in the autorelease pool; draining it lets the listener
    // die now, so its script object turns invalid.
    drainPool();
    EXPECT_EQ(evalToString("__isObjectValid(gone)"), "false");
    // With the listener gone nothing should hold the callback any longer. Collecting before the
    // next dispatch would expose a leftover registration that still points to it.
    ASSERT_TRUE(eval("garbageCollect();"));
    dispatcher()->dispatchCustomEvent("later");
    EXPECT_EQ(seen(), "");
}

TEST_F(EventListenerBindingsTest, ScriptsDispatchTheirOwnCustomEventsWithData) {
    // The nested dispatch checks that user data belongs to its own event. It ends after one level,
    // because the inner data is the string 'inner', which has no nested property.
    ASSERT_TRUE(
        eval("var got = [];"
             "var l = dispatcher.addCustomListener('score', function (event) {"
             "  var data = event.getUserData(); got.push('score:' + JSON.stringify(data));"
             "  if (data && data.nested) { dispatcher.dispatchCustomEvent('score', 'inner'); }"
             "  got.push('after ' + JSON.stringify(event.getUserData())); });"
             "var payload = {points: 10, nested: true};"
             "dispatcher.dispatchCustomEvent('score', payload);"
             "dispatcher.dispatchCustomEvent('score');"
             "dispatcher.dispatchCustomEvent('nobody listens', 1);"
             "var extra = dispatcher.addCustomListener('count', function (event) {"
             "  try { event.getUserData(1); } catch (e) { got.push(e.message); } });"
             "dispatcher.dispatchCustomEvent('count', 2);"));
    // The inner event runs completely between the outer event's 'score' and 'after' entries, and
    // the outer one still reads its payload afterwards. A dispatch without data gives undefined,
    // and the event that nobody listens to adds nothing.
    EXPECT_EQ(evalToString("got.join('|')"),
              "score:{\"points\":10,\"nested\":true}|score:\"inner\"|after \"inner\"|"
              "after {\"points\":10,\"nested\":true}|score:undefined|after undefined|"
              "js_lark_EventCustom_getUserData : wrong number of arguments: 1, was expecting 0");
    // The declared length is 1 because the data argument is optional: one or two arguments are
    // accepted, and the next-but-one test has three refused.
    EXPECT_EQ(evalToString("lk.EventDispatcher.prototype.dispatchCustomEvent.length"), "1");
}

TEST_F(EventListenerBindingsTest, NativeCustomEventsShowNoUserDataToScripts) {
    // The start value 'unset' makes sure that the null checked below was really delivered by the
    // handler.
    ASSERT_TRUE(
        eval("var data = 'unset';"
             "var l = dispatcher.addCustomListener('native', function (event) {"
             "  data = event.getUserData(); });"));
    int nativeData = 42;
    // The native side attaches a bare pointer of unknown type, which cannot be turned into a
    // script value. Scripts get null for it, while a script event sent without data gives
    // undefined.
    dispatcher()->dispatchCustomEvent("native", &nativeData);
    EXPECT_EQ(evalToString("data"), "null");
}

TEST_F(EventListenerBindingsTest, HostileArgumentsGetTheBindingsErrors) {
    struct Case {
        const char* statement;
        const char* message;
    };
    // Messages carry the binding's internal function name, so addCustomListener reports itself as
    // addCustomEventListener. Names are treated differently too: dispatchCustomEvent refuses the
    // number 5, while EventListenerCustom.create accepts it as a name. Calling a prototype method
    // on {} tests a this value with no native behind it.
    const Case cases[] = {
        {"lk.EventListenerTouchOneByOne.create(1)", "wrong number of arguments: 1, was expecting 0"},
        {"lk.EventListenerMouse.create(1, 2)", "wrong number of arguments: 2, was expecting 0"},
        {"lk.EventListenerAcceleration.create()",
         "js_lark_EventListenerAcceleration_create : wrong number of arguments"},
        {"lk.EventListenerCustom.create('name')",
         "js_lark_EventListenerCustom_create : wrong number of arguments"},
        {"lk.EventListenerCustom.create({}, function () {})",
         "js_lark_EventListenerCustom_create : Error processing arguments"},
        {"dispatcher.addCustomListener('x')",
         "js_lark_EventDispatcher_addCustomEventListener : wrong number of arguments: 1, was expecting 2"},
        {"dispatcher.addCustomListener([], null)",
         "js_lark_EventDispatcher_addCustomEventListener : Error processing arguments"},
        {"lk.EventDispatcher.prototype.addCustomListener.call({}, 'x', null)",
         "js_lark_EventDispatcher_addCustomEventListener : Invalid Native Object"},
        {"dispatcher.dispatchCustomEvent()",
         "js_lark_EventDispatcher_dispatchCustomEvent : wrong number of arguments: 0, was expecting 1"},
        {"dispatcher.dispatchCustomEvent('a', 1, 2)",
         "js_lark_EventDispatcher_dispatchCustomEvent : wrong number of arguments: 3, was expecting 1"},
        {"dispatcher.dispatchCustomEvent(5)",
         "js_lark_EventDispatcher_dispatchCustomEvent : Error processing arguments"},
        {"dispatcher.dispatchCustomEvent({}, 1)",
         "js_lark_EventDispatcher_dispatchCustomEvent : Error processing arguments"},
        {"lk.EventDispatcher.prototype.dispatchCustomEvent.call({}, 'x')",
         "js_lark_EventDispatcher_dispatchCustomEvent : Invalid Native Object"},
        {"lk.EventCustom.prototype.getUserData.call({})",
         "js_lark_EventCustom_getUserData : Invalid Native Object"},
        // A callback that is not a function is refused where it is handed over.
        {"dispatcher.addCustomListener('q', 'not a function')",
         "EventDispatcher.addCustomListener: argument 2 must be a function or null"},
        {"lk.EventListenerCustom.create('q', {})",
         "EventListenerCustom.create: argument 2 must be a function or null"},
        {"lk.EventListenerAcceleration.create(5)",
         "EventListenerAcceleration.create: argument 1 must be a function or null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
    }
    // The table compares message text only, so the kind of error is checked here separately.
    EXPECT_EQ(evalToString("(function () { try { lk.EventListenerAcceleration.create(5); }"
                           " catch (e) { return e instanceof TypeError; } })()"),
              "true");
    // Null makes a listener that delivers nothing.
    ASSERT_TRUE(eval("var quiet = dispatcher.addCustomListener('q', null);"));
    dispatcher()->dispatchCustomEvent("q");
    EXPECT_EQ(seen(), "");
}

}  // namespace
}  // namespace test
}  // namespace lark
