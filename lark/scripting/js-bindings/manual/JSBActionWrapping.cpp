/*
 * Puts the action behind a script object into a new wrapping action and makes the same script
 * object stand for the wrapper. A binding checks `this`, converts its arguments if it has some,
 * fetches the native after that and creates the wrapper around it. rebindThis then moves the
 * script object and the script's retains over. `easing` first reduces its entries to one tag with
 * one set of parameters and picks the factory by that tag. A failure before the rebind leaves the
 * script object with the action it had.
 */
#include "lark/scripting/js-bindings/manual/JSBActionWrapping.h"

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "lark/actions/ActionEase.h"
#include "lark/actions/EaseClassicActions.h"
#include "lark/actions/EaseElasticActions.h"
#include "lark/actions/EasePolynomialActions.h"
#include "lark/actions/EaseRateActions.h"
#include "lark/actions/Repeat.h"
#include "lark/actions/RepeatForever.h"
#include "lark/actions/Speed.h"
#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBNodeOwners.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

using lark::ActionInterval;

namespace {

// Gives null when no ActionInterval stands behind `this`. A pointer fetched before an argument
// conversion must not be used after it, since the conversion can run script that releases the
// action.
ActionInterval* thisInterval(const JS::CallArgs& args) {
    return jsb_this_native<ActionInterval>(args, nullptr);
}

// The caller passes its own line, so that the report points at the binding and not at this helper.
bool failInvalidAction(JSContext* cx, const char* bindingName, int line) {
    jsb_report_binding_failure(cx, __FILE__, line, bindingName, "%s : Invalid Native Object", bindingName);
    return false;
}

// Moves `this` from `inner` to `wrapper` (autoreleased, holding `inner`).
// The object must still stand for `inner`: argument conversions before
// this may have run script that rebound or released it.
bool rebindThis(JSContext* cx, const JS::CallArgs& args, ActionInterval* inner, lark::Action* wrapper,
                const char* debugName, const char* bindingName, int line) {
    // `this` must be an object here; the callers have found a native behind it before they get
    // this far.
    JS::RootedObject self(cx, &args.thisv().toObject());
    JSNativeProxy* proxy = jsb_find_proxy_by_script_object(self);
    // Fails when no wrapper was made, when the object has no proxy, or when the proxy stands for
    // another native than `inner`. Nothing has been changed at this point, so the object keeps
    // what it had.
    if (wrapper == nullptr || proxy == nullptr || proxy->native != static_cast<lark::Ref*>(inner)) {
        return failInvalidAction(cx, bindingName, line);
    }
    // Copied before the rebind, because afterwards the proxy is looked up anew under the wrapper.
    const unsigned scriptRetains = proxy->scriptRetains;
    jsb_rebind_script_object(cx, self, proxy, inner, wrapper, debugName);
    // What the script retained through this object is what it now stands
    // for; the inner action lives on inside the wrapper.
    if (JSNativeProxy* rebound = jsb_find_proxy_by_native(wrapper)) {
        // With scriptRetains at 2 the wrapper gains two references and the inner action loses two,
        // so two later releases by the script balance out on the wrapper. The wrapper's own hold
        // keeps the inner action alive through these releases.
        for (unsigned i = 0; i < scriptRetains; ++i) {
            wrapper->retain();
            inner->release();
        }
        // The next wrapping reads this count again: in `a.repeat(2).repeatForever()` the second
        // call moves the same retains on from the Repeat.
        rebound->scriptRetains = scriptRetains;
    }
    args.rval().setObject(*self);
    return true;
}

// --- repeat, repeatForever, _speed ------------------------------------------------------

bool js_lark_ActionInterval_repeat(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_ActionInterval_repeat";
    // Only a test, and the pointer is not kept: converting args[0] can run a valueOf, so the
    // action is fetched again below.
    if (thisInterval(args) == nullptr) {
        return failInvalidAction(cx, kName, __LINE__);
    }
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, kName, argc, 1);
    }
    double times = 0.0;
    if (!jsb_to_number(cx, args[0], &times)) {
        return false;
    }
    // NaN is no count either.
    JSB_PRECONDITION2(times >= 1.0, cx, false, "%s : Repeat times must be greater than 0", kName);
    // Converting a double beyond the range of uint32_t is undefined, so larger counts, infinity
    // included, are held at 4294967295. A fraction is cut off: 2.9 gives 2, while 0.5 has already
    // been refused by the test against 1.
    constexpr double kMaxTimes = std::numeric_limits<uint32_t>::max();
    const auto count = static_cast<uint32_t>(times >= kMaxTimes ? kMaxTimes : std::trunc(times));
    ActionInterval* action = thisInterval(args);
    if (action == nullptr) {
        return failInvalidAction(cx, kName, __LINE__);
    }
    return rebindThis(cx, args, action, lark::Repeat::create(action, count), "lark::Repeat", kName, __LINE__);
}

