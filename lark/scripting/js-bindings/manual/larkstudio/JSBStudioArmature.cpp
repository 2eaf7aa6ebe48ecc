/*
 * Binds the armature callbacks, the asynchronous armature file load and the vertex list of
 * collider bodies to script. The event setters share one path: check the call, store a new
 * JSArmatureWrapper on the animation, then install a native lambda that holds the wrapper and
 * forwards events to it. The file load passes its wrapper to the data manager as the target of a
 * progress selector. Registration at the end puts the methods on their prototypes.
 */
#include "lark/scripting/js-bindings/manual/larkstudio/JSBStudioArmature.h"

#include <js/Array.h>
#include <js/Conversions.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/larkstudio/JSArmatureWrapper.h"
#include "lark/scripting/js-bindings/manual/larkstudio/JSBStudioParts.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ColliderDetector.h"

namespace {

// Raises the message and returns false, so a binding can fail in one return statement. The message
// goes through "%s", so a percent sign in it is not read as a format.
bool armaturePlainFailure(JSContext* cx, const char* message) {
    JS_ReportErrorUTF8(cx, "%s", message);
    return false;
}

// The wrapper stored under `key` in the animation's callback dictionary
// (made and set as its user object when missing). The wrapper it replaces
// first gives up its links, so repeated calls do not pile up functions on
// the animation's script object.
JSArmatureWrapper* installAnimationWrapper(JSContext* cx, const JS::CallArgs& args,
                                           larkstudio::ArmatureAnimation* animation, const char* key) {
    JS::RootedValue owner(cx, args.thisv());
    auto* wrapper = new JSArmatureWrapper(owner);
    // The pool will drop the reference from `new`; until then the dictionary and heldWrapper take
    // references of their own or the wrapper goes with the pool.
    wrapper->autorelease();
    auto* dictionary = JSBinding::userObjectHolder<JSBinding::DictionaryRef>(animation);
    // Has to be looked up before the insert below, which puts the new wrapper under the same key.
    // The cast gives null for an empty slot and for an object of another type, and then there is
    // nothing to unlink.
    if (auto* previous = dynamic_cast<JSArmatureWrapper*>(dictionary->data.at(key))) {
        previous->setCallbackFunction(JS::UndefinedHandleValue);
        previous->setCallbackThis(JS::UndefinedHandleValue);
    }
    dictionary->data.insert(key, wrapper);
    wrapper->setCallbackFunction(args[0]);
    // With the function alone, `this` is stored as null.
    JS::RootedValue thisValue(cx, args.length() > 1 ? args[1] : JS::NullValue());
    wrapper->setCallbackThis(thisValue);
    return wrapper;
}

// Keeps the wrapper alive as long as the native callback holding it, even
// when a script replaces the animation's user object.
std::shared_ptr<JSArmatureWrapper> heldWrapper(JSArmatureWrapper* wrapper) {
    // One reference is taken here and given back by the deleter. Copies of the native callback
    // share the pointer, so the release happens once, when the last copy is gone.
    wrapper->retain();
    return std::shared_ptr<JSArmatureWrapper>(wrapper, [](JSArmatureWrapper* held) { held->release(); });
}

// The first steps of both event setters; null when the call is over (failed
// or the callback cleared).
larkstudio::ArmatureAnimation* animationCallbackCall(JSContext* cx, const JS::CallArgs& args,
                                                     const char* bindingName, const char* scriptName,
                                                     bool* cleared) {
    // Null means that an error was raised. For a callback to clear, the animation is returned with
    // `cleared` set, so the caller can tell the two endings apart.
    auto* animation = jsb_this_native<larkstudio::ArmatureAnimation>(args, nullptr);
    if (animation == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
        return nullptr;
    }
    if (args.length() == 0) {
        armaturePlainFailure(cx, "Invalid number of arguments");
        return nullptr;
    }
    // Tested before the upper limit on the count, so a leading null clears the callback however
    // many arguments follow it.
    if (args[0].isNull()) {
        *cleared = true;
        args.rval().setUndefined();
        return animation;
    }
    if (args.length() > 2) {
        armaturePlainFailure(cx, "Invalid number of arguments");
        return nullptr;
    }
    if (!jsb_check_function_argument(cx, scriptName, 1, args[0], JSBNullArgument::kAccepted)) {
        return nullptr;
    }
    return animation;
}

// Both event setters: `install` receives the wrapper to call, or null to
// clear the animation's callback.
template <typename Install>
bool setAnimationCallback(JSContext* cx, unsigned argc, JS::Value* vp, const char* bindingName,
                          const char* scriptName, const char* key, Install install) {
    // Nothing is installed unless the checks pass, so a failed call leaves the earlier callback in
    // place.
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    bool cleared = false;
    larkstudio::ArmatureAnimation* animation =
        animationCallbackCall(cx, args, bindingName, scriptName, &cleared);
    if (animation == nullptr) {
        return false;
    }
    if (cleared) {
        // The empty pointer tells `install` to remove the native callback; the script's return
        // value was already set by animationCallbackCall.
        install(animation, std::shared_ptr<JSArmatureWrapper>());
        return true;
    }
    // The inner call stores the wrapper on the animation and links the script function;
    // heldWrapper then takes the reference that goes into the native callback.
    install(animation, heldWrapper(installAnimationWrapper(cx, args, animation, key)));
    args.rval().setUndefined();
    return true;
}

bool js_lark_ArmatureAnimation_setMovementEventCallFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    // __func__ is taken here, outside the lambda, so errors name this binding. The key differs
    // from the frame event's, so setting one callback does not unlink the other.
    return setAnimationCallback(
        cx, argc, vp, __func__, "ArmatureAnimation.setMovementEventCallFunc", "moveEvent",
        [](larkstudio::ArmatureAnimation* animation, std::shared_ptr<JSArmatureWrapper> wrapper) {
            if (wrapper == nullptr) {
                animation->setMovementEventCallFunc(nullptr);
                return;
            }
            // Capturing the shared pointer by value is what keeps the wrapper alive; a raw pointer
            // could dangle once the dictionary entry is replaced.
            animation->setMovementEventCallFunc(
                [wrapper](larkstudio::Armature* armature, larkstudio::MovementEventType type,
                          const std::string& id) { wrapper->onMovementEvent(armature, type, id); });
        });
}

