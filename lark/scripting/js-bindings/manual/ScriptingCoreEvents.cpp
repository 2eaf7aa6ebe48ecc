// The host as the engine's script engine: node, component and action events,
// touches and other input into script handlers, the native-reference graph
// of the jsb object, roots on demand, and the generic call of a script
// method through which every callback into scripts goes.
#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/PropertyAndElement.h>

#include <algorithm>
#include <cstring>

#include "lark/actions/ActionTween.h"
#include "lark/base/Event.h"
#include "lark/base/Touch.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptPlace.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// The script object of a bound native, or null.
JSObject* scriptObjectOf(void* native) {
    JSNativeProxy* proxy = jsb_find_proxy_by_native(native);
    return proxy != nullptr ? proxy->jsobj.get() : nullptr;
}

// The result may be null. The callers pass it to setObjectOrNull, so the handler then gets null in
// that argument place and the call still goes ahead.
JSObject* wrapForCallback(JSContext* cx, lark::Ref* native, const char* declaredType) {
    return jsb_wrap_native_for_callback(cx, native, jsb_type_class_of(native, declaredType));
}

}  // namespace

// Maps a kind from 0 to 3 to the handler's name: 2 gives "onTouchEnded". Any other kind, such as
// -1 or 4, gives the empty name, which callFunctionOfOwner refuses before it opens an entry.
const char* jsb_touch_method_name(int kind) {
    static const char* const kNames[] = {"onTouchBegan", "onTouchMoved", "onTouchEnded", "onTouchCancelled"};
    return kind >= 0 && kind < 4 ? kNames[kind] : "";
}

// Works by the same index as jsb_touch_method_name, with the plural names; an unknown kind again
// ends as an empty name and so as no call.
const char* jsb_touches_method_name(int kind) {
    static const char* const kNames[] = {"onTouchesBegan", "onTouchesMoved", "onTouchesEnded",
                                         "onTouchesCancelled"};
    return kind >= 0 && kind < 4 ? kNames[kind] : "";
}

// --- calling script methods ---------------------------------------------------

bool ScriptingCore::callFunctionOfOwner(JS::HandleValue owner, const char* name,
                                        const JS::HandleValueArray& args, JS::MutableHandleValue result,
                                        const ScriptPlace& registeredAt) {
    // The result is cleared before the first check, so each refusal below leaves undefined there
    // and never a value from an earlier call.
    result.setUndefined();
    if (!owner.isObject() || name == nullptr || *name == '\0') {
        return false;
    }
    // Looking the method up may run a getter (a script function, or a
    // binding that runs with no script frame): the entry comes first, and
    // no script runs in a stopped turn.
    const ScriptEntry entry("a call of a script method");
    if (!entry.ok() || _global == nullptr || refusedInStoppedTurn()) {
        return false;
    }
    // The property look-ups below need the realm of the global, and the entry does not enter it.
    // The null check of _global above has to come first, as this line dereferences it.
    JSAutoRealm realm(_cx, *_global);
    JS::RootedObject object(_cx, &owner.toObject());
    bool has = false;
    JS::RootedValue function(_cx);
    // Names come from files too (a builder document's callbacks): UTF-8.
    JS::RootedId id(_cx);
    // The steps stop at the first that fails. An absent method and one whose value is undefined
    // both end here, as does a getter that threw. A value of null or a number is not sorted out
    // here and goes on to callFunction.
    if (!jsb_utf8_to_id(_cx, name, &id) || !JS_HasPropertyById(_cx, object, id, &has) || !has ||
        !JS_GetPropertyById(_cx, object, id, &function) || function.isUndefined()) {
        // A getter that threw with no script frame (a binding) is placed
        // where the method was handed over, else at the owner's class.
        reportPendingException(_cx, [&] {
            return placeOfFailedCall(_cx, owner, JS::UndefinedHandleValue, registeredAt, getGlobalObject());
        });
        return false;
    }
    return callFunction(owner, function, args, result, registeredAt);
}

// For callers that do not need the method's return value. The context is checked before anything
// else because a rooted value cannot be made without one.
bool ScriptingCore::callFunctionOfOwner(JS::HandleValue owner, const char* name,
                                        const JS::HandleValueArray& args, const ScriptPlace& registeredAt) {
    if (_cx == nullptr) {
        return false;
    }
    JS::RootedValue ignored(_cx);
    return callFunctionOfOwner(owner, name, args, &ignored, registeredAt);
}

