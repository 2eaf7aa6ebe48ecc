/*
 * Registers the audio script classes and puts a hand-written play2d on the AudioEngine object
 * under jsb. A call from script has its arguments converted in turn, the profile being unwrapped
 * from its script object to the native pointer, and the engine's result becomes the return value.
 * The generated registration has to run first, because play2d is attached to an object looked up
 * by name afterwards.
 */
#include "AudioEngineScriptClasses.h"

#include <string>

#include "lark/audio/ios/AudioEngine.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_audioengine_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

using lark::experimental::AudioEngine;
using lark::experimental::AudioProfile;

constexpr const char* kProfileType = "lark::experimental::AudioProfile";

// Null or undefined: no profile. Otherwise an AudioProfile object that
// getProfile or getDefaultProfile handed out; `stale` tells one whose
// profile is gone (end deleted the default profile) from another value.
bool profileFrom(JS::HandleValue value, const AudioProfile** profile, bool* stale) {
    *profile = nullptr;
    *stale = false;
    if (value.isNullOrUndefined()) return true;
    if (!value.isObject()) return false;
    JSObject* object = &value.toObject();
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(kProfileType) : nullptr;
    // An object of another class is refused here with stale still false, so play2d reports a bad
    // argument rather than a lost native object.
    if (typeClass == nullptr || JS::GetClass(object) != typeClass->jsclass) return false;
    JSNativeProxy* proxy = jsb_find_proxy_by_script_object(object);
    *profile = jsb_plain_native_from<AudioProfile>(proxy != nullptr ? proxy->native : nullptr);
    *stale = *profile == nullptr;
    return !*stale;
}

// play2d(path, loop = false, volume = 1.0, profile = null): the id, or -1.
bool js_lark_audioengine_AudioEngine_play2d(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1 || argc > 4) return jsb_wrong_argument_count(cx, __func__, argc, 1);
    std::string path;
    bool loop = false;
    float volume = 1.0f;
    const AudioProfile* profile = nullptr;
    bool stale = false;
    bool ok = jsbg_from(cx, args[0], &path);
    if (argc > 1) ok &= jsbg_from(cx, args[1], &loop);
    if (argc > 2) ok &= jsbg_from(cx, args[2], &volume);
    if (argc > 3) ok &= profileFrom(args[3], &profile, &stale);
    // Tested before ok, because a stale profile also makes ok false and would otherwise be
    // reported as an ordinary argument error.
    JSB_PRECONDITION2(!stale, cx, false, "%s : Invalid Native Object", __func__);
    JSB_CHECK_ARGUMENTS(ok, cx, __func__);
    args.rval().setInt32(AudioEngine::play2d(path, loop, volume, profile));
    return true;
}

}  // namespace

void register_lark_audioengine(JSContext* cx, JS::HandleObject global) {
    register_all_lark_audioengine(cx, global);
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, global, "jsb", &value) || !value.isObject()) return;
    // Each object found gets its own root before value is reused for the next lookup, so a
    // collection during that lookup cannot take it away.
    JS::RootedObject ns(cx, &value.toObject());
    if (!JS_GetProperty(cx, ns, "AudioEngine", &value) || !value.isObject()) return;
    JS::RootedObject audioEngine(cx, &value.toObject());
    // The 1 is the function's length as script sees it, the one required argument; the upper limit
    // of four is checked inside play2d.
    JS_DefineFunction(cx, audioEngine, "play2d", js_lark_audioengine_AudioEngine_play2d, 1,
                      JSPROP_ENUMERATE | JSPROP_PERMANENT);
}
