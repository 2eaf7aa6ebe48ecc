#include "lark/scripting/js-bindings/manual/ScriptPlace.h"

#include <js/PropertyAndElement.h>
#include <js/PropertyDescriptor.h>
#include <js/Proxy.h>
#include <jsfriendapi.h>

#include <cstring>

namespace {

// The engine's own functions (Array.prototype.map, ...) are written in
// script too; their file is no place in the game.
constexpr const char* kEngineScriptFile = "self-hosted";

// Bounds of the search for a class's place: deep enough for any script
// class chain, short enough to cost nothing next to the error it places.
constexpr int kMaxBoundTargets = 8;
constexpr int kMaxPrototypes = 16;
constexpr std::size_t kMaxPropertiesPerObject = 512;

ScriptPlace placeOfScript(JSContext* cx, JSScript* script) {
    ScriptPlace place;
    const char* file = script != nullptr ? JS_GetScriptFilename(script) : nullptr;
    if (file != nullptr && *file != '\0' && std::strcmp(file, kEngineScriptFile) != 0) {
        place.file = file;
        place.line = JS_GetScriptBaseLineNumber(cx, script);
    }
    return place;
}

// The function an object is, looking through bound functions; null for
// other objects.
JSFunction* functionBehind(JSObject* object) {
    JSFunction* function = object != nullptr ? JS_GetObjectFunction(object) : nullptr;
    for (int i = 0; function != nullptr && JS_IsFunctionBound(function) && i < kMaxBoundTargets; ++i) {
        JSObject* target = JS_GetBoundFunctionTarget(function);
        function = target != nullptr ? JS_GetObjectFunction(target) : nullptr;
    }
    return function != nullptr && !JS_IsFunctionBound(function) ? function : nullptr;
}

ScriptPlace placeOfFunctionObject(JSContext* cx, JSObject* object) {
    JS::RootedFunction function(cx, functionBehind(object));
    if (function == nullptr) {
        return ScriptPlace();
    }
    // Null for a native function; a scripted one not run yet is compiled
    // here (a lazy function has no script until then).
    return placeOfScript(cx, JS_GetFunctionScript(cx, function));
}

// The first scripted function among the object's own data properties.
ScriptPlace placeAmongProperties(JSContext* cx, JS::HandleObject object) {
    JS::RootedIdVector ids(cx);
    if (!js::GetPropertyKeys(cx, object, JSITER_OWNONLY | JSITER_HIDDEN, &ids)) {
        JS_ClearPendingException(cx);
        return ScriptPlace();
    }
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> descriptor(cx);
    JS::RootedId id(cx);
    for (std::size_t i = 0; i < ids.length() && i < kMaxPropertiesPerObject; ++i) {
        id = ids[i];
        if (!JS_GetOwnPropertyDescriptorById(cx, object, id, &descriptor)) {
            JS_ClearPendingException(cx);
            continue;
        }
        if (descriptor.isNothing() || !descriptor->hasValue() || !descriptor->value().isObject()) {
            continue;
        }
        ScriptPlace place = placeOfFunctionObject(cx, &descriptor->value().toObject());
        if (place.known()) {
            return place;
        }
    }
    return ScriptPlace();
}

}  // namespace

ScriptPlace jsb_caller_place(JSContext* cx) {
    ScriptPlace place;
    JS::AutoFilename file;
    unsigned line = 0;
    if (cx != nullptr && JS::DescribeScriptedCaller(cx, &file, &line) && file.get() != nullptr) {
        place.file = file.get();
        place.line = line;
    }
    return place;
}

ScriptPlace jsb_function_place(JSContext* cx, JS::HandleValue function) {
    if (cx == nullptr || !function.isObject()) {
        return ScriptPlace();
    }
    return placeOfFunctionObject(cx, &function.toObject());
}

ScriptPlace jsb_object_place(JSContext* cx, JS::HandleValue object) {
    if (cx == nullptr || !object.isObject()) {
        return ScriptPlace();
    }
    JS::RootedObject current(cx, &object.toObject());
    // Proxies are left alone: looking into one runs its handler's script.
    for (int depth = 0; current != nullptr && !js::IsProxy(current) && depth < kMaxPrototypes; ++depth) {
        ScriptPlace place = placeAmongProperties(cx, current);
        if (place.known()) {
            return place;
        }
        if (!JS_GetPrototype(cx, current, &current)) {
            JS_ClearPendingException(cx);
            break;
        }
    }
    return ScriptPlace();
}
