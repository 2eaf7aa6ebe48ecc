// The older action store's initialisation from JSON text and the easing
// parameters of timeline frames, on `lks.ActionManager` and `lks.Frame`.
#include <js/Array.h>
#include <js/Conversions.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/larkstudio/JSBStudioParts.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/timeline/Frame.h"

namespace {

// Gives scripts a way to load the older action store from JSON text and to set and read a frame's
// easing parameters. Arguments are converted into local values first, and the native object is
// looked up again just before it is changed, because conversion can run script. Easing parameters
// travel as arrays of numbers, checked on the way in and rebuilt as a new array on the way out.
// The two tables at the end name the functions for scripts, and the install function attaches them
// to the prototypes of the store and the frame.
bool js_lark_studio_ActionManagerEx_initWithDictionaryEx(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(larkstudio::ActionManagerEx, store, cx, args, nullptr, __func__);
    if (argc < 3) {
        return jsb_wrong_argument_count(cx, __func__, argc, 3);
    }
    bool ok = true;
    int32_t version = 0;
    // The version is read only when there are exactly four arguments; with three, or with more
    // than four, it stays 0.
    if (argc == 4) {
        ok &= jsval_to_int32(cx, args[3], &version);
    }
    std::string file;
    std::string text;
    // Failures are gathered in `ok` so that both strings are attempted before anything is
    // reported. The report comes after the checks on the third argument, so a call with bad text
    // and a non-object root gets the root's error.
    ok &= jsval_to_std_string(cx, args[0], &file);
    ok &= jsval_to_std_string(cx, args[1], &text);
    // Parsed without recursion, so deep brackets cannot exhaust the stack;
    // text that is not JSON leaves a null document (and a log line).
    rapidjson::Document document;
    if (ok) {
        larkstudio::parseJsonDocument(document, text.data(), text.size(), "initWithDictionaryEx");
    }
    JSB_PRECONDITION2(args[2].isObject(), cx, false, "%s : Error processing arguments", __func__);
    // The conversions above may have run script: both natives are looked
    // up after them.
    lark::Ref* root = jsb_ref_native_of(&args[2].toObject());
    JSB_PRECONDITION2(root != nullptr, cx, false, "Invalid Native Object");
    JSB_CHECK_ARGUMENTS(ok, cx, __func__);
    store = jsb_this_native<larkstudio::ActionManagerEx>(args, nullptr);
    JSB_PRECONDITION2(store != nullptr, cx, false, "%s : Invalid Native Object", __func__);
    // `document` is a local and is destroyed on return, so its values can be used only during this
    // call.
    store->initWithDictionaryEx(file, document, root, version);
    args.rval().setUndefined();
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
    JS::RootedObject array(cx);
    uint32_t length = 0;
    if (!jsbg_array_length(cx, args[0], &array, &length)) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__,
                                   "js_lark_studio_Frame_setEasingParams : Error processing arguments");
        return false;
    }
    std::vector<float> params;
    for (uint32_t i = 0; i < length; ++i) {
        JS::RootedValue element(cx);
        double value = 0.0;
        // Elements must already be numbers: the string "0.5" or `true` is refused, not converted.
        // One bad element, including a hole, fails the whole call, and the frame keeps its
        // previous parameters because nothing has been passed to it yet.
        if (!JS_GetElement(cx, array, i, &element) || !element.isNumber() ||
            !jsb_to_number(cx, element, &value)) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__,
                                       "js_lark_studio_Frame_setEasingParams : Error processing arguments");
            return false;
        }
        params.push_back(static_cast<float>(value));
    }
    // Reading the elements can run getters that release the frame, so the pointer from the start
    // of the function is not reused.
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
    // This is a reference into the frame, not a copy. The loop only defines elements on a fresh
    // array, which calls no script setter that could change the vector during the iteration.
    const std::vector<float>& params = frame->getEasingParams();
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (array == nullptr) {
        return false;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        // Widening a float to double is exact but shows its rounding: a parameter set as 0.1 reads
        // back as 0.10000000149011612, so scripts should not compare for equality.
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

// The number in each entry becomes the function's script-visible `length`; it enforces nothing, so
// the argument counts are checked inside the functions.
const JSFunctionSpec kActionManagerMethods[] = {
    JS_FN("initWithDictionaryEx", js_lark_studio_ActionManagerEx_initWithDictionaryEx, 3, kJsbEnumerable),
    JS_FS_END};

const JSFunctionSpec kFrameMethods[] = {
    JS_FN("setEasingParams", js_lark_studio_Frame_setEasingParams, 1, kJsbEnumerable),
    JS_FN("getEasingParams", js_lark_studio_Frame_getEasingParams, 0, kJsbEnumerable), JS_FS_END};

}  // namespace

// Prototypes are found by native type name, so these strings must match the names used when the
// classes were registered, and that registration must come first.
void jsb_install_studio_timeline_functions(JSContext* cx) {
    jsb_install_on_prototype(cx, "larkstudio::ActionManagerEx", kActionManagerMethods);
    jsb_install_on_prototype(cx, "larkstudio::timeline::Frame", kFrameMethods);
}
