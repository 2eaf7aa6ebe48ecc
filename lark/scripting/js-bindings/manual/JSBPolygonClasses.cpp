/*
 * Registers two script classes whose objects own plain C++ records. A constructor, or the static
 * generatePolygon, allocates the record and hands it to newOwningObject, which stores it in
 * reserved slot 0 and binds the pair; the class finalizer deletes the record when the object is
 * collected. PolygonInfo's methods and accessors find the record again through `this` and the type
 * name. Objects take their prototype from the registered class, with the constructor's own as the
 * fallback.
 */
#include "lark/scripting/js-bindings/manual/JSBPolygonClasses.h"

#include <js/CallAndConstruct.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertySpec.h>

#include <cmath>
#include <string>

#include "lark/scene/AutoPolygon.h"
#include "lark/scene/PolygonInfo.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreFailures.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

constexpr const char* kPolygonInfoType = "lark::PolygonInfo";
constexpr const char* kAutoPolygonType = "lark::AutoPolygon";

// Slot 0 holds the owned native record for the finalizer.
template <class T>
void finalizeOwned(JS::GCContext*, JSObject* object) {
    // PrivateValue stores a pointer as a double, so isDouble tells a filled slot from one still
    // undefined; an object that never got its native deletes nothing.
    const JS::Value& slot = JS::GetReservedSlot(object, 0);
    if (slot.isDouble()) {
        delete static_cast<T*>(slot.toPrivate());
    }
}

const JSClassOps kPolygonInfoOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, finalizeOwned<lark::PolygonInfo>,
    nullptr, nullptr, nullptr};
const JSClassOps kAutoPolygonOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, finalizeOwned<lark::AutoPolygon>,
    nullptr, nullptr, nullptr};
// JSCLASS_FOREGROUND_FINALIZE keeps the finalizer on the main thread, so the record's destructor
// does not run on a background sweeping thread. Objects refer to this JSClass by address, so it
// must live as long as they do.
const JSClass kPolygonInfoClass = {
    "PolygonInfo",    JSCLASS_HAS_RESERVED_SLOTS(2) | JSCLASS_FOREGROUND_FINALIZE,
    &kPolygonInfoOps, nullptr,
    nullptr,          nullptr};
const JSClass kAutoPolygonClass = {
    "AutoPolygon",    JSCLASS_HAS_RESERVED_SLOTS(2) | JSCLASS_FOREGROUND_FINALIZE,
    &kAutoPolygonOps, nullptr,
    nullptr,          nullptr};

// A new object of the class that owns `native` (deleted here when the
// object cannot be made). The prototype is the registered one, else the
// constructor's.
template <class T>
JSObject* newOwningObject(JSContext* cx, const JSClass* jsClass, const char* typeName, T* native,
                          JS::HandleObject fallbackProto) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(typeName) : nullptr;
    // With neither a registered class nor a fallback, `proto` is null and the object is made
    // without a prototype, so without the class's methods.
    JS::RootedObject proto(cx, typeClass != nullptr ? typeClass->proto.get() : fallbackProto.get());
    JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, jsClass, proto));
    if (object == nullptr) {
        delete native;
        return nullptr;
    }
    // From here on the finalizer deletes the record, so no path after this may delete `native`
    // again.
    JS::SetReservedSlot(object, 0, JS::PrivateValue(native));
    jsb_bind_proxy(native, object);
    return object;
}

JSObject* calleePrototype(JSContext* cx, const JS::CallArgs& args) {
    JS::RootedObject callee(cx, &args.callee());
    JS::RootedValue proto(cx);
    // A callee without a usable prototype is no error: the exception is cleared and null returned,
    // so construction can go on with the registered prototype. The result is unrooted, so the
    // caller must root it before anything allocates.
    if (!JS_GetProperty(cx, callee, "prototype", &proto) || !proto.isObject()) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    return &proto.toObject();
}

bool finishConstruction(JSContext* cx, const JS::CallArgs& args, JS::HandleObject object) {
    if (object == nullptr) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    // The return value shares its slot with the callee, so calleePrototype must be called before
    // this point, as both constructors do. The call below then decides whether the construction
    // succeeds.
    args.rval().setObject(*object);
    return jsb_run_script_ctor(cx, object, args);
}

lark::PolygonInfo* thisPolygon(const JS::CallArgs& args) {
    return jsb_this_native<lark::PolygonInfo>(args, kPolygonInfoType);
}

// --- PolygonInfo -----------------------------------------------------------------------

bool js_lark_PolygonInfo_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Rooted before the object is made, because that allocation can collect or move the prototype.
    JS::RootedObject fallback(cx, calleePrototype(cx, args));
    JS::RootedObject object(
        cx, newOwningObject(cx, &kPolygonInfoClass, kPolygonInfoType, new lark::PolygonInfo(), fallback));
    return finishConstruction(cx, args, object);
}

