/*
 * Runs a script file, makes an object on the prototype of the class the file yields, and forwards
 * the engine's hooks to that object. All loading happens in the constructor; _loaded and
 * _scriptObject keep its outcome, and callScript checks both before each hook. Component and
 * object are linked both ways: the component holds the object as a persistent value, and a proxy
 * record leads from the object back to the component.
 */
#include "lark/scripting/js-bindings/manual/ComponentJS.h"

#include <js/Object.h>

#include <new>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace lark {

namespace {

constexpr const char* kUpdate = "update";
constexpr const char* kOnEnter = "onEnter";
constexpr const char* kOnExit = "onExit";

}  // namespace

ComponentJS* ComponentJS::create(const std::string& scriptFileName) {
    auto* component = new (std::nothrow) ComponentJS(scriptFileName);
    if (component != nullptr) {
        component->autorelease();
    }
    // A file that failed to load still gives a component here, so callers tell the cases apart
    // with isLoaded or getScriptObject.
    return component;
}

ComponentJS::ComponentJS(const std::string& scriptFileName) : _scriptFileName(scriptFileName) {
    // The file's class and its prototype are read inside the entry.
    const JSBHostRealm entered("a script component's file");
    if (!entered.ok()) {
        log("ComponentJS: no script engine runs '%s'", printableName(scriptFileName).c_str());
        return;
    }
    JSContext* cx = entered.cx();
    ScriptingCore* host = ScriptingCore::getInstance();
    JS::RootedObject global(cx, entered.global());
    JS::RootedValue classValue(cx);
    // Says only that the file ran. It stays true when the result is no class and no object is
    // made, which is why callScript tests the object as well.
    _loaded = host->runScriptFileWithResult(scriptFileName, global, cx, &classValue);
    if (_loaded) {
        makeScriptObject(cx, classValue);
    }
}

void ComponentJS::makeScriptObject(JSContext* cx, JS::HandleValue classValue) {
    if (!classValue.isObject()) {
        log("ComponentJS: '%s' does not end with a class", printableName(_scriptFileName).c_str());
        return;
    }
    JS::RootedObject classObject(cx, &classValue.toObject());
    JS::RootedValue prototype(cx);
    // Reading the property can run script and throw. A constructor has no way to hand the error
    // on, so it is reported here.
    if (!JS_GetProperty(cx, classObject, "prototype", &prototype)) {
        ScriptingCore::reportPendingException(cx);
        return;
    }
    // A class's instances are plain objects: the class value itself is a
    // function, whose record no instance can share.
    JS::RootedObject proto(cx, prototype.isObject() ? &prototype.toObject() : nullptr);
    JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, nullptr, proto));
    if (object == nullptr) {
        JS_ClearPendingException(cx);
        log("ComponentJS: no script object for '%s'", printableName(_scriptFileName).c_str());
        return;
    }
    // A record already filed under this address is erased first, so a lookup by native finds the
    // new object.
    if (JSNativeProxy* earlier = jsb_find_proxy_by_native(this)) {
        jsb_erase_proxy(earlier);
    }
    _scriptObject.set(JS::ObjectValue(*object));
    jsb_bind_proxy(this, object);
}

ComponentJS::~ComponentJS() {
    // The record goes before the object is let go, so nothing that still
    // holds the object can reach this component through it.
    if (JSObject* object = getScriptObject()) {
        if (JSNativeProxy* proxy = jsb_find_proxy_by_script_object(object)) {
            jsb_erase_proxy(proxy);
        }
    }
    _scriptObject.clear();
}

// Returns an unrooted pointer: a caller that may trigger a collection has to root it first, as
// callScript does with the value.
JSObject* ComponentJS::getScriptObject() const {
    const JS::Value value = _scriptObject.get();
    return value.isObject() ? &value.toObject() : nullptr;
}

void ComponentJS::callScript(const char* method, const JS::Value& argument) {
    if (!_loaded || getScriptObject() == nullptr) {
        return;
    }
    const JSBHostRealm entered("a script component's hook");
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    ScriptingCore* host = ScriptingCore::getInstance();
    // Rooted for the whole call, since the hook runs script that can collect garbage or drop the
    // component's own hold.
    JS::RootedValue owner(cx, _scriptObject.get());
    JS::RootedValueArray<1> args(cx);
    args[0].set(argument);
    host->callFunctionOfOwner(owner, method, args);
}

void ComponentJS::update(float delta) {
    // Canonicalized because a NaN with arbitrary bits could be mistaken for a tagged value of
    // another type.
    callScript(kUpdate, JS::CanonicalizedDoubleValue(static_cast<double>(delta)));
}

void ComponentJS::onEnter() {
    callScript(kOnEnter, JS::Int32Value(1));
}

void ComponentJS::onExit() {
    callScript(kOnExit, JS::Int32Value(1));
}

}  // namespace lark
