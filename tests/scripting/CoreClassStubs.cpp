#include "tests/scripting/CoreClassStubs.h"

#include <new>

#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSPlistParserBinding.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace lark {
namespace test {
namespace {

bool js_lark_Node_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* node = new (std::nothrow) Node();
    if (node != nullptr && !node->init()) {
        delete node;
        node = nullptr;
    }
    return jsb_construct_new_ref(cx, args, node, "lark::Node", "js_lark_Node_constructor");
}

struct Stub {
    const char* name;
    const char* typeName;
    const char* parentTypeName;
    bool isRef;
};

// Base classes first, as the generated module registers them.
const Stub kStubs[] = {
    {"Node", "lark::Node", nullptr, true},
    {"Scene", "lark::Scene", "lark::Node", true},
    {"Layer", "lark::Layer", "lark::Node", true},
    {"Scheduler", "lark::Scheduler", nullptr, true},
    {"ActionManager", "lark::ActionManager", nullptr, true},
    {"EventDispatcher", "lark::EventDispatcher", nullptr, true},
    {"Event", "lark::Event", nullptr, true},
    {"EventCustom", "lark::EventCustom", "lark::Event", true},
    {"EventTouch", "lark::EventTouch", "lark::Event", true},
    {"EventMouse", "lark::EventMouse", "lark::Event", true},
    {"EventAcceleration", "lark::EventAcceleration", "lark::Event", true},
    {"Touch", "lark::Touch", nullptr, true},
    {"EventListener", "lark::EventListener", nullptr, true},
    {"EventListenerTouchOneByOne", "lark::EventListenerTouchOneByOne", "lark::EventListener", true},
    {"EventListenerTouchAllAtOnce", "lark::EventListenerTouchAllAtOnce", "lark::EventListener", true},
    {"EventListenerMouse", "lark::EventListenerMouse", "lark::EventListener", true},
    {"EventListenerKeyboard", "lark::EventListenerKeyboard", "lark::EventListener", true},
    {"EventListenerAcceleration", "lark::EventListenerAcceleration", "lark::EventListener", true},
    {"EventListenerFocus", "lark::EventListenerFocus", "lark::EventListener", true},
    {"EventListenerCustom", "lark::EventListenerCustom", "lark::EventListener", true},
    {"FileUtils", "lark::FileUtils", nullptr, false},
    {"GLProgram", "lark::GLProgram", nullptr, true},
    {"GLProgramState", "lark::GLProgramState", nullptr, true},
    {"Texture2D", "lark::Texture2D", nullptr, true},
    {"Action", "lark::Action", nullptr, true},
    {"FiniteTimeAction", "lark::FiniteTimeAction", "lark::Action", true},
    {"ActionInstant", "lark::ActionInstant", "lark::FiniteTimeAction", true},
    {"CallFunc", "lark::CallFuncN", "lark::ActionInstant", true},
    {"Animation", "lark::Animation", nullptr, true},
    {"SpriteFrame", "lark::SpriteFrame", nullptr, true},
};

JSTypeClass* typeClassOf(const char* typeName) {
    return typeName != nullptr ? ScriptingCore::getInstance()->findTypeClass(typeName) : nullptr;
}

bool exposeValue(const std::string& name, const JS::Value& value) {
    JSContext* cx = ScriptingCore::getInstance()->getGlobalContext();
    JS::RootedObject global(cx, ScriptingCore::getInstance()->getGlobalObject());
    JSAutoRealm realm(cx, global);
    JS::RootedValue rooted(cx, value);
    return rooted.isObject() && JS_SetProperty(cx, global, name.c_str(), rooted);
}

}  // namespace

void registerCoreClassStubs(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    for (const Stub& stub : kStubs) {
        JSBClassSpec spec;
        spec.name = stub.name;
        spec.typeName = stub.typeName;
        spec.isRef = stub.isRef;
        if (std::string(stub.name) == "Node") {
            spec.constructor = js_lark_Node_constructor;
        }
        JSTypeClass* parent = typeClassOf(stub.parentTypeName);
        JS::RootedObject parentProto(cx, parent != nullptr ? parent->proto.get() : nullptr);
        jsb_register_class(cx, lk, "lk", spec, parentProto);
    }
    jsb_register_plist_parser_class(cx, lk);
}

bool exposeRef(const std::string& name, Ref* native, const char* typeName) {
    JSContext* cx = ScriptingCore::getInstance()->getGlobalContext();
    JS::RootedObject global(cx, ScriptingCore::getInstance()->getGlobalObject());
    JSAutoRealm realm(cx, global);
    JS::RootedValue value(cx);
    jsb_set_ref_result(cx, native, typeName, &value);
    return exposeValue(name, value);
}

bool exposePlain(const std::string& name, void* native, const char* typeName) {
    JSContext* cx = ScriptingCore::getInstance()->getGlobalContext();
    JS::RootedObject global(cx, ScriptingCore::getInstance()->getGlobalObject());
    JSAutoRealm realm(cx, global);
    JS::RootedValue value(cx);
    jsb_set_plain_result(cx, native, typeName, &value);
    return exposeValue(name, value);
}

}  // namespace test
}  // namespace lark
