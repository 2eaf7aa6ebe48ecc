#include "lark/scripting/js-bindings/manual/larkstudio/JSBStudioArmature.h"

#include <js/Array.h>
#include <js/Conversions.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/larkstudio/JSArmatureWrapper.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/ColliderDetector.h"
#include "lark/studio/timeline/Frame.h"

namespace {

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
    wrapper->autorelease();
    auto* dictionary = JSBinding::userObjectHolder<JSBinding::DictionaryRef>(animation);
    if (auto* previous = dynamic_cast<JSArmatureWrapper*>(dictionary->data.at(key))) {
        previous->setCallbackFunction(JS::UndefinedHandleValue);
        previous->setCallbackThis(JS::UndefinedHandleValue);
    }
    dictionary->data.insert(key, wrapper);
    wrapper->setCallbackFunction(args[0]);
    JS::RootedValue thisValue(cx, args.length() > 1 ? args[1] : JS::NullValue());
    wrapper->setCallbackThis(thisValue);
    return wrapper;
}

// Keeps the wrapper alive as long as the native callback holding it, even
// when a script replaces the animation's user object.
std::shared_ptr<JSArmatureWrapper> heldWrapper(JSArmatureWrapper* wrapper) {
    wrapper->retain();
    return std::shared_ptr<JSArmatureWrapper>(wrapper, [](JSArmatureWrapper* held) { held->release(); });
}

// The first steps of both event setters; null when the call is over (failed
// or the callback cleared).
larkstudio::ArmatureAnimation* animationCallbackCall(JSContext* cx, const JS::CallArgs& args,
                                                     const char* bindingName, bool* cleared) {
    auto* animation = jsb_this_native<larkstudio::ArmatureAnimation>(args, nullptr);
    if (animation == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
        return nullptr;
    }
    if (args.length() == 0) {
        armaturePlainFailure(cx, "Invalid number of arguments");
        return nullptr;
    }
    if (args[0].isNull()) {
        *cleared = true;
        args.rval().setUndefined();
        return animation;
    }
    if (args.length() > 2) {
        armaturePlainFailure(cx, "Invalid number of arguments");
        return nullptr;
    }
    return animation;
}

// Both event setters: `install` receives the wrapper to call, or null to
// clear the animation's callback.
template <typename Install>
bool setAnimationCallback(JSContext* cx, unsigned argc, JS::Value* vp, const char* bindingName,
                          const char* key, Install install) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    bool cleared = false;
    larkstudio::ArmatureAnimation* animation = animationCallbackCall(cx, args, bindingName, &cleared);
    if (animation == nullptr) {
        return false;
    }
    if (cleared) {
        install(animation, std::shared_ptr<JSArmatureWrapper>());
        return true;
    }
    install(animation, heldWrapper(installAnimationWrapper(cx, args, animation, key)));
    args.rval().setUndefined();
    return true;
}

bool js_lark_ArmatureAnimation_setMovementEventCallFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setAnimationCallback(
        cx, argc, vp, __func__, "moveEvent",
        [](larkstudio::ArmatureAnimation* animation, std::shared_ptr<JSArmatureWrapper> wrapper) {
            if (wrapper == nullptr) {
                animation->setMovementEventCallFunc(nullptr);
                return;
            }
            animation->setMovementEventCallFunc(
                [wrapper](larkstudio::Armature* armature, larkstudio::MovementEventType type,
                          const std::string& id) { wrapper->onMovementEvent(armature, type, id); });
        });
}

bool js_lark_ArmatureAnimation_setFrameEventCallFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setAnimationCallback(
        cx, argc, vp, __func__, "frameEvent",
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
    if (argc != 3 && argc != 5) {
        return armaturePlainFailure(cx, "Invalid number of arguments");
    }
    JS::RootedValue owner(cx, args.thisv());
    auto* wrapper = new JSArmatureWrapper(owner);
    wrapper->autorelease();
    wrapper->setCallbackFunction(args[argc - 2]);
    wrapper->setCallbackThis(args[argc - 1]);
    std::vector<std::string> texts(argc - 2);
    for (unsigned i = 0; i + 2 < argc; ++i) {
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
    const auto progress = static_cast<lark::SEL_SCHEDULE>(&JSArmatureWrapper::onAsyncLoadProgress);
    if (argc == 3) {
        manager->addArmatureFileInfoAsync(texts[0], wrapper, progress);
    } else {
        manager->addArmatureFileInfoAsync(texts[0], texts[1], texts[2], wrapper, progress);
    }
    args.rval().setUndefined();
    return true;
}

// A new array of {x, y}; stops at the first point it cannot store.
JSObject* pointsToArray(JSContext* cx, const std::vector<lark::Vec2>& points) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (array == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        JS::RootedValue point(cx, vec2_to_jsval(cx, points[i]));
        if (!point.isObject() ||
            !JS_DefineElement(cx, array, static_cast<uint32_t>(i), point, JSPROP_ENUMERATE)) {
            JS_ClearPendingException(cx);
            break;
        }
    }
    return array;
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
    args.rval().setObjectOrNull(pointsToArray(cx, body->getCalculatedVertexList()));
    return true;
}