// Reads the property as script would, prototypes included, and compares the function found with
// the native ones known for that name. A missing, null or undefined method is no override, and
// neither is one whose look-up threw, which is reported. For "onEnter", a native recorded through
// setNativeDefault gives false, a function from script gives true.
bool ScriptingCore::isMethodOverriddenInScript(JS::HandleObject object, const char* name,
                                               JSNative nativeDefault) {
    if (object == nullptr) {
        return false;
    }
    // The read may run a getter.
    const ScriptEntry entry("a look-up of a script method");
    if (!entry.ok() || _global == nullptr) {
        return false;
    }
    JSAutoRealm realm(_cx, *_global);
    JS::RootedValue value(_cx);
    if (!jsb_get_utf8_property(_cx, object, name, &value)) {
        JS::RootedValue owner(_cx, JS::ObjectValue(*object));
        reportPendingException(_cx, [&] {
            return placeOfFailedCall(_cx, owner, JS::UndefinedHandleValue, ScriptPlace(), getGlobalObject());
        });
        return false;
    }
    if (value.isNullOrUndefined()) {
        return false;
    }
    // A primitive, such as a number that script put there, cannot be one of the bound natives, so
    // it counts as an override; what becomes of the call is then up to callFunction.
    if (!value.isObject()) {
        return true;
    }
    JSObject* function = &value.toObject();
    if (nativeDefault != nullptr && JS_IsNativeFunction(function, nativeDefault)) {
        return false;
    }
    // One method name can have several native defaults, so the whole list is compared. The
    // nativeDefault argument alone would not do, since dispatchLifecycleEvent passes just the
    // first of them.
    auto found = _nativeDefaults.find(name);
    if (found != _nativeDefaults.end()) {
        for (JSNative native : found->second) {
            if (JS_IsNativeFunction(function, native)) {
                return false;
            }
        }
    }
    return true;
}

// Adds each native once per method name and keeps the order of arrival. The order matters:
// nativeDefault returns the first one recorded.
void ScriptingCore::setNativeDefault(const char* method, JSNative native) {
    std::vector<JSNative>& natives = _nativeDefaults[method];
    if (std::find(natives.begin(), natives.end(), native) == natives.end()) {
        natives.push_back(native);
    }
}

// Lets the native step report that it ran for the object whose event is being dispatched.
// dispatchLifecycleEvent clears the flag before the script call and reads it after; a report for
// another object, or for null, changes nothing.
void ScriptingCore::noteLifecycleStepRan(void* native) {
    if (native != nullptr && native == _dispatchingNative) {
        _dispatchedStepRan = true;
    }
}

// Gives the first native recorded for the method, or null when there is none.
// isMethodOverriddenInScript accepts that null and then goes by its own list.
JSNative ScriptingCore::nativeDefault(const char* method) const {
    auto found = _nativeDefaults.find(method);
    return found == _nativeDefaults.end() || found->second.empty() ? nullptr : found->second.front();
}

// --- engine events --------------------------------------------------------------

int ScriptingCore::sendScriptEvent(lark::ScriptEventRecord* event) {
    // Picks the dispatcher by the event's type and returns 1 when script handled the event, else
    // 0. The data pointers are cast by that type alone, so a sender has to fill in the structure
    // that belongs to it.
    if (event == nullptr) {
        return 0;
    }
    switch (event->type) {
        case lark::kNodeEvent:
            return dispatchNodeEvent(event);
        case lark::kTouchEvent: {
            auto* data = static_cast<TouchScriptData*>(event->data);
            // The bool becomes the int result: 0 for missing data or a failed call, 1 for a call
            // that went through. The handler's own return value is dropped on this path.
            return data != nullptr &&
                   dispatchTouchEvent(data->listener, data->kind, data->touch, data->event);
        }
        case lark::kTouchesEvent: {
            auto* data = static_cast<TouchesScriptData*>(event->data);
            return data != nullptr && data->touches != nullptr &&
                   dispatchTouchesEvent(data->listener, data->kind, *data->touches, data->event);
        }
        case lark::kComponentEvent:
            return dispatchComponentEvent(event);
        case lark::kRestartGame:
            restartEngine();
            return 0;
        case lark::kScriptActionEvent:
            return dispatchActionEvent(event);
        default:
            return 0;
    }
}

// What one life-cycle event does: the script method, and the script
// schedules of the object resumed or paused after the call, or cancelled
// before it.
enum class ScheduleStep { kNone, kResumeAfter, kPauseAfter, kCancelBefore };

struct ScriptLifecycleStep {
    int32_t action;
    const char* method;
    ScheduleStep schedules;
};

