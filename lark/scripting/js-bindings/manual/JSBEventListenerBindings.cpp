/*
 * Creates native event listeners whose callbacks run script code, and hands their script objects
 * back to the caller. Touch, mouse, keyboard and focus callbacks pass the listener and, except for
 * focus, a number or flag naming the event to the ScriptingCore dispatch functions. Acceleration
 * and custom callbacks instead call one script function through a FunctionSlot shared with the
 * creating call. Both routes end in finishListener, which produces the script object and, on the
 * second route, fills the slot. The install functions at the end put these functions on the `lk`
 * constructors and the dispatcher's prototype.
 */
#include "lark/scripting/js-bindings/manual/JSBEventListenerBindings.h"

#include <js/PropertySpec.h>

#include <memory>
#include <string>

#include "lark/base/EventAcceleration.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerAcceleration.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/EventListenerFocus.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/base/EventListenerMouse.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventMouse.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// Asked anew at each event instead of being captured, so a callback that fires without a host or a
// global context does nothing.
ScriptingCore* liveHost() {
    ScriptingCore* host = ScriptingCore::getInstance();
    return host != nullptr && host->getGlobalContext() != nullptr ? host : nullptr;
}

// The script function of an acceleration or custom listener. It is filled
// in once the listener's script object exists (the links' owner); until
// then, and for a callback that is not a function, it is empty.
struct FunctionSlot {
    // Held through a shared slot because the native callback must exist before the listener does,
    // while the wrapper needs the listener's script object as owner. The callback and
    // finishListener share the slot, so filling it later reaches the callback already installed.
    std::shared_ptr<JSFunctionWrapper> function;
};

// Calls the slot's function with the arguments and then drops the event's
// temporary binding. A throw is reported and goes no further.
void callWithEvent(const FunctionSlot& slot, JSContext* cx, const JS::HandleValueArray& args,
                   lark::Event* event) {
    JS::RootedValue ignored(cx);
    slot.function->invoke(args, &ignored);
    // Must follow the call, since the script uses the event's binding while it runs.
    jsb_unbind_native(cx, event);
}

// The result can be null, which is why callers store it with setObjectOrNull.
JSObject* wrapEvent(JSContext* cx, lark::Event* event, const char* declaredType) {
    return jsb_wrap_native_for_callback(cx, event, jsb_type_class_of(event, declaredType));
}

lark::EventListenerAcceleration::AccelerationCallback accelerationCallback(
    const std::shared_ptr<FunctionSlot>& slot) {
    // Capturing the shared pointer by value keeps the slot alive as long as the native callback,
    // well after the creating call has returned.
    return [slot](lark::Acceleration* acceleration, lark::Event* event) {
        // Entered before any script value is made: the context comes from it, and it must outlive
        // the roots declared below.
        JSBHostRealm entered;
        if (!entered.ok() || slot->function == nullptr) {
            return;
        }
        JSContext* cx = entered.cx();
        JS::RootedValueArray<2> args(cx);
        // A null acceleration leaves the first argument undefined; the event still arrives as the
        // second.
        if (acceleration != nullptr) {
            args[0].set(acceleration_to_jsval(cx, *acceleration));
        }
        args[1].setObjectOrNull(wrapEvent(cx, event, "lark::Event"));
        callWithEvent(*slot, cx, args, event);
    };
}

// Serves both EventListenerCustom.create and addCustomListener. It follows the same steps as the
// acceleration callback, but the event is the script function's only argument.
lark::EventListenerCustom::CustomCallback customCallback(const std::shared_ptr<FunctionSlot>& slot) {
    return [slot](lark::EventCustom* event) {
        JSBHostRealm entered;
        if (!entered.ok() || slot->function == nullptr) {
            return;
        }
        JSContext* cx = entered.cx();
        JS::RootedValueArray<1> args(cx);
        args[0].setObjectOrNull(wrapEvent(cx, event, "lark::EventCustom"));
        callWithEvent(*slot, cx, args, event);
    };
}

