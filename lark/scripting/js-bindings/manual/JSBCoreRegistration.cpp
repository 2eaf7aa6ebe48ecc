/*
 * Installs the hand-written core of the script API on the global object and supplies the helpers
 * other binding files use to do so. One registration function walks through the namespaces, host
 * classes, engine prototypes and global functions in a fixed order. It looks up prototypes by
 * native type name, so engine classes must be registered with the host beforehand; a missing one
 * is skipped without stopping the rest. The script-side retain, release and autorelease also live
 * here and share a per-object count of the references a script has taken.
 */
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"

#include <js/PropertySpec.h>

#include "lark/base/Log.h"
#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBActionBindings.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBComponentBindings.h"
#include "lark/scripting/js-bindings/manual/JSBCoreKeyboardEvent.h"
#include "lark/scripting/js-bindings/manual/JSBCustomEventDispatch.h"
#include "lark/scripting/js-bindings/manual/JSBEventListenerBindings.h"
#include "lark/scripting/js-bindings/manual/JSBFileBindings.h"
#include "lark/scripting/js-bindings/manual/JSBGLProgramBindings.h"
#include "lark/scripting/js-bindings/manual/JSBLabelBindings.h"
#include "lark/scripting/js-bindings/manual/JSBMenuBindings.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBNodeBindings.h"
#include "lark/scripting/js-bindings/manual/JSBPolygonClasses.h"
#include "lark/scripting/js-bindings/manual/JSBSceneGraphBindings.h"
#include "lark/scripting/js-bindings/manual/JSBSchedulingBindings.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/JSGeometryFunctions.h"
#include "lark/scripting/js-bindings/manual/JSPlistParserBinding.h"
#include "lark/scripting/js-bindings/manual/JSTouchDelegate.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// The record of a live Ref bound to `this`, or null.
JSNativeProxy* thisRefProxy(const JS::CallArgs& args) {
    if (!args.thisv().isObject()) {
        return nullptr;
    }
    // Only objects of Ref classes: a plain native read as a Ref would have
    // its memory written by the count.
    JSObject* self = &args.thisv().toObject();
    // This answers whether the object holds a Ref at all; the proxy fetched next carries the
    // retain count the callers need.
    if (jsb_ref_native_of(self) == nullptr) {
        return nullptr;
    }
    JSNativeProxy* proxy = jsb_find_proxy_by_script_object(self);
    return proxy != nullptr && proxy->native != nullptr ? proxy : nullptr;
}

// Installed on several unrelated prototypes. Classes below lark::Node inherit the pair through the
// prototype chain, so the node prototype is the only one in that tree that needs it.
const JSFunctionSpec kRefCountFunctions[] = {JS_FN("retain", js_lark_retain, 0, kJsbEnumerable),
                                             JS_FN("release", js_lark_release, 0, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kTouchDelegateFunctions[] = {
    JS_FN("registerTargetedDelegate", JSB_registerTargetedDelegate, 1, kJsbReadOnly),
    JS_FN("registerStandardDelegate", JSB_registerStandardDelegate, 1, kJsbReadOnly),
    JS_FN("unregisterTouchDelegate", JSB_unregisterTouchDelegate, 1, kJsbReadOnly), JS_FS_END};

const JSFunctionSpec kConsoleFunctions[] = {JS_FN("log", js_console_log, 1, kJsbPermanent), JS_FS_END};
const JSFunctionSpec kGlobalFunctions[] = {JS_FN("garbageCollect", js_lark_garbageCollect, 1, kJsbReadOnly),
                                           JS_FS_END};

}  // namespace

// Each call adds one native reference and one to the script's own count, which limits how many can
// be given back. After two retains, two releases succeed and a third is refused, whatever the
// native count is.
bool js_lark_retain(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSNativeProxy* proxy = thisRefProxy(args);
    JSB_PRECONDITION2(proxy != nullptr, cx, false, "js_lark_retain : Invalid Native Object");
    static_cast<lark::Ref*>(proxy->native)->retain();
    ++proxy->scriptRetains;
    args.rval().setUndefined();
    return true;
}

bool js_lark_release(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSNativeProxy* proxy = thisRefProxy(args);
    JSB_PRECONDITION2(proxy != nullptr, cx, false, "js_lark_release : Invalid Native Object");
    // Releasing what the script never retained would free an object the
    // engine (or the autorelease pool) still owns.
    JSB_PRECONDITION2(proxy->scriptRetains > 0, cx, false,
                      "js_lark_release : release without a matching retain");
    // Counted down first, while the record is sure to exist: the release below may destroy it, so
    // `proxy` must not be touched after that call.
    --proxy->scriptRetains;
    // The last release deletes the native, and with it this record.
    static_cast<lark::Ref*>(proxy->native)->release();
    args.rval().setUndefined();
    return true;
}

bool js_lark_autorelease(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSNativeProxy* proxy = thisRefProxy(args);
    JSB_PRECONDITION2(proxy != nullptr, cx, false, "js_lark_autorelease : Invalid Native Object");
    // A release handed to the pool: like release, only of what the script
    // retained, else the pool's drain would free an object its owners hold.
    JSB_PRECONDITION2(proxy->scriptRetains > 0, cx, false,
                      "js_lark_autorelease : autorelease without a matching retain");
    // The script's claim ends now, although the reference is dropped only when the pool drains.
    // After one retain and one autorelease the count is 0, so a following release is refused
    // instead of dropping the same reference again.
    --proxy->scriptRetains;
    static_cast<lark::Ref*>(proxy->native)->autorelease();
    args.rval().setUndefined();
    return true;
}

bool js_console_log(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Only the first argument is logged; later ones are ignored.
    if (argc < 1) {
        return jsb_no_matching_overload(cx, "js_console_log");
    }
    std::string text;
    if (jsval_to_std_string(cx, args[0], &text)) {
        // Script text goes in as an argument, never as the format itself, so a percent sign in it
        // is printed as it stands.
        lark::log("%s", text.c_str());
    } else {
        // A value without text is not the script's error: say so and go on.
        JS_ClearPendingException(cx);
        lark::log("js_console_log : Error processing arguments");
    }
    args.rval().setUndefined();
    return true;
}

bool js_lark_garbageCollect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Collects at once, before the call returns, so natives or script values held without rooting
    // must not be kept across it. Arguments are ignored.
    JS_GC(cx);
    args.rval().setUndefined();
    return true;
}