// getArea, getTrianglesCount and getVertCount.
template <class Result>
bool polygonQuery(JSContext* cx, unsigned argc, JS::Value* vp, const char* name,
                  Result (lark::PolygonInfo::*query)() const) {
    // Result is deduced from the member pointer, so queries with different return types share this
    // body. `name` comes from the wrapper, so errors show the binding that was called.
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE_NAMED(lark::PolygonInfo, polygon, cx, args, kPolygonInfoType, name);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, name, argc, 0);
    }
    args.rval().setNumber((polygon->*query)());
    return true;
}

bool js_lark_PolygonInfo_getArea(JSContext* cx, unsigned argc, JS::Value* vp) {
    return polygonQuery(cx, argc, vp, "js_lark_PolygonInfo_getArea", &lark::PolygonInfo::getArea);
}

bool js_lark_PolygonInfo_getTrianglesCount(JSContext* cx, unsigned argc, JS::Value* vp) {
    return polygonQuery(cx, argc, vp, "js_lark_PolygonInfo_getTrianglesCount",
                        &lark::PolygonInfo::getTrianglesCount);
}

bool js_lark_PolygonInfo_getVertCount(JSContext* cx, unsigned argc, JS::Value* vp) {
    return polygonQuery(cx, argc, vp, "js_lark_PolygonInfo_getVertCount", &lark::PolygonInfo::getVertCount);
}

bool js_get_PolygonInfo_rect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    lark::PolygonInfo* polygon = thisPolygon(args);
    JSB_PRECONDITION2(polygon != nullptr, cx, false, "js_get_PolygonInfo_rect : Invalid native object.");
    args.rval().set(rect_to_jsval(cx, polygon->getRect()));
    return true;
}

bool js_set_PolygonInfo_rect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    lark::PolygonInfo* polygon = thisPolygon(args);
    JSB_PRECONDITION2(polygon != nullptr, cx, false, "js_set_PolygonInfo_rect : Invalid native object.");
    lark::Rect rect;
    // A value that is no rectangle is not an error here: the exception is cleared, since the
    // setter returns true, and Rect::ZERO replaces the previous rect. args.get(0) reads as
    // undefined when the argument is absent, where args[0] would be out of range.
    if (!jsval_to_rect(cx, args.get(0), &rect)) {
        JS_ClearPendingException(cx);
        rect = lark::Rect::ZERO;
    }
    polygon->setRect(rect);
    args.rval().setUndefined();
    return true;
}

bool js_get_PolygonInfo_filename(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    lark::PolygonInfo* polygon = thisPolygon(args);
    JSB_PRECONDITION2(polygon != nullptr, cx, false, "js_get_PolygonInfo_filename : Invalid native object.");
    args.rval().set(std_string_to_jsval(cx, polygon->getFilename()));
    return true;
}

bool js_set_PolygonInfo_filename(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    lark::PolygonInfo* polygon = thisPolygon(args);
    JSB_PRECONDITION2(polygon != nullptr, cx, false, "js_set_PolygonInfo_filename : Invalid native object.");
    std::string filename;
    // Same rule as the rect setter: a value that cannot be converted replaces the filename with an
    // empty string. clear() drops anything a failed conversion may have left behind.
    if (!jsval_to_std_string(cx, args.get(0), &filename)) {
        JS_ClearPendingException(cx);
        filename.clear();
    }
    polygon->setFilename(filename);
    args.rval().setUndefined();
    return true;
}

// --- AutoPolygon -----------------------------------------------------------------------

bool js_lark_AutoPolygon_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string filename;
    // Converted before the record is allocated, so a refused filename leaves nothing to free.
    // Unlike in PolygonInfo's filename setter, a failed conversion fails the call.
    JSB_PRECONDITION2(jsval_to_std_string(cx, args.get(0), &filename), cx, false,
                      "js_lark_AutoPolygon_constructor : Error processing arguments");
    JS::RootedObject fallback(cx, calleePrototype(cx, args));
    JS::RootedObject object(cx, newOwningObject(cx, &kAutoPolygonClass, kAutoPolygonType,
                                                new lark::AutoPolygon(filename), fallback));
    return finishConstruction(cx, args, object);
}

