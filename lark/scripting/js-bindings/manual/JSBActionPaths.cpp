/*
 * Turns script calls with a duration and an array of points into Bezier, cardinal spline and
 * Catmull-Rom actions. readPathArguments converts everything to plain values first, then
 * bezierConfigOf or pointArrayOf builds the form the native class takes. The `create` bindings are
 * thin functions over templates and hand the new action to setCreated, while the
 * `initWithDuration` bindings work on the object behind `this`. Converting can run script, so
 * those look `this` up before it and again after it. The tables at the end tie the functions to
 * constructors and prototypes.
 */
#include "lark/scripting/js-bindings/manual/JSBActionPaths.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <vector>

#include "lark/actions/BezierActions.h"
#include "lark/actions/CardinalSplineActions.h"
#include "lark/base/Log.h"
#include "lark/scene/PointArray.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBNodeOwners.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

using lark::Vec2;

namespace {

// Two control points and the end position: bezierConfigOf indexes 0 to 2 and relies on this
// minimum.
constexpr std::size_t kBezierPoints = 3;
// A spline needs at least a start and an end.
constexpr std::size_t kSplinePoints = 2;

// The point records of an array, in order. The length is admitted once and
// the points are appended as they are read, so memory follows what the
// script really holds, never a length it claims (a sparse or proxied array).
bool readPoints(JSContext* cx, JS::HandleValue value, std::vector<Vec2>* points) {
    // The budget is made anew for each array, so a long one leaves nothing used up for the next
    // call.
    JSConversionBudget budget;
    return jsb_for_each_element(cx, value, budget, [&](JS::HandleValue element) {
        Vec2 point;
        if (!jsval_to_point(cx, element, &point)) {
            return false;
        }
        // Reached only for an element that converted. On failure the vector may still hold the
        // points read before the bad one; the callers then drop it.
        points->push_back(point);
        return true;
    });
}

// (duration, points) and, for the splines, a tension: all converted before
// any native is touched. False when one does not convert or the array has
// fewer than `minimum` points (logged: the caller raises its message).
bool readPathArguments(JSContext* cx, const JS::CallArgs& args, std::size_t minimum, const char* bindingName,
                       float* duration, std::vector<Vec2>* points, float* tension) {
    // The caller must have checked the argument count: args[0] and args[1] are read without a
    // test, and so is args[2] when a tension is asked for. When this returns false, the outputs
    // may be partly written.
    double number = 0.0;
    if (!jsb_to_number(cx, args[0], &number)) {
        return false;
    }
    *duration = static_cast<float>(number);
    if (!readPoints(cx, args[1], points)) {
        return false;
    }
    // Too few points are refused, extra ones are not. With a minimum of 3, an array of 2 is logged
    // and refused, while one of 5 passes and bezierConfigOf uses its first three; the splines take
    // the whole array.
    if (points->size() < minimum) {
        lark::log("%s : %zu points given, the path needs at least %zu", bindingName, points->size(), minimum);
        return false;
    }
    // A null tension marks a path without one, so Bezier and Catmull-Rom calls, which have only
    // two arguments, do not reach args[2].
    if (tension != nullptr) {
        if (!jsb_to_number(cx, args[2], &number)) {
            return false;
        }
        *tension = static_cast<float>(number);
    }
    return true;
}

// Indexes without a check, so the vector must already have passed the minimum of 3. From (10,0),
// (20,50), (100,0) the first two become the control points and (100,0) the end position.
lark::BezierCurveConfig bezierConfigOf(const std::vector<Vec2>& points) {
    lark::BezierCurveConfig config;
    config.controlPoint_1 = points[0];
    config.controlPoint_2 = points[1];
    config.endPosition = points[2];
    return config;
}

// A new autoreleased point array holding copies of the points.
lark::PointArray* pointArrayOf(const std::vector<Vec2>& points) {
    // The points are added one by one in the script's order, which is the order of the path. The
    // callers do not release the array; an action that needs it later has to hold it itself.
    lark::PointArray* array = lark::PointArray::create(static_cast<ptrdiff_t>(points.size()));
    if (array != nullptr) {
        for (const Vec2& point : points) {
            array->addControlPoint(point);
        }
    }
    return array;
}

// Takes the line from the caller, so that the report points at the binding and not at this helper.
// It returns false in every case, which lets a binding return the call directly.
bool failArguments(JSContext* cx, const char* bindingName, int line) {
    jsb_report_binding_failure(cx, __FILE__, line, bindingName, "Error processing arguments");
    return false;
}

// The result of a static creator: the new action's script object (it is
// autoreleased already), or a failure when it could not be made.
bool setCreated(JSContext* cx, const JS::CallArgs& args, lark::Ref* action, const char* typeName,
                const char* bindingName, int line) {
    // A creator that gives null is reported with the same text as arguments that did not convert.
    if (action == nullptr) {
        return failArguments(cx, bindingName, line);
    }
    jsb_set_ref_result(cx, action, typeName, args.rval());
    return true;
}

// --- Bezier -------------------------------------------------------------------------

template <class Bezier>
bool createBezier(JSContext* cx, const JS::CallArgs& args, const char* typeName, const char* bindingName,
                  int line) {
    // Has to come before readPathArguments, which indexes the arguments without looking at their
    // number.
    if (args.length() != 2) {
        return jsb_wrong_argument_count(cx, nullptr, args.length(), 2);
    }
    float duration = 0.0f;
    std::vector<Vec2> points;
    if (!readPathArguments(cx, args, kBezierPoints, bindingName, &duration, &points, nullptr)) {
        return failArguments(cx, bindingName, line);
    }
    return setCreated(cx, args, Bezier::create(duration, bezierConfigOf(points)), typeName, bindingName,
                      line);
}

// JS_FN needs a plain function of this signature, so a thin one per class picks the template
// instance. `__func__` and `__LINE__` are taken here, so that a failure is reported under this
// binding's name and not under the template's.
bool js_lark_BezierBy_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createBezier<lark::BezierBy>(cx, JS::CallArgsFromVp(argc, vp), "lark::BezierBy", __func__,
                                        __LINE__);
}

