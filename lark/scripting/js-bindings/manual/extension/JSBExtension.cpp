/*
 * Installs the hand-written extension functions on the script global and supplies the clock behind
 * performance.now. Registration first obtains the three namespace objects, then adds methods to
 * existing class prototypes and hands the namespaces to the other registration functions. The
 * prototypes have to exist by then.
 */
#include "lark/scripting/js-bindings/manual/extension/JSBExtension.h"

#include <chrono>

#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/extension/JSBExtensionParts.h"

namespace {

// Milliseconds since the script engine started, at microsecond resolution.
bool js_performance_now(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ScriptingCore* host = ScriptingCore::getInstance();
    // A steady clock does not follow changes of the system time, so differences between two
    // readings stay meaningful.
    const auto elapsed = std::chrono::steady_clock::now() - host->getEngineStartTime();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    // Whole microseconds become fractional milliseconds: 1234567 gives about 1234.567.
    args.rval().setDouble(static_cast<double>(micros) * 0.001);
    return true;
}

// One table serves both AssetsManagerEx and Manifest.
const JSFunctionSpec kRefCountFunctions[] = {JS_FN("retain", js_lark_retain, 0, kJsbEnumerable),
                                             JS_FN("release", js_lark_release, 0, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kPerformanceFunctions[] = {JS_FN("now", js_performance_now, 0, kJsbEnumerable),
                                                JS_FS_END};

}  // namespace

void register_lark_js_extension(JSContext* cx, JS::HandleObject global) {
    if (cx == nullptr || global == nullptr) {
        return;
    }
    // Existing objects are reused, so members already on them survive. All three are rooted
    // because the later installs can allocate.
    JS::RootedObject lk(cx, jsb_get_or_create_property_object(cx, global, "lk"));
    JS::RootedObject jsb(cx, jsb_get_or_create_property_object(cx, global, "jsb"));
    JS::RootedObject performance(cx, jsb_get_or_create_property_object(cx, global, "performance"));
    jsb_install_on_prototype(cx, "lark::extension::AssetsManagerEx", kRefCountFunctions);
    jsb_install_on_prototype(cx, "lark::extension::Manifest", kRefCountFunctions);
    jsb_register_assets_listener_bindings(cx, lk);
    jsb_register_table_view_bindings(cx, lk);
    jsb_register_control_bindings(cx);
    jsb_register_remote_image_binding(cx, jsb);
    jsb_install_functions(cx, performance, kPerformanceFunctions);
}