bool js_lark_AutoPolygon_generatePolygon(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_AutoPolygon_generatePolygon";
    // One to four arguments are accepted, and those left out keep the defaults below:
    // generatePolygon(file, rect) runs with epsilon 2.0 and threshold 0.05, generatePolygon(file)
    // with Rect::ZERO as well.
    if (argc < 1 || argc > 4) {
        return jsb_no_matching_overload(cx, name);
    }
    std::string filename;
    lark::Rect rect = lark::Rect::ZERO;
    double epsilon = 2.0;
    double threshold = 0.05;
    bool ok = jsval_to_std_string(cx, args[0], &filename);
    if (argc >= 2) {
        ok &= jsval_to_rect(cx, args[1], &rect);
    }
    if (argc >= 3) {
        // A conversion that succeeds can still give NaN, which is refused here so that it never
        // reaches the generator. The same holds for the threshold.
        ok &= jsb_to_number(cx, args[2], &epsilon) && !std::isnan(epsilon);
    }
    if (argc >= 4) {
        ok &= jsb_to_number(cx, args[3], &threshold) && !std::isnan(threshold);
    }
    JSB_PRECONDITION2(ok, cx, false, "%s : Error processing arguments", name);
    // The generator returns by value; the heap record built from that result is what the script
    // object will own. newOwningObject takes it over, even on failure.
    auto* polygon = new lark::PolygonInfo(lark::AutoPolygon::generatePolygon(
        filename, rect, static_cast<float>(epsilon), static_cast<float>(threshold)));
    // The callee here is the static function, not PolygonInfo's constructor, so it offers no
    // prototype to borrow and the object relies on the registered one.
    JS::RootedObject noFallback(cx);
    JS::RootedObject object(cx,
                            newOwningObject(cx, &kPolygonInfoClass, kPolygonInfoType, polygon, noFallback));
    if (object == nullptr) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    // Made by the native side, as callback objects are; owned by the
    // script object like any other (no root to outlive it).
    JS::RootedObject marker(cx, JS_NewPlainObject(cx));
    if (marker != nullptr) {
        JS_DefineProperty(cx, object, "__cppCreated", marker, JSPROP_ENUMERATE);
    }
    args.rval().setObject(*object);
    return true;
}

const JSPropertySpec kPolygonInfoProperties[] = {
    JS_PSG("__nativeObj", js_get_nativeObj, kJsbEnumerable),
    JS_PSGS("rect", js_get_PolygonInfo_rect, js_set_PolygonInfo_rect, kJsbEnumerable),
    JS_PSGS("filename", js_get_PolygonInfo_filename, js_set_PolygonInfo_filename, kJsbEnumerable), JS_PS_END};

const JSFunctionSpec kPolygonInfoMethods[] = {
    JS_FN("getArea", js_lark_PolygonInfo_getArea, 0, kJsbEnumerable),
    JS_FN("getTrianglesCount", js_lark_PolygonInfo_getTrianglesCount, 0, kJsbEnumerable),
    JS_FN("getVertCount", js_lark_PolygonInfo_getVertCount, 0, kJsbEnumerable), JS_FS_END};

const JSPropertySpec kAutoPolygonProperties[] = {JS_PSG("__nativeObj", js_get_nativeObj, kJsbEnumerable),
                                                 JS_PS_END};

// Passed as the class's static functions, so generatePolygon sits on the AutoPolygon constructor,
// not on its instances, and yields a PolygonInfo.
const JSFunctionSpec kAutoPolygonStatics[] = {
    JS_FN("generatePolygon", js_lark_AutoPolygon_generatePolygon, 1, kJsbEnumerable), JS_FS_END};

JSObject* registerClass(JSContext* cx, JS::HandleObject jsb, const JSClass* jsClass, JSNative constructor,
                        const JSPropertySpec* properties, const JSFunctionSpec* methods,
                        const JSFunctionSpec* statics, const char* typeName) {
    JS::RootedObject noParent(cx);
    JS::RootedObject proto(
        cx, JS_InitClass(cx, jsb, noParent, jsClass, constructor, 0, properties, methods, nullptr, statics));
    // A class that cannot be made is left out: the exception is cleared, and the null tells the
    // caller to skip what needs the prototype.
    if (proto == nullptr) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    // The type name given here is what newOwningObject looks up, so both must use the same
    // constant. The host is used without a test because the one caller has already made sure it
    // exists.
    ScriptingCore::getInstance()->registerTypeClass(typeName, jsClass, proto, noParent);
    // Their natives are records, not Refs: no Ref binding may take them.
    jsbg_class_kinds().add(jsClass, JSBClassKind::kPlain);
    return proto;
}

}  // namespace

void jsb_register_polygon_classes(JSContext* cx, JS::HandleObject jsb) {
    if (jsb == nullptr || ScriptingCore::getInstance() == nullptr) {
        return;
    }
    JS::RootedObject proto(
        cx, registerClass(cx, jsb, &kPolygonInfoClass, js_lark_PolygonInfo_constructor,
                          kPolygonInfoProperties, kPolygonInfoMethods, nullptr, kPolygonInfoType));
    // The second name of getTrianglesCount is the same function.
    JS::RootedValue method(cx);
    if (proto != nullptr && JS_GetProperty(cx, proto, "getTrianglesCount", &method)) {
        JS_DefineProperty(cx, proto, "getTriaglesCount", method, kJsbEnumerable);
    }
    // Reached whether the alias worked or not: a failed lookup or definition costs only the second
    // name, and the next class starts with no exception pending.
    JS_ClearPendingException(cx);
    registerClass(cx, jsb, &kAutoPolygonClass, js_lark_AutoPolygon_constructor, kAutoPolygonProperties,
                  nullptr, kAutoPolygonStatics, kAutoPolygonType);
}