// The listener's script object as the call's result; with a function
// callback, the slot's wrapper (this = the call's `this`, links owned by
// the listener's object).
bool finishListener(JSContext* cx, const JS::CallArgs& args, lark::EventListener* listener,
                    const char* declaredType, JS::HandleValue callback,
                    const std::shared_ptr<FunctionSlot>& slot) {
    // Comes first because the wrapper below takes the resulting script object as its owner.
    jsb_set_ref_result(cx, listener, declaredType, args.rval());
    // The slot is null for listeners that dispatch to handler methods. A null callback passes the
    // factories' argument check but is not a function, so that listener is created with an empty
    // slot and ignores its events.
    if (slot != nullptr && args.rval().isObject() && jsb_is_function(callback)) {
        // For a `create` called as a method this is the constructor object; for addCustomListener
        // it is the dispatcher's script object. A `this` that is not an object becomes null.
        JS::RootedObject thisObject(cx, args.thisv().isObject() ? &args.thisv().toObject() : nullptr);
        JS::RootedValue owner(cx, args.rval());
        slot->function = jsb_share_wrapper(new JSFunctionWrapper(cx, thisObject, callback, owner));
    }
    return true;
}

// The event name of a custom listener: strings, numbers and booleans as
// text, null and undefined as ""; objects fail.
bool eventName(JSContext* cx, JS::HandleValue value, std::string* name) {
    if (jsval_to_std_string(cx, value, name)) {
        return true;
    }
    // Drops the exception a failed conversion may have left, so that the caller reports its own
    // error instead.
    JS_ClearPendingException(cx);
    return false;
}

}  // namespace

bool js_EventListenerTouchOneByOne_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    lark::EventListenerTouchOneByOne* listener = lark::EventListenerTouchOneByOne::create();
    // The callbacks stored in the listener capture it as a plain pointer. They are members of that
    // listener, so an owning reference would make it keep itself alive.
    if (listener != nullptr) {
        // Only a boolean true claims the touch.
        listener->onTouchBegan = [listener](lark::Touch* touch, lark::Event* event) {
            ScriptingCore* host = liveHost();
            if (host == nullptr) {
                return false;
            }
            JS::RootedValue result(host->getGlobalContext());
            // A failed dispatch counts as not claimed, and so does a handler result that is merely
            // truthy: returning 1 gives false here.
            return host->dispatchTouchEvent(listener, 0, touch, event, &result) && result.isBoolean() &&
                   result.toBoolean();
        };
        // Kinds are 1 moved, 2 ended and 3 cancelled, with 0 for began above. These three have no
        // result to hand back, so none is requested. `kind` is captured by value because the
        // callbacks outlive the loop.
        for (int kind = 1; kind <= 3; ++kind) {
            auto callback = [listener, kind](lark::Touch* touch, lark::Event* event) {
                if (ScriptingCore* host = liveHost()) {
                    host->dispatchTouchEvent(listener, kind, touch, event);
                }
            };
            (kind == 1   ? listener->onTouchMoved
             : kind == 2 ? listener->onTouchEnded
                         : listener->onTouchCancelled) = callback;
        }
    }
    return finishListener(cx, args, listener, "lark::EventListenerTouchOneByOne", JS::UndefinedHandleValue,
                          nullptr);
}

bool js_EventListenerTouchAllAtOnce_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    lark::EventListenerTouchAllAtOnce* listener = lark::EventListenerTouchAllAtOnce::create();
    if (listener != nullptr) {
        // The order of this array defines the kind passed to the host: 0 began, 1 moved, 2 ended,
        // 3 cancelled, the same numbering as for single touches. Reordering it would send events
        // to the wrong handlers.
        lark::EventListenerTouchAllAtOnce::TouchesCallback* slots[] = {
            &listener->onTouchesBegan, &listener->onTouchesMoved, &listener->onTouchesEnded,
            &listener->onTouchesCancelled};
        for (int kind = 0; kind < 4; ++kind) {
            *slots[kind] = [listener, kind](const std::vector<lark::Touch*>& touches, lark::Event* event) {
                if (ScriptingCore* host = liveHost()) {
                    host->dispatchTouchesEvent(listener, kind, touches, event);
                }
            };
        }
    }
    return finishListener(cx, args, listener, "lark::EventListenerTouchAllAtOnce", JS::UndefinedHandleValue,
                          nullptr);
}