bool js_lark_ActionInterval_repeatForever(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_ActionInterval_repeatForever";
    // One lookup is enough here, since no argument is converted between it and the rebind.
    ActionInterval* action = thisInterval(args);
    if (action == nullptr) {
        return failInvalidAction(cx, kName, __LINE__);
    }
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, kName, argc, 0);
    }
    return rebindThis(cx, args, action, lark::RepeatForever::create(action), "lark::RepeatForever", kName,
                      __LINE__);
}

bool js_lark_ActionInterval_speed(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_ActionInterval_speed";
    if (thisInterval(args) == nullptr) {
        return failInvalidAction(cx, kName, __LINE__);
    }
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, kName, argc, 1);
    }
    // Zero passes the test below and -0.5 does not. The value is not rounded, only narrowed to
    // float.
    double speed = 0.0;
    if (!jsb_to_number(cx, args[0], &speed)) {
        return false;
    }
    // A NaN speed would turn every later step into NaN.
    JSB_PRECONDITION2(speed >= 0.0, cx, false, "%s : Speed must not be negative", kName);
    ActionInterval* action = thisInterval(args);
    if (action == nullptr) {
        return failInvalidAction(cx, kName, __LINE__);
    }
    return rebindThis(cx, args, action, lark::Speed::create(action, static_cast<float>(speed)), "lark::Speed",
                      kName, __LINE__);
}

// --- easing ---------------------------------------------------------------------------------

// The parameters of one ease entry; a missing one reads as NaN.
struct EaseParams {
    double param = NAN;
    // Filled for the Bezier tag only, from param2, param3 and param4; `param` is the first of its
    // four values.
    double bezier[3] = {NAN, NAN, NAN};
};

using EaseFactory = lark::ActionEase* (*)(ActionInterval* inner, const EaseParams& params);

// Ignores the parameters; they are in the signature so that the function fits the table's pointer
// type.
template <class Ease>
lark::ActionEase* plainEase(ActionInterval* inner, const EaseParams&) {
    return Ease::create(inner);
}

// Passes `param` on without a test: readEaseEntry has already refused NaN for the tags that lead
// here, 0 to 2.
template <class Ease>
lark::ActionEase* rateEase(ActionInterval* inner, const EaseParams& params) {
    return Ease::create(inner, static_cast<float>(params.param));
}

// A missing `param` becomes 0.3, which is why readEaseEntry lets tags 9 to 11 through without one.
template <class Ease>
lark::ActionEase* elasticEase(ActionInterval* inner, const EaseParams& params) {
    return Ease::create(inner, std::isnan(params.param) ? 0.3f : static_cast<float>(params.param));
}

// create takes only the inner action, so the four values are set in a second step. A null result
// is passed on and reported by rebindThis.
lark::ActionEase* bezierEase(ActionInterval* inner, const EaseParams& params) {
    lark::EaseBezierAction* ease = lark::EaseBezierAction::create(inner);
    if (ease != nullptr) {
        ease->setBezierParamer(static_cast<float>(params.param), static_cast<float>(params.bezier[0]),
                               static_cast<float>(params.bezier[1]), static_cast<float>(params.bezier[2]));
    }
    return ease;
}

// Indexed by tag.
const EaseFactory kEaseFactories[] = {
    rateEase<lark::EaseIn>,
    rateEase<lark::EaseOut>,
    rateEase<lark::EaseInOut>,
    plainEase<lark::EaseExponentialIn>,
    plainEase<lark::EaseExponentialOut>,
    plainEase<lark::EaseExponentialInOut>,
    plainEase<lark::EaseSineIn>,
    plainEase<lark::EaseSineOut>,
    plainEase<lark::EaseSineInOut>,
    elasticEase<lark::EaseElasticIn>,
    elasticEase<lark::EaseElasticOut>,
    elasticEase<lark::EaseElasticInOut>,
    plainEase<lark::EaseBounceIn>,
    plainEase<lark::EaseBounceOut>,
    plainEase<lark::EaseBounceInOut>,
    plainEase<lark::EaseBackIn>,
    plainEase<lark::EaseBackOut>,
    plainEase<lark::EaseBackInOut>,
    bezierEase,
    plainEase<lark::EaseQuadraticActionIn>,
    plainEase<lark::EaseQuadraticActionOut>,
    plainEase<lark::EaseQuadraticActionInOut>,
    plainEase<lark::EaseQuarticActionIn>,
    plainEase<lark::EaseQuarticActionOut>,
    plainEase<lark::EaseQuarticActionInOut>,
    plainEase<lark::EaseQuinticActionIn>,
    plainEase<lark::EaseQuinticActionOut>,
    plainEase<lark::EaseQuinticActionInOut>,
    plainEase<lark::EaseCircleActionIn>,
    plainEase<lark::EaseCircleActionOut>,
    plainEase<lark::EaseCircleActionInOut>,
    plainEase<lark::EaseCubicActionIn>,
    plainEase<lark::EaseCubicActionOut>,
    plainEase<lark::EaseCubicActionInOut>,
};
// Follows the table, which has 34 entries, so tags 0 to 33 are valid. Scripts choose by position:
// inserting or moving an entry changes what existing tags mean, and needsRate and kBezierTag would
// have to move with it.
constexpr int kEaseCount = static_cast<int>(sizeof kEaseFactories / sizeof kEaseFactories[0]);
// The position of bezierEase in the table, after six groups of three.
constexpr int kBezierTag = 18;