// The shared installer behind the tables. A null owner is skipped quietly, which lets callers pass
// on a failed lookup unchecked. One function that cannot be defined is logged, its exception
// cleared, and the others still go in.
void jsb_install_functions(JSContext* cx, JS::HandleObject owner, const JSFunctionSpec* specs) {
    if (owner == nullptr) {
        return;
    }
    // The table must end with JS_FS_END, whose null name stops the loop. Only the string name,
    // native, argument count and flags are used, so entries have to be plain JS_FN ones.
    for (const JSFunctionSpec* spec = specs; spec->name.string() != nullptr; ++spec) {
        if (!JS_DefineFunction(cx, owner, spec->name.string(), spec->call.op, spec->nargs, spec->flags)) {
            JS_ClearPendingException(cx);
            lark::log("jsb: could not install %s", spec->name.string());
        }
    }
}

void jsb_install_on_prototype(JSContext* cx, const char* typeName, const JSFunctionSpec* specs) {
    JS::RootedObject proto(cx, jsb_registered_prototype(typeName));
    jsb_install_functions(cx, proto, specs);
}

void jsb_install_on_class(JSContext* cx, JS::HandleObject ns, const char* name, const JSFunctionSpec* specs) {
    JS::RootedObject owner(cx, jsb_namespace_member(cx, ns, name));
    jsb_install_functions(cx, owner, specs);
}

// Returns an unrooted pointer, or null if the host or the type class is missing. Callers have to
// root it before anything that can collect garbage, as those in this file do.
JSObject* jsb_registered_prototype(const char* typeName) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(typeName) : nullptr;
    return typeClass != nullptr ? typeClass->proto.get() : nullptr;
}

// Reading the member can fail or run a getter. A failure is cleared and answered with null, as is
// a member that is not an object, so callers see one kind of "not there". The result is unrooted.
JSObject* jsb_namespace_member(JSContext* cx, JS::HandleObject ns, const char* name) {
    JS::RootedValue member(cx);
    if (ns == nullptr || !JS_GetProperty(cx, ns, name, &member)) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    return member.isObject() ? &member.toObject() : nullptr;
}