bool js_lark_BezierTo_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createBezier<lark::BezierTo>(cx, JS::CallArgsFromVp(argc, vp), "lark::BezierTo", __func__,
                                        __LINE__);
}

// initWithDuration of both Bezier prototypes: each object is initialised as
// its own class (a BezierTo keeps its destination apart).
bool js_BezierActions_initWithDuration(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_Bezier_initWithDuration";
    // Accepts objects of both classes, since a BezierTo is a BezierBy too. Testing before the
    // conversion refuses a wrong object before script can run.
    JSB_PRECONDITION2(jsb_this_native<lark::BezierBy>(args, nullptr) != nullptr, cx, false,
                      "%s : Invalid Native Object", kName);
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, "js_lark_BezierTo_initWithDuration", argc, 2);
    }
    float duration = 0.0f;
    std::vector<Vec2> points;
    JSB_PRECONDITION2(readPathArguments(cx, args, kBezierPoints, kName, &duration, &points, nullptr), cx,
                      false, "%s : Error processing arguments", kName);
    // Looked up again because reading the array may have run a getter or a valueOf that released
    // the action; a pointer kept from the first check could dangle.
    auto* action = jsb_this_native<lark::BezierBy>(args, nullptr);
    JSB_PRECONDITION2(action != nullptr, cx, false, "%s : Invalid Native Object", kName);
    const lark::BezierCurveConfig config = bezierConfigOf(points);
    // The class is asked of the object itself, because both prototypes share this function. A
    // false from the native init reaches the script as a return value, not as an exception.
    auto* to = dynamic_cast<lark::BezierTo*>(action);
    args.rval().setBoolean(to != nullptr ? to->initWithDuration(duration, config)
                                         : action->initWithDuration(duration, config));
    return true;
}

// --- cardinal splines ----------------------------------------------------------------------

template <class Spline>
bool createCardinalSpline(JSContext* cx, const JS::CallArgs& args, const char* typeName,
                          const char* bindingName, int line) {
    // The tension has no default here: a call with only a duration and points is refused.
    if (args.length() != 3) {
        return jsb_wrong_argument_count(cx, nullptr, args.length(), 3);
    }
    float duration = 0.0f;
    float tension = 0.0f;
    std::vector<Vec2> points;
    if (!readPathArguments(cx, args, kSplinePoints, bindingName, &duration, &points, &tension)) {
        return failArguments(cx, bindingName, line);
    }
    return setCreated(cx, args, Spline::create(duration, pointArrayOf(points), tension), typeName,
                      bindingName, line);
}

