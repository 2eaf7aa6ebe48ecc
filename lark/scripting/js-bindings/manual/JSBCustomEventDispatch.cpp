/*
 * Lets a script dispatch a named event together with a script value, and lets listeners read that
 * value back from the event. dispatchCustomEvent builds the event on its own stack, records it
 * beside its rooted data in one static list, and dispatches before returning. getUserData searches
 * that list for the event it is called on, so it finds data only while the dispatching call is
 * still running.
 */
#include "lark/scripting/js-bindings/manual/JSBCustomEventDispatch.h"

#include <js/PropertySpec.h>

#include <string>
#include <vector>

#include "lark/base/EventCustom.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

constexpr const char* kDispatchName = "js_lark_EventDispatcher_dispatchCustomEvent";
constexpr const char* kUserDataName = "js_lark_EventCustom_getUserData";

// An event a script is dispatching and the rooted value of its data.
struct ScriptCustomDispatch {
    const lark::EventCustom* event;
    // A handle refers to the root in the dispatching call's frame, so the collector updates the
    // value there. The list itself is not traced, and copying the handle when the vector grows is
    // harmless.
    JS::HandleValue data;
};

// The dispatches in progress, innermost last (listeners may dispatch in
// turn). Entries live exactly as long as their dispatching call.
std::vector<ScriptCustomDispatch>& scriptCustomDispatches() {
    static std::vector<ScriptCustomDispatch> s_dispatches;
    return s_dispatches;
}

// Pairs each push with one pop. Nested dispatches end in reverse order, so the last entry is the
// one this object added; a copy would pop a second time, hence the deleted copies.
class ScopedCustomDispatch {
public:
    ScopedCustomDispatch(const lark::EventCustom* event, JS::HandleValue data) {
        scriptCustomDispatches().push_back({event, data});
    }
    ~ScopedCustomDispatch() { scriptCustomDispatches().pop_back(); }
    ScopedCustomDispatch(const ScopedCustomDispatch&) = delete;
    ScopedCustomDispatch& operator=(const ScopedCustomDispatch&) = delete;
};

const JSFunctionSpec kCustomDispatchFunctions[] = {
    JS_FN("dispatchCustomEvent", js_EventDispatcher_dispatchCustomEvent, 1, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kCustomEventFunctions[] = {
    JS_FN("getUserData", js_EventCustom_getUserData, 0, kJsbEnumerable), JS_FS_END};

}  // namespace

bool js_EventDispatcher_dispatchCustomEvent(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::EventDispatcher, dispatcher, cx, args, nullptr, kDispatchName);
    if (argc != 1 && argc != 2) {
        return jsb_wrong_argument_count(cx, kDispatchName, argc, 1);
    }
    std::string name;
    // Tests the type before converting, so a number is refused here rather than turned into text.
    JSB_CHECK_ARGUMENTS(args[0].isString() && jsval_to_std_string(cx, args[0], &name), cx, kDispatchName);
    // Without a second argument listeners read undefined, not null. This root must be declared
    // before the record below, which keeps a handle to it.
    JS::RootedValue data(cx, argc == 2 ? args[1] : JS::UndefinedValue());
    lark::EventCustom event(name);
    // The pointer only marks the event as carrying script data; the value
    // itself is found through the dispatch record.
    event.setUserData(&event);
    {
        ScopedCustomDispatch dispatching(&event, data);
        dispatcher->dispatchEvent(&event);
    }
    args.rval().setUndefined();
    // A listener the watchdog stopped ends the dispatching script too.
    return !jsb_script_turn_stopped();
}

bool js_EventCustom_getUserData(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::EventCustom, event, cx, args, nullptr, kUserDataName);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, kUserDataName, argc, 0);
    }
    // The answer for an event with no matching record.
    args.rval().setNull();
    const std::vector<ScriptCustomDispatch>& dispatches = scriptCustomDispatches();
    for (auto it = dispatches.rbegin(); it != dispatches.rend(); ++it) {
        // Both tests must hold: a dispatch of this very event is in progress, and its pointer is
        // still the mark set there. With A's listener dispatching B, the list is A, B; asking A
        // for its data passes over B and returns A's value.
        if (it->event == event && event->getUserData() == event) {
            args.rval().set(it->data);
            break;
        }
    }
    return true;
}

void jsb_install_custom_event_dispatch(JSContext* cx, JS::HandleObject dispatcherProto) {
    jsb_install_functions(cx, dispatcherProto, kCustomDispatchFunctions);
    jsb_install_on_prototype(cx, "lark::EventCustom", kCustomEventFunctions);
}