namespace {

// Each entry ties an action code to the script method and to what happens to the schedules.
// findStep compares codes, so the order of the entries is free. Cleanup cancels before the call,
// so schedules that the script's cleanup makes itself are not cancelled by this step.
constexpr ScriptLifecycleStep kNodeSteps[] = {
    {lark::kNodeOnEnter, "onEnter", ScheduleStep::kResumeAfter},
    {lark::kNodeOnExit, "onExit", ScheduleStep::kPauseAfter},
    {lark::kNodeOnEnterTransitionDidFinish, "onEnterTransitionDidFinish", ScheduleStep::kNone},
    {lark::kNodeOnExitTransitionDidStart, "onExitTransitionDidStart", ScheduleStep::kNone},
    {lark::kNodeOnCleanup, "cleanup", ScheduleStep::kCancelBefore},
};

// The address of an entry also serves as the identity of the step: dispatchComponentEvent compares
// the found pointer with _dispatchingStep to recognise an event sent again. The steps must
// therefore keep coming from this one table and not from copies.
constexpr ScriptLifecycleStep kComponentSteps[] = {
    {lark::kComponentOnEnter, "onEnter", ScheduleStep::kResumeAfter},
    {lark::kComponentOnExit, "onExit", ScheduleStep::kPauseAfter},
    {lark::kComponentOnAdd, "onAdd", ScheduleStep::kNone},
    {lark::kComponentOnRemove, "onRemove", ScheduleStep::kNone},
    {lark::kComponentOnUpdate, "update", ScheduleStep::kNone},
};

// Returns a pointer into the table itself, which stays valid for the whole run, or null for an
// unknown action; dispatchLifecycleEvent turns that null into "not handled".
template <std::size_t N>
const ScriptLifecycleStep* findStep(const ScriptLifecycleStep (&steps)[N], int32_t action) {
    for (const ScriptLifecycleStep& step : steps) {
        if (step.action == action) {
            return &step;
        }
    }
    return nullptr;
}

}  // namespace

// Runs one life-cycle step on the script object of a native: cancels schedules if the step asks
// for it, calls the method, then resumes or pauses. With onlyOverrides the method is called just
// when script replaced the native one. It returns 1 when the event was handled and 0 when it was
// not.
int ScriptingCore::dispatchLifecycleEvent(void* native, const ScriptLifecycleStep* step, bool onlyOverrides) {
    if (_cx == nullptr || native == nullptr || step == nullptr) {
        return 0;
    }
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    // The object is rooted because the hooks and the script call below may run the collector,
    // which can move or free what a bare pointer refers to. A native with no script object leaves
    // here, before any schedule is touched.
    JS::RootedObject object(_cx, scriptObjectOf(native));
    if (object == nullptr) {
        return 0;
    }
    // Cancelling comes before the script method and does not depend on an override: a node whose
    // cleanup is the native one loses its schedules too. The hooks are optional, hence the test
    // before each use.
    if (step->schedules == ScheduleStep::kCancelBefore && _scheduleHooks.cancel) {
        _scheduleHooks.cancel(object);
    }
    JS::RootedValue owner(_cx, JS::ObjectValue(*object));
    JS::RootedValueArray<1> args(_cx);
    args[0].setInt32(1);
    // Dispatches can nest: a script onEnter may add a child, whose own onEnter is dispatched
    // before the first call returns. The outer native, step and flag are kept here and put back
    // after the call, or the outer dispatch would read the inner one's flag.
    void* const outerNative = _dispatchingNative;
    const ScriptLifecycleStep* const outerStep = _dispatchingStep;
    const bool outerStepRan = _dispatchedStepRan;
    _dispatchingNative = native;
    _dispatchingStep = step;
    _dispatchedStepRan = false;
    // When the method is not overridden the right-hand side is skipped and the result is false, so
    // the caller is told 0 and no script method was called.
    const bool called =
        (!onlyOverrides || isMethodOverriddenInScript(object, step->method, nativeDefault(step->method))) &&
        callFunctionOfOwner(owner, step->method, args);
    // An override that ran the node's own step and then threw has handled
    // the event all the same: the step must not run twice.
    const bool handled = called || _dispatchedStepRan;
    // The outer state is back in place before the resume and pause hooks run, so whatever they set
    // off is not taken for part of this step.
    _dispatchingNative = outerNative;
    _dispatchingStep = outerStep;
    _dispatchedStepRan = outerStepRan;
    // Resuming and pausing follow the event and not the outcome of the call: they also happen when
    // script has no override or when its method threw.
    if (step->schedules == ScheduleStep::kResumeAfter && _scheduleHooks.resume) {
        _scheduleHooks.resume(object);
    } else if (step->schedules == ScheduleStep::kPauseAfter && _scheduleHooks.pause) {
        _scheduleHooks.pause(object);
    }
    return handled ? 1 : 0;
}

// An unknown action gives a null step and so 0. Unlike dispatchComponentEvent, there is no check
// here for an event sent again from within its own override.
int ScriptingCore::dispatchNodeEvent(lark::ScriptEventRecord* event) {
    auto* data = static_cast<lark::NodeEventScriptData*>(event->data);
    if (data == nullptr || data->action == nullptr) {
        return 0;
    }
    return dispatchLifecycleEvent(data->node, findStep(kNodeSteps, *data->action), true);
}