bool js_lark_studio_Frame_setEasingParams(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* frame = jsb_this_native<larkstudio::timeline::Frame>(args, nullptr);
    if (frame == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "Invalid Native Object");
        return false;
    }
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    bool isArray = false;
    if (!args[0].isObject() || !JS::IsArrayObject(cx, args[0], &isArray) || !isArray) {
        return false;
    }
    JS::RootedObject array(cx, &args[0].toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, array, &length)) {
        return false;
    }
    std::vector<float> params;
    for (uint32_t i = 0; i < length; ++i) {
        JS::RootedValue element(cx);
        double value = 0.0;
        if (!JS_GetElement(cx, array, i, &element) || !element.isNumber() ||
            !JS::ToNumber(cx, element, &value)) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__,
                                       "js_lark_studio_Frame_setEasingParams : Error processing arguments");
            return false;
        }
        params.push_back(static_cast<float>(value));
    }
    frame = jsb_this_native<larkstudio::timeline::Frame>(args, nullptr);
    if (frame == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "Invalid Native Object");
        return false;
    }
    frame->setEasingParams(params);
    args.rval().setUndefined();
    return true;
}

bool js_lark_studio_Frame_getEasingParams(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* frame = jsb_this_native<larkstudio::timeline::Frame>(args, nullptr);
    if (frame == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "Invalid Native Object");
        return false;
    }
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    const std::vector<float>& params = frame->getEasingParams();
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (array == nullptr) {
        return false;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        JS::RootedValue element(cx, JS::DoubleValue(params[i]));
        if (!JS_DefineElement(cx, array, static_cast<uint32_t>(i), element, JSPROP_ENUMERATE)) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__,
                                       "js_lark_studio_Frame_getEasingParams : Error processing arguments");
            return false;
        }
    }
    args.rval().setObject(*array);
    return true;
}

// --- record accessors -------------------------------------------------------------------

template <typename Record>
Record* recordThis(JSContext* cx, const JS::CallArgs& args, const char* accessorName) {
    auto* record = jsb_this_native<Record>(args, nullptr);
    if (record == nullptr) {
        JS_ReportErrorUTF8(cx, "%s : Invalid native object.", accessorName);
    }
    return record;
}

#define LARK_RECORD_NUMBER(Record, field, Type)                                   \
    bool js_get_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) { \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                         \
        auto* record = recordThis<larkstudio::Record>(cx, args, __func__);        \
        if (record == nullptr) return false;                                      \
        args.rval().setNumber(static_cast<double>(record->field));                \
        return true;                                                              \
    }                                                                             \
    bool js_set_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) { \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                         \
        auto* record = recordThis<larkstudio::Record>(cx, args, __func__);        \
        if (record == nullptr) return false;                                      \
        double value = 0.0;                                                       \
        if (!JS::ToNumber(cx, args.get(0), &value)) return false;                 \
        record->field = storedRecordValue<Type>(value);                           \
        args.rval().setUndefined();                                               \
        return true;                                                              \
    }

template <typename Type>
Type storedRecordValue(double value);

template <>
float storedRecordValue<float>(double value) {
    return static_cast<float>(value);
}

template <>
int storedRecordValue<int>(double value) {
    return JS::ToInt32(value);
}

LARK_RECORD_NUMBER(BaseData, x, float)
LARK_RECORD_NUMBER(BaseData, y, float)
LARK_RECORD_NUMBER(BaseData, skewX, float)
LARK_RECORD_NUMBER(BaseData, skewY, float)
LARK_RECORD_NUMBER(BaseData, scaleX, float)
LARK_RECORD_NUMBER(BaseData, scaleY, float)
LARK_RECORD_NUMBER(BaseData, tweenRotate, float)
LARK_RECORD_NUMBER(BaseData, zOrder, int)
LARK_RECORD_NUMBER(BaseData, a, int)
LARK_RECORD_NUMBER(BaseData, r, int)
LARK_RECORD_NUMBER(BaseData, g, int)
LARK_RECORD_NUMBER(BaseData, b, int)
LARK_RECORD_NUMBER(MovementData, duration, int)
LARK_RECORD_NUMBER(MovementData, durationTo, int)
LARK_RECORD_NUMBER(MovementData, durationTween, int)
LARK_RECORD_NUMBER(MovementData, tweenEasing, int)
LARK_RECORD_NUMBER(MovementData, scale, float)
LARK_RECORD_NUMBER(TextureData, width, float)
LARK_RECORD_NUMBER(TextureData, height, float)
LARK_RECORD_NUMBER(TextureData, pivotX, float)
LARK_RECORD_NUMBER(TextureData, pivotY, float)