// Same path as the movement setter, with its own dictionary key and the four frame event values.
bool js_lark_ArmatureAnimation_setFrameEventCallFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setAnimationCallback(
        cx, argc, vp, __func__, "ArmatureAnimation.setFrameEventCallFunc", "frameEvent",
        [](larkstudio::ArmatureAnimation* animation, std::shared_ptr<JSArmatureWrapper> wrapper) {
            if (wrapper == nullptr) {
                animation->setFrameEventCallFunc(nullptr);
                return;
            }
            animation->setFrameEventCallFunc(
                [wrapper](larkstudio::Bone* bone, const std::string& name, int origin, int current) {
                    wrapper->onFrameEvent(bone, name, origin, current);
                });
        });
}

bool jsb_Animation_addArmatureFileInfoAsyncCallFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* manager = jsb_this_native<larkstudio::ArmatureDataManager>(args, nullptr);
    if (manager == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "Invalid Native Object");
        return false;
    }
    // The two forms are one or three texts, then the callback, then its this-object. Counting from
    // the end finds the last two in both: with 3 arguments the callback is args[1], with 5 it is
    // args[3].
    if (argc != 3 && argc != 5) {
        return armaturePlainFailure(cx, "Invalid number of arguments");
    }
    // The callback comes before its this-object: a call with the two the
    // other way round stops here, at the script's own line.
    if (!jsb_check_function_argument(cx, "ArmatureDataManager.addArmatureFileInfoAsync", argc - 1,
                                     args[argc - 2], JSBNullArgument::kAccepted)) {
        return false;
    }
    JS::RootedValue owner(cx, args.thisv());
    auto* wrapper = new JSArmatureWrapper(owner);
    // Leaves the release to the pool, so the failing return further down needs no cleanup.
    wrapper->autorelease();
    wrapper->setCallbackFunction(args[argc - 2]);
    wrapper->setCallbackThis(args[argc - 1]);
    std::vector<std::string> texts(argc - 2);
    // Written as i + 2 < argc to stop before the callback: 5 arguments give texts 0, 1 and 2.
    for (unsigned i = 0; i + 2 < argc; ++i) {
        // A text that cannot be converted does not fail the call: its error is cleared and an
        // empty string takes its place.
        if (!jsval_to_std_string(cx, args[i], &texts[i])) {
            JS_ClearPendingException(cx);
            texts[i].clear();
        }
    }
    // Converting may have run script that let the manager go.
    manager = jsb_this_native<larkstudio::ArmatureDataManager>(args, nullptr);
    if (manager == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "Invalid Native Object");
        return false;
    }
    // The cast turns the wrapper's method into the general selector type. It may be called only on
    // a JSArmatureWrapper, so `wrapper` must be the target passed with it.
    const auto progress = static_cast<lark::SEL_SCHEDULE>(&JSArmatureWrapper::onAsyncLoadProgress);
    if (argc == 3) {
        manager->addArmatureFileInfoAsync(texts[0], wrapper, progress);
    } else {
        manager->addArmatureFileInfoAsync(texts[0], texts[1], texts[2], wrapper, progress);
    }
    args.rval().setUndefined();
    return true;
}