int ScriptingCore::dispatchComponentEvent(lark::ScriptEventRecord* event) {
    auto* data = static_cast<lark::ComponentEventScriptData*>(event->data);
    if (data == nullptr || data->action == nullptr) {
        return 0;
    }
    // A null step is not an error: the check below lets it through and dispatchLifecycleEvent
    // answers 0.
    const ScriptLifecycleStep* step = findStep(kComponentSteps, *data->action);
    // The base hook an override calls sends its event again: the override
    // is under way, so the native base runs alone. A hook the script did
    // not override is the bound native one, which would only send the
    // event back to itself.
    if (step != nullptr && data->component == _dispatchingNative && step == _dispatchingStep) {
        return 0;
    }
    return dispatchLifecycleEvent(data->component, step, true);
}

// Deals with the update event alone. The action's own script override of update takes it first;
// failing that, a tween is offered to its target through dispatchTweenStep; any other action gets
// 0.
int ScriptingCore::dispatchActionEvent(lark::ScriptEventRecord* event) {
    auto* data = static_cast<lark::ActionEventScriptData*>(event->data);
    if (_cx == nullptr || _global == nullptr || data == nullptr || data->action == nullptr ||
        data->eventCode == nullptr || *data->eventCode != lark::kActionUpdate) {
        return 0;
    }
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    // A missing parameter counts as 0. The pointer is read as a float, so the sender must point it
    // at one.
    const float parameter = data->param != nullptr ? *static_cast<float*>(data->param) : 0.0f;
    JS::RootedObject object(_cx, scriptObjectOf(data->action));
    if (object != nullptr && isMethodOverriddenInScript(object, "update", nativeDefault("update"))) {
        JS::RootedValue owner(_cx, JS::ObjectValue(*object));
        JS::RootedValueArray<1> args(_cx);
        args[0].setDouble(parameter);
        // An override that failed gives 0, and a tween with such an override is not offered to its
        // target as well: the method returns here either way.
        return callFunctionOfOwner(owner, "update", args) ? 1 : 0;
    }
    if (auto* tween = dynamic_cast<lark::ActionTween*>(data->action)) {
        return dispatchTweenStep(tween, parameter);
    }
    return 0;
}

int ScriptingCore::dispatchTweenStep(lark::ActionTween* tween, float progress) {
    // The target's own updateTweenAction, written in script, takes the
    // step, also on a target that takes tweens natively (its override may
    // call the native one with this._super); otherwise the tween's native
    // update delivers it, or says it goes nowhere.
    JS::RootedObject target(_cx, scriptObjectOf(tween->getTarget()));
    // A target without a script object cannot have a script method, so the step stays with the
    // native update.
    if (target == nullptr) {
        return 0;
    }
    JS::RootedValue method(_cx);
    if (!JS_GetProperty(_cx, target, "updateTweenAction", &method)) {
        reportPendingException(_cx);
        return 0;
    }
    // A known place marks a function as written in script. Without one, as for a method that is
    // merely the bound native, 0 is returned and the native update delivers the step.
    if (!jsb_function_place(_cx, method).known()) {
        return 0;
    }
    JS::RootedValue owner(_cx, JS::ObjectValue(*target));
    JS::RootedValueArray<2> args(_cx);
    // The target is given the tweened value at this progress, and not the progress itself,
    // followed by the tween's key.
    args[0].setDouble(tween->valueAt(progress));
    args[1].set(std_string_to_jsval(_cx, tween->getKey()));
    // Handled whatever the call did: a throw is reported, and the native
    // update has nowhere to take the step.
    JS::RootedValue ignored(_cx);
    callFunction(owner, method, args, &ignored);
    return 1;
}

// --- input ------------------------------------------------------------------------

bool ScriptingCore::dispatchTouchCall(void* listener, const char* name, JS::HandleValueArray args,
                                      JS::MutableHandleValue result) {
    // Looks up the listener's script object once more, after the arguments were wrapped, and roots
    // it for the call. The return value speaks of the call; what the handler answered is in
    // result.
    JS::RootedObject object(_cx, scriptObjectOf(listener));
    if (object == nullptr) {
        return false;
    }
    JS::RootedValue owner(_cx, JS::ObjectValue(*object));
    return callFunctionOfOwner(owner, name, args, result);
}

bool ScriptingCore::dispatchTouchEvent(void* listener, int kind, lark::Touch* touch, lark::Event* event) {
    if (_cx == nullptr) {
        return false;
    }
    JS::RootedValue ignored(_cx);
    return dispatchTouchEvent(listener, kind, touch, event, &ignored);
}