bool js_lark_CardinalSplineBy_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createCardinalSpline<lark::CardinalSplineBy>(cx, JS::CallArgsFromVp(argc, vp),
                                                        "lark::CardinalSplineBy", __func__, __LINE__);
}

bool js_lark_CardinalSplineTo_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createCardinalSpline<lark::CardinalSplineTo>(cx, JS::CallArgsFromVp(argc, vp),
                                                        "lark::CardinalSplineTo", __func__, __LINE__);
}

bool js_lark_CardinalSplineTo_initWithDuration(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_CardinalSplineTo_initWithDuration";
    // Keeps the same order as the Bezier version: check `this`, check the count, convert, look
    // `this` up again. The count must be known before args[2] is read, and the pointer must be
    // fetched after the last conversion.
    JSB_PRECONDITION2(jsb_this_native<lark::CardinalSplineTo>(args, nullptr) != nullptr, cx, false,
                      "%s : Invalid Native Object", kName);
    if (argc != 3) {
        return jsb_wrong_argument_count(cx, kName, argc, 3);
    }
    float duration = 0.0f;
    float tension = 0.0f;
    std::vector<Vec2> points;
    JSB_PRECONDITION2(readPathArguments(cx, args, kSplinePoints, kName, &duration, &points, &tension), cx,
                      false, "%s : Error processing arguments", kName);
    auto* action = jsb_this_native<lark::CardinalSplineTo>(args, nullptr);
    JSB_PRECONDITION2(action != nullptr, cx, false, "%s : Invalid Native Object", kName);
    // Building the point array runs no script, so the pointer fetched just above is still good
    // here.
    args.rval().setBoolean(action->initWithDuration(duration, pointArrayOf(points), tension));
    return true;
}

// --- Catmull-Rom splines ------------------------------------------------------------------

template <class Spline>
bool createCatmullRom(JSContext* cx, const JS::CallArgs& args, const char* typeName, int line) {
    // Both creators report under this one name; the line each passes in tells them apart.
    constexpr const char* kName = "js_CatmullRomActions_create";
    if (args.length() != 2) {
        return jsb_wrong_argument_count(cx, nullptr, args.length(), 2);
    }
    float duration = 0.0f;
    std::vector<Vec2> points;
    if (!readPathArguments(cx, args, kSplinePoints, kName, &duration, &points, nullptr)) {
        return failArguments(cx, kName, line);
    }
    // Unlike the cardinal creator, this one neither reads nor passes a tension.
    return setCreated(cx, args, Spline::create(duration, pointArrayOf(points)), typeName, kName, line);
}

bool js_lark_CatmullRomBy_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createCatmullRom<lark::CatmullRomBy>(cx, JS::CallArgsFromVp(argc, vp), "lark::CatmullRomBy",
                                                __LINE__);
}

bool js_lark_CatmullRomTo_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createCatmullRom<lark::CatmullRomTo>(cx, JS::CallArgsFromVp(argc, vp), "lark::CatmullRomTo",
                                                __LINE__);
}