// Must run after the engine's classes are registered, since most steps install onto their
// prototypes. Step 1 is the only one that can end the function early; failures in later steps
// leave a gap but let the rest proceed.
void register_lark_js_core(JSContext* cx, JS::HandleObject global) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (cx == nullptr || global == nullptr || host == nullptr) {
        return;
    }
    // 1. The namespaces.
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    JS::RootedObject jsb(cx, jsb_get_or_create_namespace(cx, global, "jsb"));
    // Both objects are needed by the steps that follow, so without either one nothing is
    // installed.
    if (lk == nullptr || jsb == nullptr) {
        JS_ClearPendingException(cx);
        lark::log("jsb: the core bindings need the lk and jsb objects");
        return;
    }

    // 2. The host's classes on jsb.
    // A registration before this one may have made the hook classes.
    if (!jsb_register_finalize_hook_classes(cx, jsb)) {
        // Not fatal: the exception is dropped so that the calls below do not run with one pending.
        JS_ClearPendingException(cx);
    }
    jsb_register_polygon_classes(cx, jsb);

    // 3. The methods and static functions of the engine's classes, in
    // table order. Owners the engine does not bind (labels, tile
    // maps, grids, clipping and render textures, script components) are
    // skipped until they are.
    // The generated module does not bind the SAX parser (not a Ref): its
    // script class comes from here.
    jsb_register_plist_parser_class(cx, lk);
    jsb_install_plist_parser_functions(cx, lk);
    jsb_install_text_bindings(cx, lk);
    JS::RootedObject nodeProto(cx, jsb_registered_prototype("lark::Node"));
    // If lark::Node is not registered, `nodeProto` is null and this installs nothing.
    jsb_install_functions(cx, nodeProto, kRefCountFunctions);
    jsb_install_node_bindings(cx, lk);
    jsb_install_node_scheduling_functions(cx, nodeProto);
    jsb_install_node_pause_functions(cx, nodeProto);
    // Event listeners do not inherit from the node prototype, so they need their own copy of
    // retain and release, as do touches, programs, the scheduler, textures, actions and the others
    // below.
    jsb_install_on_prototype(cx, "lark::EventListener", kRefCountFunctions);
    jsb_install_on_prototype(cx, "lark::Touch", kRefCountFunctions);
    jsb_install_on_prototype(cx, "lark::GLProgram", kRefCountFunctions);
    JS::RootedObject glProgramProto(cx, jsb_registered_prototype("lark::GLProgram"));
    jsb_install_gl_program_functions(cx, glProgramProto);
    JS::RootedObject glProgramStateProto(cx, jsb_registered_prototype("lark::GLProgramState"));
    jsb_install_gl_program_state_functions(cx, glProgramStateProto);
    jsb_install_on_prototype(cx, "lark::Scheduler", kRefCountFunctions);
    JS::RootedObject schedulerProto(cx, jsb_registered_prototype("lark::Scheduler"));
    jsb_install_scheduler_functions(cx, schedulerProto);
    jsb_install_on_prototype(cx, "lark::ActionManager", kRefCountFunctions);
    jsb_install_scene_graph_bindings(cx, lk);
    jsb_install_menu_bindings(cx, lk);
    jsb_install_on_prototype(cx, "lark::Texture2D", kRefCountFunctions);
    JS::RootedObject fileUtilsProto(cx, jsb_registered_prototype("lark::FileUtils"));
    jsb_install_file_utils_functions(cx, fileUtilsProto);
    JS::RootedObject dispatcherProto(cx, jsb_registered_prototype("lark::EventDispatcher"));
    jsb_install_event_dispatcher_functions(cx, dispatcherProto);
    jsb_install_custom_event_dispatch(cx, dispatcherProto);
    jsb_install_event_listener_factories(cx, lk);
    jsb_install_action_bindings(cx, lk);
    jsb_install_on_prototype(cx, "lark::Action", kRefCountFunctions);
    jsb_install_on_prototype(cx, "lark::Animation", kRefCountFunctions);
    jsb_install_on_prototype(cx, "lark::SpriteFrame", kRefCountFunctions);
    jsb_install_component_bindings(cx, lk);

    // 4. Point functions and touch delegates on lk.
    jsb_install_point_functions(cx, lk);
    jsb_install_functions(cx, lk, kTouchDelegateFunctions);

    // 5. lk.math.
    JS::RootedObject math(cx, jsb_get_or_create_property_object(cx, lk, "math"));
    // Null if `lk.math` could not be made; just the math functions are then missing.
    if (math != nullptr) {
        jsb_install_math_functions(cx, math);
    }

    // 6. lk.EventKeyboard.
    jsb_register_keyboard_event_class(cx, lk);

    // 7. console.log and garbageCollect.
    JS::RootedObject console(cx, jsb_get_or_create_property_object(cx, global, "console"));
    // An existing `console` object is kept and gains this `log`; otherwise a new one is made.
    jsb_install_functions(cx, console, kConsoleFunctions);
    jsb_install_functions(cx, global, kGlobalFunctions);
    // Clears whatever a step may have left pending, so it does not surface as an error in the
    // first script run afterwards.
    JS_ClearPendingException(cx);
}