// The caller should set result beforehand: it is written only once callFunctionOfOwner is reached,
// so a missing context, a refused entry or an unbound listener leaves it as it was.
bool ScriptingCore::dispatchTouchEvent(void* listener, int kind, lark::Touch* touch, lark::Event* event,
                                       JS::MutableHandleValue result) {
    if (_cx == nullptr) {
        return false;
    }
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    bool ok = false;
    // Checked before wrapping, so that no script objects are made for a touch and an event that no
    // script listener will receive.
    if (jsb_find_proxy_by_native(listener) != nullptr) {
        JS::RootedValueArray<2> args(_cx);
        args[0].setObjectOrNull(wrapForCallback(_cx, touch, "lark::Touch"));
        args[1].setObjectOrNull(wrapForCallback(_cx, event, "lark::Event"));
        ok = dispatchTouchCall(listener, jsb_touch_method_name(kind), args, result);
    }
    // Both are unbound after the handler, also when the call failed or the listener had no script
    // object, so the script objects do not stay bound to them after the dispatch. A handler that
    // needs the touch later has to copy its values.
    jsb_unbind_native(_cx, touch);
    jsb_unbind_native(_cx, event);
    return ok;
}

namespace {

// A new array of the touches' script objects; building stops at the first
// element that cannot be stored.
JSObject* touchArray(JSContext* cx, const std::vector<lark::Touch*>& touches) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (array == nullptr) {
        return nullptr;
    }
    // The class is looked up once, from the first touch, and used for the whole array, so the
    // touches are expected to share one type. The test for an empty list must stay, since front()
    // on an empty vector is undefined.
    JSTypeClass* typeClass = touches.empty() ? nullptr : jsb_type_class_of(touches.front(), "lark::Touch");
    uint32_t index = 0;
    for (lark::Touch* touch : touches) {
        // A touch that cannot be wrapped becomes a null element, which keeps the later ones at
        // their own index: with three touches and the second one failing, the array is [touch,
        // null, touch].
        JS::RootedValue element(cx,
                                JS::ObjectOrNullValue(jsb_wrap_native_for_callback(cx, touch, typeClass)));
        if (!JS_SetElement(cx, array, index, element)) {
            break;
        }
        ++index;
    }
    return array;
}

}  // namespace

bool ScriptingCore::dispatchTouchesEvent(void* listener, int kind, const std::vector<lark::Touch*>& touches,
                                         lark::Event* event) {
    if (_cx == nullptr) {
        return false;
    }
    JS::RootedValue ignored(_cx);
    return dispatchTouchesEvent(listener, kind, touches, event, &ignored);
}

// Hands the listener one array for all touches plus the event. As in the single-touch form, result
// stays as it was unless the call is reached.
bool ScriptingCore::dispatchTouchesEvent(void* listener, int kind, const std::vector<lark::Touch*>& touches,
                                         lark::Event* event, JS::MutableHandleValue result) {
    if (_cx == nullptr) {
        return false;
    }
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    bool ok = false;
    JS::RootedObject array(_cx, touchArray(_cx, touches));
    // The touches were wrapped already when the listener is checked, so a missing array or
    // listener skips just the call and goes on to the unbinding below.
    if (array != nullptr && jsb_find_proxy_by_native(listener) != nullptr) {
        JS::RootedValueArray<2> args(_cx);
        args[0].setObject(*array);
        args[1].setObjectOrNull(wrapForCallback(_cx, event, "lark::Event"));
        ok = dispatchTouchCall(listener, jsb_touches_method_name(kind), args, result);
    }
    // Goes through the full list and not through the array, so touches that were wrapped but not
    // stored, because building the array stopped early, are unbound as well.
    for (lark::Touch* touch : touches) {
        jsb_unbind_native(_cx, touch);
    }
    jsb_unbind_native(_cx, event);
    return ok;
}

bool ScriptingCore::dispatchMouseEvent(void* listener, int kind, lark::Event* event) {
    if (_cx == nullptr) {
        return false;
    }
    // Mouse kinds count from 1, unlike touch kinds, so index 0 is an empty filler: 1 gives
    // "onMouseDown" and 4 gives "onMouseScroll". With 0 or 5 the name is empty and no handler is
    // called, but the event is still unbound.
    static const char* const kNames[] = {"", "onMouseDown", "onMouseUp", "onMouseMove", "onMouseScroll"};
    const char* name = kind >= 1 && kind <= 4 ? kNames[kind] : "";
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    bool ok = false;
    if (jsb_find_proxy_by_native(listener) != nullptr) {
        JS::RootedValueArray<1> args(_cx);
        args[0].setObjectOrNull(wrapForCallback(_cx, event, "lark::EventMouse"));
        JS::RootedValue ignored(_cx);
        ok = dispatchTouchCall(listener, name, args, &ignored);
    }
    jsb_unbind_native(_cx, event);
    return ok;
}

// Passes the key code as an integer and the event, and chooses the handler by pressed. What the
// handler returns is ignored; the bool tells whether the call went through.
bool ScriptingCore::dispatchKeyboardEvent(void* listener, int keyCode, bool pressed, lark::Event* event) {
    if (_cx == nullptr) {
        return false;
    }
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    bool ok = false;
    if (jsb_find_proxy_by_native(listener) != nullptr) {
        JS::RootedValueArray<2> args(_cx);
        args[0].setInt32(keyCode);
        args[1].setObjectOrNull(wrapForCallback(_cx, event, "lark::EventKeyboard"));
        JS::RootedValue ignored(_cx);
        ok = dispatchTouchCall(listener, pressed ? "_onKeyPressed" : "_onKeyReleased", args, &ignored);
    }
    jsb_unbind_native(_cx, event);
    return ok;
}

