/*
 * Sets up the script side of binding tests: a table of stub classes is registered on a global
 * object, and native objects can then be published to scripts as global variables. The class table
 * goes in through a registration callback, while the expose functions run later and take their
 * context and global from the ScriptingCore singleton, so the host must already be started. Both
 * expose functions turn a native into a script value under a given type name and pass it to one
 * shared helper that sets the property and reports success.
 */
#include "tests/scripting/CoreClassStubs.h"

#include <new>

#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSPlistParserBinding.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "tests/scripting/StubClassRegistration.h"

namespace lark {
namespace test {
namespace {

bool js_lark_Node_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The nothrow form yields null when memory runs out, so that case and a failed init both reach
    // the construct call below as a null node.
    auto* node = new (std::nothrow) Node();
    if (node != nullptr && !node->init()) {
        // Nothing else has seen the node yet, so it can be deleted directly here, without going
        // through its reference count.
        delete node;
        node = nullptr;
    }
    return jsb_construct_new_ref(cx, args, node, "lark::Node", "js_lark_Node_constructor");
}

// Base classes first, as the generated module registers them.
const StubClass kStubs[] = {
    {"Node", "lark::Node", nullptr, js_lark_Node_constructor},
    {"Scene", "lark::Scene", "lark::Node"},
    {"Layer", "lark::Layer", "lark::Node"},
    {"Scheduler", "lark::Scheduler", nullptr},
    {"ActionManager", "lark::ActionManager", nullptr},
    {"EventDispatcher", "lark::EventDispatcher", nullptr},
    {"Event", "lark::Event", nullptr},
    {"EventCustom", "lark::EventCustom", "lark::Event"},
    {"EventTouch", "lark::EventTouch", "lark::Event"},
    {"EventMouse", "lark::EventMouse", "lark::Event"},
    {"EventAcceleration", "lark::EventAcceleration", "lark::Event"},
    {"Touch", "lark::Touch", nullptr},
    {"EventListener", "lark::EventListener", nullptr},
    {"EventListenerTouchOneByOne", "lark::EventListenerTouchOneByOne", "lark::EventListener"},
    {"EventListenerTouchAllAtOnce", "lark::EventListenerTouchAllAtOnce", "lark::EventListener"},
    {"EventListenerMouse", "lark::EventListenerMouse", "lark::EventListener"},
    {"EventListenerKeyboard", "lark::EventListenerKeyboard", "lark::EventListener"},
    {"EventListenerAcceleration", "lark::EventListenerAcceleration", "lark::EventListener"},
    {"EventListenerFocus", "lark::EventListenerFocus", "lark::EventListener"},
    {"EventListenerCustom", "lark::EventListenerCustom", "lark::EventListener"},
    {"FileUtils", "lark::FileUtils", nullptr, nullptr, nullptr, nullptr, false},
    {"GLProgram", "lark::GLProgram", nullptr},
    {"GLProgramState", "lark::GLProgramState", nullptr},
    {"Texture2D", "lark::Texture2D", nullptr},
    {"Action", "lark::Action", nullptr},
    {"FiniteTimeAction", "lark::FiniteTimeAction", "lark::Action"},
    {"ActionInstant", "lark::ActionInstant", "lark::FiniteTimeAction"},
    {"CallFunc", "lark::CallFuncN", "lark::ActionInstant"},
    {"Animation", "lark::Animation", nullptr},
    {"SpriteFrame", "lark::SpriteFrame", nullptr},
};

// Returns false without touching the global when the value is not an object, so a conversion that
// left undefined or null shows up as a failed call. For example, exposeRef("node", n,
// "lark::Node") ends here and makes n readable in scripts as the global node.
bool exposeValue(const std::string& name, const JS::Value& value) {
    JSContext* cx = ScriptingCore::getInstance()->getGlobalContext();
    JS::RootedObject global(cx, ScriptingCore::getInstance()->getGlobalObject());
    JSAutoRealm realm(cx, global);
    // Rooted because setting a property can allocate and so trigger a garbage collection.
    JS::RootedValue rooted(cx, value);
    return rooted.isObject() && JS_SetProperty(cx, global, name.c_str(), rooted);
}

}  // namespace

void registerCoreClassStubs(JSContext* cx, JS::HandleObject global) {
    registerStubClasses(cx, global, kStubs);
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    // The plist parser gets its class from the manual binding, not from a row in kStubs.
    jsb_register_plist_parser_class(cx, lk);
}

bool exposeRef(const std::string& name, Ref* native, const char* typeName) {
    JSContext* cx = ScriptingCore::getInstance()->getGlobalContext();
    JS::RootedObject global(cx, ScriptingCore::getInstance()->getGlobalObject());
    // Wrapper objects are created in the current realm, so the global's realm is entered before
    // the conversion.
    JSAutoRealm realm(cx, global);
    JS::RootedValue value(cx);
    jsb_set_ref_result(cx, native, typeName, &value);
    return exposeValue(name, value);
}

bool exposePlain(const std::string& name, PlainNative* native, const char* typeName) {
    JSContext* cx = ScriptingCore::getInstance()->getGlobalContext();
    JS::RootedObject global(cx, ScriptingCore::getInstance()->getGlobalObject());
    JSAutoRealm realm(cx, global);
    // Starts as undefined, which exposeValue rejects if the conversion stores no object in it.
    JS::RootedValue value(cx);
    jsb_set_plain_result(cx, native, typeName, &value);
    return exposeValue(name, value);
}

}  // namespace test
}  // namespace lark