// One function for both Catmull-Rom prototypes; each object is initialised
// as its own class.
bool js_CatmullRomActions_initWithDuration(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_CatmullRom_initWithDuration";
    // Tries both classes, because the function sits on both prototypes and a lookup for one class
    // alone could refuse objects of the other.
    auto isCatmullRom = [&args]() {
        return jsb_this_native<lark::CatmullRomBy>(args, nullptr) != nullptr ||
               jsb_this_native<lark::CatmullRomTo>(args, nullptr) != nullptr;
    };
    JSB_PRECONDITION2(isCatmullRom(), cx, false, "%s : Invalid Native Object", kName);
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, kName, argc, 2);
    }
    float duration = 0.0f;
    std::vector<Vec2> points;
    JSB_PRECONDITION2(readPathArguments(cx, args, kSplinePoints, kName, &duration, &points, nullptr), cx,
                      false, "%s : Error processing arguments", kName);
    // Built before the class is known, as both branches take the same array. It is autoreleased,
    // so the failing path below has nothing to clean up.
    lark::PointArray* array = pointArrayOf(points);
    if (auto* by = jsb_this_native<lark::CatmullRomBy>(args, nullptr)) {
        args.rval().setBoolean(by->initWithDuration(duration, array));
        return true;
    }
    // Null here also covers an object that lost its native while the arguments were converted, not
    // only one of another class.
    auto* to = jsb_this_native<lark::CatmullRomTo>(args, nullptr);
    JSB_PRECONDITION2(to != nullptr, cx, false, "%s : Invalid Native Object", kName);
    args.rval().setBoolean(to->initWithDuration(duration, array));
    return true;
}

// JS_FS_END closes each table: the engine reads entries until it meets it, so a table without it
// would be read past its end. Creators carry the read-only flag, prototype methods the enumerable
// one.
const JSFunctionSpec kBezierByStatics[] = {JS_FN("create", js_lark_BezierBy_create, 2, kJsbReadOnly),
                                           JS_FS_END};
const JSFunctionSpec kBezierToStatics[] = {JS_FN("create", js_lark_BezierTo_create, 2, kJsbReadOnly),
                                           JS_FS_END};
// One table serves both Bezier prototypes, since the function finds out the object's class itself.
const JSFunctionSpec kBezierMethods[] = {
    JS_FN("initWithDuration", js_BezierActions_initWithDuration, 2, kJsbEnumerable), JS_FS_END};
const JSFunctionSpec kCardinalSplineByStatics[] = {
    JS_FN("create", js_lark_CardinalSplineBy_create, 2, kJsbReadOnly), JS_FS_END};
const JSFunctionSpec kCardinalSplineToStatics[] = {
    JS_FN("create", js_lark_CardinalSplineTo_create, 2, kJsbReadOnly), JS_FS_END};
const JSFunctionSpec kCardinalSplineToMethods[] = {
    JS_FN("initWithDuration", js_lark_CardinalSplineTo_initWithDuration, 3, kJsbEnumerable), JS_FS_END};
const JSFunctionSpec kCatmullRomByStatics[] = {JS_FN("create", js_lark_CatmullRomBy_create, 2, kJsbReadOnly),
                                               JS_FS_END};
const JSFunctionSpec kCatmullRomToStatics[] = {JS_FN("create", js_lark_CatmullRomTo_create, 2, kJsbReadOnly),
                                               JS_FS_END};
const JSFunctionSpec kCatmullRomMethods[] = {
    JS_FN("initWithDuration", js_CatmullRomActions_initWithDuration, 2, kJsbEnumerable), JS_FS_END};

}  // namespace

// A class is named in two ways here: by its short name under `lk` for the statics, and by its full
// native type name for the prototype. CardinalSplineBy gets only `create` from this function,
// while the other classes get `initWithDuration` too.
void jsb_install_action_paths(JSContext* cx, JS::HandleObject lk) {
    jsb_install_on_class(cx, lk, "BezierBy", kBezierByStatics);
    jsb_install_on_prototype(cx, "lark::BezierBy", kBezierMethods);
    jsb_install_on_class(cx, lk, "BezierTo", kBezierToStatics);
    jsb_install_on_prototype(cx, "lark::BezierTo", kBezierMethods);
    jsb_install_on_class(cx, lk, "CardinalSplineBy", kCardinalSplineByStatics);
    jsb_install_on_class(cx, lk, "CardinalSplineTo", kCardinalSplineToStatics);
    jsb_install_on_prototype(cx, "lark::CardinalSplineTo", kCardinalSplineToMethods);
    jsb_install_on_class(cx, lk, "CatmullRomBy", kCatmullRomByStatics);
    jsb_install_on_prototype(cx, "lark::CatmullRomBy", kCatmullRomMethods);
    jsb_install_on_class(cx, lk, "CatmullRomTo", kCatmullRomToStatics);
    jsb_install_on_prototype(cx, "lark::CatmullRomTo", kCatmullRomMethods);
}