bool js_EventListenerMouse_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    lark::EventListenerMouse* listener = lark::EventListenerMouse::create();
    if (listener != nullptr) {
        lark::EventListenerMouse::MouseCallback* slots[] = {&listener->onMouseDown, &listener->onMouseUp,
                                                            &listener->onMouseMove, &listener->onMouseScroll};
        // Mouse kinds start at 1, not 0, so the array index is one less: onMouseScroll sits at
        // index 3 and is dispatched as kind 4.
        for (int kind = 1; kind <= 4; ++kind) {
            *slots[kind - 1] = [listener, kind](lark::EventMouse* event) {
                if (ScriptingCore* host = liveHost()) {
                    host->dispatchMouseEvent(listener, kind, event);
                }
            };
        }
    }
    return finishListener(cx, args, listener, "lark::EventListenerMouse", JS::UndefinedHandleValue, nullptr);
}

bool js_EventListenerKeyboard_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    lark::EventListenerKeyboard* listener = lark::EventListenerKeyboard::create();
    if (listener != nullptr) {
        // One body serves both callbacks. The captured flag is what tells the host a press from a
        // release, and the key code travels as its plain integer value.
        for (bool pressed : {true, false}) {
            auto callback = [listener, pressed](lark::EventKeyboard::KeyCode key, lark::Event* event) {
                if (ScriptingCore* host = liveHost()) {
                    host->dispatchKeyboardEvent(listener, static_cast<int>(key), pressed, event);
                }
            };
            (pressed ? listener->onKeyPressed : listener->onKeyReleased) = callback;
        }
    }
    return finishListener(cx, args, listener, "lark::EventListenerKeyboard", JS::UndefinedHandleValue,
                          nullptr);
}

bool js_EventListenerFocus_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    lark::EventListenerFocus* listener = lark::EventListenerFocus::create();
    if (listener != nullptr) {
        // The engine has no widget class yet (ui::Widget is only declared),
        // so no focus event can name a widget: both are passed as null.
        listener->onFocusChanged = [listener](lark::ui::Widget*, lark::ui::Widget*) {
            // The script still learns that the focus changed, only without the widgets.
            if (ScriptingCore* host = liveHost()) {
                host->dispatchFocusEvent(listener, nullptr, nullptr);
            }
        };
    }
    return finishListener(cx, args, listener, "lark::EventListenerFocus", JS::UndefinedHandleValue, nullptr);
}

bool js_EventListenerAcceleration_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        return jsb_no_matching_overload(cx, "js_lark_EventListenerAcceleration_create");
    }
    // Checked before anything is created, so a refused argument leaves no listener behind. Null is
    // let through and yields a listener that calls nothing.
    if (!jsb_check_function_argument(cx, "EventListenerAcceleration.create", 1, args[0],
                                     JSBNullArgument::kAccepted)) {
        return false;
    }
    // The order matters: the slot exists first, the listener is created with a callback reading
    // it, and finishListener then fills it. One slot is made per call, so listeners never share a
    // function.
    auto slot = std::make_shared<FunctionSlot>();
    lark::EventListenerAcceleration* listener =
        lark::EventListenerAcceleration::create(accelerationCallback(slot));
    return finishListener(cx, args, listener, "lark::EventListenerAcceleration", args[0], slot);
}

bool js_EventListenerCustom_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 2) {
        return jsb_no_matching_overload(cx, "js_lark_EventListenerCustom_create");
    }
    std::string name;
    // A number is accepted as a name: 5 registers the listener under "5". An object fails and ends
    // the call with the error below.
    if (!eventName(cx, args[0], &name)) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "js_EventListenerCustom_create",
                                   "js_lark_EventListenerCustom_create : Error processing arguments");
        return false;
    }
    if (!jsb_check_function_argument(cx, "EventListenerCustom.create", 2, args[1],
                                     JSBNullArgument::kAccepted)) {
        return false;
    }
    auto slot = std::make_shared<FunctionSlot>();
    // The native listener knows only the name and the slot's callback; the script function itself
    // is attached in finishListener.
    lark::EventListenerCustom* listener = lark::EventListenerCustom::create(name, customCallback(slot));
    return finishListener(cx, args, listener, "lark::EventListenerCustom", args[1], slot);
}