bool ScriptingCore::dispatchFocusEvent(void* listener, lark::Ref* losing, lark::Ref* getting) {
    if (_cx == nullptr || jsb_find_proxy_by_native(listener) == nullptr) {
        return false;
    }
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    // Either widget may come out as null for the handler. Neither is unbound after the call, in
    // contrast to touches and events: they are not objects of this one dispatch.
    JS::RootedValueArray<2> args(_cx);
    args[0].setObjectOrNull(jsb_wrap_native_for_callback(
        _cx, losing, jsb_type_class_of(losing, "lark::ui::Widget"), "lark::ui::Widget"));
    args[1].setObjectOrNull(jsb_wrap_native_for_callback(
        _cx, getting, jsb_type_class_of(getting, "lark::ui::Widget"), "lark::ui::Widget"));
    JS::RootedValue ignored(_cx);
    return dispatchTouchCall(listener, "onFocusChanged", args, &ignored);
}

// The delegate is a script object already, so there is no proxy to look up and the method is
// called on it directly. True means that the delegate was served, even if it has no such method or
// its call failed; false means that nothing was tried.
bool ScriptingCore::dispatchTouchesToDelegate(int kind, const std::vector<lark::Touch*>& touches,
                                              JS::HandleObject delegate) {
    if (_cx == nullptr || delegate == nullptr) {
        return false;
    }
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    JS::RootedObject array(_cx, touchArray(_cx, touches));
    if (array != nullptr) {
        JS::RootedValue owner(_cx, JS::ObjectValue(*delegate));
        JS::RootedValueArray<1> args(_cx);
        args[0].setObject(*array);
        callFunctionOfOwner(owner, jsb_touches_method_name(kind), args);
    }
    for (lark::Touch* touch : touches) {
        jsb_unbind_native(_cx, touch);
    }
    return true;
}

bool ScriptingCore::dispatchTouchToDelegate(int kind, lark::Touch* touch, JS::HandleObject delegate) {
    if (_cx == nullptr) {
        return false;
    }
    JS::RootedValue ignored(_cx);
    return dispatchTouchToDelegate(kind, touch, delegate, &ignored);
}

// Returns true once the call was attempted, so a caller that wants the handler's answer must read
// result. That is undefined when the delegate lacks the method, and untouched when false is
// returned.
bool ScriptingCore::dispatchTouchToDelegate(int kind, lark::Touch* touch, JS::HandleObject delegate,
                                            JS::MutableHandleValue result) {
    if (_cx == nullptr || delegate == nullptr) {
        return false;
    }
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    JS::RootedValue owner(_cx, JS::ObjectValue(*delegate));
    JS::RootedValueArray<1> args(_cx);
    args[0].setObjectOrNull(wrapForCallback(_cx, touch, "lark::Touch"));
    callFunctionOfOwner(owner, jsb_touch_method_name(kind), args, result);
    jsb_unbind_native(_cx, touch);
    return true;
}

// --- native objects ----------------------------------------------------------------

void ScriptingCore::onNativeObjectDestroyed(lark::Ref* object) {
    // The death hook runs first, while the proxy still leads to the script object; erasing the
    // proxy first would leave the hook nothing to find the schedules by. The object is rooted for
    // the hook, which may allocate.
    if (JSNativeProxy* proxy = jsb_find_proxy_by_native(object)) {
        // A node that dies without a cleanup still has script schedules:
        // they go with it and never call into its dead object.
        if (_cx != nullptr && _nativeDeathHook && proxy->jsobj.get() != nullptr) {
            JS::RootedObject scriptObject(_cx, proxy->jsobj.get());
            _nativeDeathHook(scriptObject);
        }
        // The proxy is looked up anew because the hook may have erased it; the pointer from before
        // the hook could then be dangling.
        if ((proxy = jsb_find_proxy_by_native(object)) != nullptr) {
            jsb_erase_proxy(proxy);
        }
    }
}

void ScriptingCore::onPlainObjectDestroyed(const void* object) {
    // Its script object stays with the script as a stale one: its record
    // and slots go, so each call through it is refused.
    if (JSNativeProxy* proxy = jsb_find_proxy_by_native(const_cast<void*>(object))) {
        jsb_erase_proxy(proxy);
    }
}

// The proxy's root and the object's _rooted mark are set together, and unrootScriptObjectOf clears
// them together. Without a proxy neither is touched, so the mark is not set for an object with
// nothing to root.
void ScriptingCore::rootScriptObjectOf(lark::Ref* object) {
    JSNativeProxy* proxy = jsb_find_proxy_by_native(object);
    if (proxy == nullptr || _proxies == nullptr) {
        return;
    }
    _proxies->root(proxy, jsb_dynamic_type_name(object));
    object->_rooted = true;
}