#undef LARK_RECORD_NUMBER

// A flag takes the value's truth, whatever its type.
#define LARK_RECORD_FLAG(Record, field)                                           \
    bool js_get_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) { \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                         \
        auto* record = recordThis<larkstudio::Record>(cx, args, __func__);        \
        if (record == nullptr) return false;                                      \
        args.rval().setBoolean(record->field);                                    \
        return true;                                                              \
    }                                                                             \
    bool js_set_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) { \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                         \
        auto* record = recordThis<larkstudio::Record>(cx, args, __func__);        \
        if (record == nullptr) return false;                                      \
        record->field = JS::ToBoolean(args.get(0));                               \
        args.rval().setUndefined();                                               \
        return true;                                                              \
    }

LARK_RECORD_FLAG(BaseData, isUseColorInfo)
LARK_RECORD_FLAG(MovementData, loop)

#undef LARK_RECORD_FLAG

#define LARK_RECORD_TEXT(Record, field)                                                  \
    bool js_get_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) {        \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                                \
        auto* record = recordThis<larkstudio::Record>(cx, args, __func__);               \
        if (record == nullptr) return false;                                             \
        args.rval().set(std_string_to_jsval(cx, record->field));                         \
        return !args.rval().isNullOrUndefined() || record->field.empty();                \
    }                                                                                    \
    bool js_set_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) {        \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                                \
        auto* record = recordThis<larkstudio::Record>(cx, args, __func__);               \
        if (record == nullptr) return false;                                             \
        std::string text;                                                                \
        JSB_PRECONDITION2(jsval_to_std_string(cx, args.get(0), &text), cx, false,        \
                          "js_set_" #Record "_" #field " : Error processing arguments"); \
        record->field = text;                                                            \
        args.rval().setUndefined();                                                      \
        return true;                                                                     \
    }

LARK_RECORD_TEXT(AnimationData, name)
LARK_RECORD_TEXT(MovementData, name)
LARK_RECORD_TEXT(TextureData, name)

#undef LARK_RECORD_TEXT

bool js_get_ContourData_vertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* contour = recordThis<larkstudio::ContourData>(cx, args, __func__);
    if (contour == nullptr) return false;
    args.rval().setObjectOrNull(pointsToArray(cx, contour->vertexList));
    return true;
}

bool js_set_ContourData_vertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* contour = recordThis<larkstudio::ContourData>(cx, args, __func__);
    if (contour == nullptr) return false;
    bool isArray = false;
    if (!args.get(0).isObject() || !JS::IsArrayObject(cx, args.get(0), &isArray) || !isArray) {
        return false;
    }
    JS::RootedObject array(cx, &args.get(0).toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, array, &length)) return false;
    std::vector<lark::Vec2> points;
    for (uint32_t i = 0; i < length; ++i) {
        JS::RootedValue element(cx);
        lark::Vec2 point;
        if (!JS_GetElement(cx, array, i, &element) || !jsval_to_vec2(cx, element, &point)) {
            // Elements that cannot be read are dropped.
            JS_ClearPendingException(cx);
            continue;
        }
        points.push_back(point);
    }
    contour = recordThis<larkstudio::ContourData>(cx, args, __func__);
    if (contour == nullptr) return false;
    contour->vertexList = points;
    args.rval().setUndefined();
    return true;
}