bool js_EventDispatcher_addCustomEventListener(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Resolved before the argument count is looked at, so a wrong `this` is the error reported
    // when both are wrong.
    lark::EventDispatcher* dispatcher = jsb_this_native<lark::EventDispatcher>(args, nullptr);
    if (dispatcher == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "js_EventDispatcher_addCustomEventListener",
                                   "js_lark_EventDispatcher_addCustomEventListener : Invalid Native Object");
        return false;
    }
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, "js_lark_EventDispatcher_addCustomEventListener", argc, 2);
    }
    std::string name;
    if (!eventName(cx, args[0], &name)) {
        jsb_report_binding_failure(
            cx, __FILE__, __LINE__, "js_EventDispatcher_addCustomEventListener",
            "js_lark_EventDispatcher_addCustomEventListener : Error processing arguments");
        return false;
    }
    if (!jsb_check_function_argument(cx, "EventDispatcher.addCustomListener", 2, args[1],
                                     JSBNullArgument::kAccepted)) {
        return false;
    }
    auto slot = std::make_shared<FunctionSlot>();
    // Unlike the `create` functions, this goes through the dispatcher, which supplies the
    // listener. Its slot is still empty at this point; an event arriving before finishListener
    // fills it would be ignored.
    lark::EventListenerCustom* listener = dispatcher->addCustomEventListener(name, customCallback(slot));
    // The dispatcher's script object is the call's `this`, so the script function later runs with
    // it as `this`, while its links hang from the new listener's object.
    return finishListener(cx, args, listener, "lark::EventListenerCustom", args[1], slot);
}

namespace {

// One row per `lk` constructor that gets a `create`. The length is only what scripts read as
// `create.length`; each function checks its actual argument count itself.
struct Factory {
    const char* owner;
    JSNative create;
    uint16_t length;
};

const Factory kFactories[] = {
    {"EventListenerTouchOneByOne", js_EventListenerTouchOneByOne_create, 0},
    {"EventListenerTouchAllAtOnce", js_EventListenerTouchAllAtOnce_create, 0},
    {"EventListenerMouse", js_EventListenerMouse_create, 0},
    {"EventListenerKeyboard", js_EventListenerKeyboard_create, 0},
    {"EventListenerAcceleration", js_EventListenerAcceleration_create, 1},
    {"EventListenerFocus", js_EventListenerFocus_create, 0},
    {"EventListenerCustom", js_EventListenerCustom_create, 2},
};

// Scripts see the name addCustomListener, although the native method and the error texts say
// addCustomEventListener.
const JSFunctionSpec kDispatcherFunctions[] = {
    JS_FN("addCustomListener", js_EventDispatcher_addCustomEventListener, 2, kJsbEnumerable), JS_FS_END};

}  // namespace

void jsb_install_event_listener_factories(JSContext* cx, JS::HandleObject lk) {
    for (const Factory& factory : kFactories) {
        // Null when `lk` has no such constructor; the install then skips this row and the loop
        // goes on with the next.
        JS::RootedObject owner(cx, jsb_namespace_member(cx, lk, factory.owner));
        // Built anew for each row because the function and its length differ, while the property
        // name is `create` throughout.
        const JSFunctionSpec specs[] = {JS_FN("create", factory.create, factory.length, kJsbReadOnly),
                                        JS_FS_END};
        jsb_install_functions(cx, owner, specs);
    }
}

// The caller finds the prototype; a null one is skipped by the shared install function.
void jsb_install_event_dispatcher_functions(JSContext* cx, JS::HandleObject dispatcherProto) {
    jsb_install_functions(cx, dispatcherProto, kDispatcherFunctions);
}