// Must cover exactly the tags whose factory is rateEase.
bool needsRate(int tag) {
    return tag >= 0 && tag <= 2;
}

// entry[name] as a number; false (nothing pending) when reading or
// converting threw.
bool readNumber(JSContext* cx, JS::HandleObject entry, const char* name, double* out) {
    // Both steps can run script and throw. The exception is cleared because the caller only skips
    // the entry and goes on; left pending, it would surface in a later call. An absent property is
    // no failure: it reads as undefined and becomes NaN.
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, entry, name, &value) || !jsb_to_number(cx, value, out)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return true;
}

// kSkipped passes over one entry in silence, while kMissingRate ends the whole call with an error.
enum class EntryResult { kSkipped, kUsable, kMissingRate };

// Writes the tag and the parameters as it reads them, so they count only when the result is
// kUsable.
EntryResult readEaseEntry(JSContext* cx, JS::HandleValue value, int* tag, EaseParams* params) {
    if (!value.isObject()) {
        return EntryResult::kSkipped;
    }
    JS::RootedObject entry(cx, &value.toObject());
    double tagNumber = NAN;
    // The range test is negated so that NaN, from a missing tag, fails it too. 34 is out of range
    // and 2.5 fails the floor test, so the cast below yields a valid table index.
    if (!readNumber(cx, entry, "tag", &tagNumber) || !(tagNumber >= 0.0 && tagNumber < kEaseCount) ||
        tagNumber != std::floor(tagNumber)) {
        return EntryResult::kSkipped;
    }
    *tag = static_cast<int>(tagNumber);
    // Only a throw skips the entry here. Tag 3 without a `param` reads NaN and stays usable, since
    // its factory ignores the value.
    if (!readNumber(cx, entry, "param", &params->param)) {
        return EntryResult::kSkipped;
    }
    if (*tag == kBezierTag && !(readNumber(cx, entry, "param2", &params->bezier[0]) &&
                                readNumber(cx, entry, "param3", &params->bezier[1]) &&
                                readNumber(cx, entry, "param4", &params->bezier[2]))) {
        return EntryResult::kSkipped;
    }
    if (needsRate(*tag) && std::isnan(params->param)) {
        return EntryResult::kMissingRate;
    }
    return EntryResult::kUsable;
}

bool js_lark_ActionInterval_easing(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_ActionInterval_easing";
    if (thisInterval(args) == nullptr) {
        return failInvalidAction(cx, kName, __LINE__);
    }
    // Every entry wraps the starting action and only the last usable one
    // counts, so only that one is built (after every entry was checked).
    int lastTag = -1;
    EaseParams lastParams;
    for (unsigned i = 0; i < argc; ++i) {
        int tag = -1;
        EaseParams params;
        // Entries tagged 4, 40 and 9 end with lastTag at 9: 40 is skipped and 9 replaces 4. A rate
        // entry without its `param` fails the call even after usable entries, and the action is
        // then left as it was.
        switch (readEaseEntry(cx, args[i], &tag, &params)) {
            case EntryResult::kSkipped:
                break;
            case EntryResult::kUsable:
                lastTag = tag;
                lastParams = params;
                break;
            case EntryResult::kMissingRate:
                jsb_report_binding_failure(cx, __FILE__, __LINE__, kName,
                                           "%s : Invalid action: At least one action was expecting parameter",
                                           kName);
                return false;
        }
    }
    ActionInterval* action = thisInterval(args);
    if (action == nullptr) {
        return failInvalidAction(cx, kName, __LINE__);
    }
    if (lastTag < 0) {
        // Rebinding to no action would leave the object dead for every later
        // call: the action stays as it was.
        lark::log("%s : no usable ease entry, the action is left unchanged", kName);
        args.rval().set(args.thisv());
        return true;
    }
    // readEaseEntry has checked the range of lastTag, so the index needs no test here.
    return rebindThis(cx, args, action, kEaseFactories[lastTag](action, lastParams), "lark::EaseAction",
                      kName, __LINE__);
}

const JSFunctionSpec kIntervalMethods[] = {
    JS_FN("repeat", js_lark_ActionInterval_repeat, 1, kJsbEnumerable),
    JS_FN("repeatForever", js_lark_ActionInterval_repeatForever, 0, kJsbEnumerable),
    JS_FN("_speed", js_lark_ActionInterval_speed, 1, kJsbEnumerable),
    JS_FN("easing", js_lark_ActionInterval_easing, 0, kJsbEnumerable), JS_FS_END};

}  // namespace

// These are prototype methods only, with no statics, so the `lk` object is not needed.
void jsb_install_action_wrapping(JSContext* cx) {
    jsb_install_on_prototype(cx, "lark::ActionInterval", kIntervalMethods);
}