void ScriptingCore::unrootScriptObjectOf(lark::Ref* object) {
    JSNativeProxy* proxy = jsb_find_proxy_by_native(object);
    if (proxy == nullptr || _proxies == nullptr) {
        return;
    }
    _proxies->unroot(proxy);
    object->_rooted = false;
}

// Calls the global function __onParseConfig with the type and the text, and returns false when
// script does not define it or the call fails.
bool ScriptingCore::passConfigToScript(int type, const std::string& text) {
    if (_cx == nullptr || _global == nullptr) {
        return false;
    }
    const JSBHostRealm entered("an engine event for script");
    if (!entered.ok()) {
        return {};
    }
    JS::RootedValueArray<2> args(_cx);
    args[0].setInt32(type);
    // The configuration file's text is UTF-8; one that is not is read byte
    // for byte.
    args[1].set(std_string_to_jsval(_cx, text));
    // In this fallback each byte becomes one character of the same code, so byte 0xE9 turns into
    // U+00E9. The length is passed along, so zero bytes inside the text are kept.
    if (!args[1].isString()) {
        JSString* bytes = JS_NewStringCopyN(_cx, text.data(), text.size());
        if (bytes == nullptr) {
            reportPendingException(_cx);
            return false;
        }
        args[1].setString(bytes);
    }
    JS::RootedValue global(_cx, JS::ObjectValue(**_global));
    return callFunctionOfOwner(global, "__onParseConfig", args);
}

// --- the native-reference graph ------------------------------------------------------

JSObject* jsb_get_or_create_property_object(JSContext* cx, JS::HandleObject parent, const char* name) {
    // An object found under the name is returned as it is, and an undefined one is created and
    // defined as enumerable. Anything else, null included, gives nullptr, so a value that script
    // put there is not overwritten. The returned pointer is not rooted: the caller must root or
    // store it before it allocates again.
    JS::RootedValue value(cx);
    if (parent == nullptr || !jsb_get_utf8_property(cx, parent, name, &value)) {
        return nullptr;
    }
    if (value.isObject()) {
        return &value.toObject();
    }
    if (!value.isUndefined()) {
        return nullptr;
    }
    JS::RootedObject created(cx, JS_NewPlainObject(cx));
    if (created == nullptr) {
        return nullptr;
    }
    JS::RootedValue createdValue(cx, JS::ObjectValue(*created));
    if (!jsb_define_utf8_property(cx, parent, name, createdValue, JSPROP_ENUMERATE)) {
        return nullptr;
    }
    return created;
}

// Walks from the global object, creating each missing segment as a plain object. It gives null as
// soon as a segment holds something other than an object.
JSObject* jsb_resolve_dotted_path(const std::string& dottedPath) {
    // Each segment is read like any script property (a getter may run).
    const JSBHostRealm entered("a look-up of a script object",
                               ScriptingCore::ScriptEntry::Kind::kBookkeeping);
    if (!entered.ok()) {
        return nullptr;
    }
    JSContext* cx = entered.cx();
    JS::RootedObject current(cx, entered.global());
    std::size_t start = 0;
    // For "a.b", of size 3, start goes 0, 2, 4: "a" is read, then "b", then the loop ends. Empty
    // segments are skipped, so "a..b" leads to the same object as "a.b" and an empty path gives
    // the global itself.
    while (start <= dottedPath.size() && current != nullptr) {
        std::size_t dot = dottedPath.find('.', start);
        if (dot == std::string::npos) {
            dot = dottedPath.size();
        }
        if (dot > start) {
            const std::string segment = dottedPath.substr(start, dot - start);
            current = jsb_get_or_create_property_object(cx, current, segment.c_str());
        }
        start = dot + 1;
    }
    return current;
}