#define LARK_ACCESSOR(Record, name, field) \
    JS_PSGS(name, js_get_##Record##_##field, js_set_##Record##_##field, kJsbEnumerable)

const JSPropertySpec kBaseDataAccessors[] = {LARK_ACCESSOR(BaseData, "x", x),
                                             LARK_ACCESSOR(BaseData, "y", y),
                                             LARK_ACCESSOR(BaseData, "zOrder", zOrder),
                                             LARK_ACCESSOR(BaseData, "skewX", skewX),
                                             LARK_ACCESSOR(BaseData, "skewY", skewY),
                                             LARK_ACCESSOR(BaseData, "scaleX", scaleX),
                                             LARK_ACCESSOR(BaseData, "scaleY", scaleY),
                                             LARK_ACCESSOR(BaseData, "tweenRotate", tweenRotate),
                                             LARK_ACCESSOR(BaseData, "isUseColorInfo", isUseColorInfo),
                                             LARK_ACCESSOR(BaseData, "a", a),
                                             LARK_ACCESSOR(BaseData, "r", r),
                                             LARK_ACCESSOR(BaseData, "g", g),
                                             LARK_ACCESSOR(BaseData, "b", b),
                                             JS_PS_END};

const JSPropertySpec kAnimationDataAccessors[] = {LARK_ACCESSOR(AnimationData, "name", name), JS_PS_END};

const JSPropertySpec kMovementDataAccessors[] = {LARK_ACCESSOR(MovementData, "name", name),
                                                 LARK_ACCESSOR(MovementData, "duration", duration),
                                                 LARK_ACCESSOR(MovementData, "scale", scale),
                                                 LARK_ACCESSOR(MovementData, "durationTo", durationTo),
                                                 LARK_ACCESSOR(MovementData, "durationTween", durationTween),
                                                 LARK_ACCESSOR(MovementData, "loop", loop),
                                                 LARK_ACCESSOR(MovementData, "tweenEasing", tweenEasing),
                                                 JS_PS_END};

const JSPropertySpec kContourDataAccessors[] = {LARK_ACCESSOR(ContourData, "vertextList", vertexList),
                                                JS_PS_END};

const JSPropertySpec kTextureDataAccessors[] = {
    LARK_ACCESSOR(TextureData, "name", name),     LARK_ACCESSOR(TextureData, "width", width),
    LARK_ACCESSOR(TextureData, "height", height), LARK_ACCESSOR(TextureData, "pivotX", pivotX),
    LARK_ACCESSOR(TextureData, "pivotY", pivotY), JS_PS_END};

#undef LARK_ACCESSOR

void installRecordAccessors(JSContext* cx, const char* typeName, const JSPropertySpec* specs) {
    JS::RootedObject prototype(cx, jsb_registered_prototype(typeName));
    if (prototype != nullptr && !JS_DefineProperties(cx, prototype, specs)) {
        JS_ClearPendingException(cx);
    }
}

const JSFunctionSpec kColliderBodyMethods[] = {
    JS_FN("getCalculatedVertexList", js_lark_studio_ColliderBody_getCalculatedVertexList, 0, kJsbEnumerable),
    JS_FS_END};

const JSFunctionSpec kArmatureAnimationMethods[] = {
    JS_FN("setMovementEventCallFunc", js_lark_ArmatureAnimation_setMovementEventCallFunc, 2, kJsbEnumerable),
    JS_FN("setFrameEventCallFunc", js_lark_ArmatureAnimation_setFrameEventCallFunc, 2, kJsbEnumerable),
    JS_FS_END};

const JSFunctionSpec kFrameMethods[] = {
    JS_FN("setEasingParams", js_lark_studio_Frame_setEasingParams, 1, kJsbEnumerable),
    JS_FN("getEasingParams", js_lark_studio_Frame_getEasingParams, 0, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kArmatureDataManagerMethods[] = {
    JS_FN("addArmatureFileInfoAsync", jsb_Animation_addArmatureFileInfoAsyncCallFunc, 3, kJsbEnumerable),
    JS_FS_END};

}  // namespace

void register_lark_js_studio(JSContext* cx, JS::HandleObject global) {
    if (cx == nullptr || global == nullptr) {
        return;
    }
    jsb_install_on_prototype(cx, "larkstudio::ColliderBody", kColliderBodyMethods);
    jsb_install_on_prototype(cx, "larkstudio::ArmatureAnimation", kArmatureAnimationMethods);
    jsb_install_on_prototype(cx, "larkstudio::ArmatureDataManager", kArmatureDataManagerMethods);
    jsb_install_on_prototype(cx, "larkstudio::timeline::Frame", kFrameMethods);
    installRecordAccessors(cx, "larkstudio::BaseData", kBaseDataAccessors);
    installRecordAccessors(cx, "larkstudio::AnimationData", kAnimationDataAccessors);
    installRecordAccessors(cx, "larkstudio::MovementData", kMovementDataAccessors);
    installRecordAccessors(cx, "larkstudio::ContourData", kContourDataAccessors);
    installRecordAccessors(cx, "larkstudio::TextureData", kTextureDataAccessors);
}