bool js_lark_studio_ColliderBody_getCalculatedVertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* body = jsb_this_native<larkstudio::ColliderBody>(args, nullptr);
    if (body == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "Invalid Native Object");
        return false;
    }
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    // A null result from the conversion reaches the script as null.
    args.rval().setObjectOrNull(jsb_studio_points_to_array(cx, body->getCalculatedVertexList()));
    return true;
}

// The number in each entry of these tables is the function's `length` as script sees it, not a
// limit; the bindings check the real count themselves. addArmatureFileInfoAsync shows 3 but also
// takes 5.
const JSFunctionSpec kColliderBodyMethods[] = {
    JS_FN("getCalculatedVertexList", js_lark_studio_ColliderBody_getCalculatedVertexList, 0, kJsbEnumerable),
    JS_FS_END};

const JSFunctionSpec kArmatureAnimationMethods[] = {
    JS_FN("setMovementEventCallFunc", js_lark_ArmatureAnimation_setMovementEventCallFunc, 2, kJsbEnumerable),
    JS_FN("setFrameEventCallFunc", js_lark_ArmatureAnimation_setFrameEventCallFunc, 2, kJsbEnumerable),
    JS_FS_END};

const JSFunctionSpec kArmatureDataManagerMethods[] = {
    JS_FN("addArmatureFileInfoAsync", jsb_Animation_addArmatureFileInfoAsyncCallFunc, 3, kJsbEnumerable),
    JS_FS_END};

}  // namespace

// Returns null only when the array itself cannot be made. The array starts empty and grows by one
// for each point stored.
JSObject* jsb_studio_points_to_array(JSContext* cx, const std::vector<lark::Vec2>& points) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (array == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        JS::RootedValue point(cx, vec2_to_jsval(cx, points[i]));
        if (!point.isObject() ||
            !JS_DefineElement(cx, array, static_cast<uint32_t>(i), point, JSPROP_ENUMERATE)) {
            // The first point that fails ends the list, and its error is cleared: if the third of
            // four points fails, the caller gets an array of two. Stopping here leaves no holes in
            // the array.
            JS_ClearPendingException(cx);
            break;
        }
    }
    return array;
}

void register_lark_js_studio(JSContext* cx, JS::HandleObject global) {
    // Without a context or a global nothing is registered and no error is raised. The global is
    // only tested, since the installers below take just the context.
    if (cx == nullptr || global == nullptr) {
        return;
    }
    jsb_install_on_prototype(cx, "larkstudio::ColliderBody", kColliderBodyMethods);
    jsb_install_on_prototype(cx, "larkstudio::ArmatureAnimation", kArmatureAnimationMethods);
    jsb_install_on_prototype(cx, "larkstudio::ArmatureDataManager", kArmatureDataManagerMethods);
    jsb_install_studio_timeline_functions(cx);
    jsb_install_studio_record_accessors(cx);
}