namespace {

// Undefined stands for a native without a script object. The value is not rooted, so
// callGraphForNatives puts it into a rooted one at once.
JS::Value boundValue(lark::Ref* native) {
    JSObject* object = scriptObjectOf(native);
    return object != nullptr ? JS::ObjectValue(*object) : JS::UndefinedValue();
}

// Calls jsb.name(owner[, target]); a missing function does nothing. With
// `rootOwner` the owner is jsb._root (made when missing). In a stopped
// script turn the graph is left as it is: a link not made costs nothing
// (the wrappers keep their values themselves), one not removed keeps its
// target until its owner goes.
void callGraph(const char* name, JS::HandleValue owner, JS::HandleValue target, bool rootOwner = false) {
    // A bookkeeping entry is let in while an engine object is being destroyed, when a script entry
    // would be refused; links are often dropped just then. The ordinary entry that
    // callFunctionOfOwner opens further down passes too, because this one keeps
    // _bookkeepingEntries above zero.
    const JSBHostRealm entered("the native-reference graph", ScriptingCore::ScriptEntry::Kind::kBookkeeping);
    if (!entered.ok() || jsb_script_turn_stopped()) {
        return;
    }
    JSContext* cx = entered.cx();
    JS::RootedObject jsb(cx, jsb_get_or_create_property_object(cx, entered.global(), "jsb"));
    if (jsb == nullptr) {
        return;
    }
    JS::RootedValueArray<2> args(cx);
    args[0].set(owner);
    args[1].set(target);
    // The owner passed in is a mere placeholder in this case and is replaced by jsb._root. The
    // bare pointer is stored in the rooted array before anything else can allocate.
    if (rootOwner) {
        JSObject* root = jsb_get_or_create_property_object(cx, jsb, "_root");
        if (root == nullptr) {
            return;
        }
        args[0].setObject(*root);
    }
    JS::RootedValue jsbValue(cx, JS::ObjectValue(*jsb));
    // An undefined target is left out altogether, so the script function sees one argument and not
    // a second undefined one. This is the form unregisterAllNativeRefs uses.
    ScriptingCore::getInstance()->callFunctionOfOwner(
        jsbValue, name, args[1].isUndefined() ? JS::HandleValueArray(args[0]) : JS::HandleValueArray(args));
}

void callGraphForNatives(const char* name, lark::Ref* owner, lark::Ref* target, bool rootOwner) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
    if (cx == nullptr) {
        return;
    }
    JS::RootedValue ownerValue(cx, rootOwner ? JS::UndefinedValue() : boundValue(owner));
    JS::RootedValue targetValue(cx, target != nullptr ? boundValue(target) : JS::UndefinedValue());
    // A null target means that the call has none and is allowed; a target that is given but has no
    // script object stops the call. The owner must have a script object unless the root stands in
    // for it.
    const bool ownerMissing = !rootOwner && !ownerValue.isObject();
    const bool targetMissing = target != nullptr && !targetValue.isObject();
    if (!ownerMissing && !targetMissing) {
        callGraph(name, ownerValue, targetValue, rootOwner);
    }
}

// An owner-to-target link needs both natives; a root link needs its target.
void callGraphForPair(const char* name, lark::Ref* owner, lark::Ref* target) {
    if (owner != nullptr && target != nullptr) {
        callGraphForNatives(name, owner, target, false);
    }
}

void callGraphForRoot(const char* name, lark::Ref* target) {
    if (target != nullptr) {
        callGraphForNatives(name, nullptr, target, true);
    }
}

}  // namespace

void ScriptingCore::registerNativeRef(lark::Ref* owner, lark::Ref* target) {
    callGraphForPair("registerNativeRef", owner, target);
}

// Uses the same script function as registerNativeRef; only the owner differs, jsb._root in place
// of a native's script object.
void ScriptingCore::registerRootNativeRef(lark::Ref* target) {
    callGraphForRoot("registerNativeRef", target);
}

void ScriptingCore::unregisterNativeRef(lark::Ref* owner, lark::Ref* target) {
    callGraphForPair("unregisterNativeRef", owner, target);
}

void ScriptingCore::unregisterRootNativeRef(lark::Ref* target) {
    callGraphForRoot("unregisterNativeRef", target);
}

// Removes the links from the node down through its whole subtree, parent before child: for A
// holding B and B holding C, first A to B, then B to C. The link from the node's own owner to the
// node is left in place.
void ScriptingCore::unregisterChildNativeRefs(lark::Node* node) {
    if (node == nullptr) {
        return;
    }
    for (lark::Node* child : node->getChildren()) {
        unregisterNativeRef(node, child);
        unregisterChildNativeRefs(child);
    }
}

void ScriptingCore::unregisterAllNativeRefs(lark::Ref* owner) {
    if (owner != nullptr) {
        callGraphForNatives("unregisterAllNativeRefs", owner, nullptr, false);
    }
}

// Takes script values directly, so neither side needs a bound native. Primitives are passed over:
// the graph links objects only.
void jsb_link_script_values(JS::HandleValue owner, JS::HandleValue target) {
    if (owner.isObject() && target.isObject()) {
        callGraph("registerNativeRef", owner, target);
    }
}

void jsb_unlink_script_values(JS::HandleValue owner, JS::HandleValue target) {
    if (owner.isObject() && target.isObject()) {
        callGraph("unregisterNativeRef", owner, target);
    }
}

// The owner is given as undefined because callGraph puts jsb._root in its place when rootOwner is
// true.
void jsb_root_script_value(JS::HandleValue value) {
    if (value.isObject()) {
        callGraph("registerNativeRef", JS::UndefinedHandleValue, value, true);
    }
}

void jsb_unroot_script_value(JS::HandleValue value) {
    if (value.isObject() && jsb_find_proxy_by_script_object(&value.toObject()) != nullptr) {
        callGraph("unregisterNativeRef", JS::UndefinedHandleValue, value, true);
    }
}
