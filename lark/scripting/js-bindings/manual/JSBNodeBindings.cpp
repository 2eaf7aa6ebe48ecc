#include "lark/scripting/js-bindings/manual/JSBNodeBindings.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertySpec.h>
#include <js/experimental/TypedData.h>

#include <algorithm>

#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/math/AffineTransform.h"
#include "lark/base/math/Mat4.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBNodeFastCalls.h"
#include "lark/scripting/js-bindings/manual/JSBNodeOwners.h"
#include "lark/scripting/js-bindings/manual/JSBNodeSceneBindings.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

using lark::Node;

namespace {

// The node behind `this`, or null. Objects of the registered node classes
// hold it in reserved slot 0, taken without a type test (the setters run
// every frame for every moving node); any other object goes through the
// checked lookup, which refuses natives of other classes.
inline Node* thisNode(const JS::CallArgs& args) {
    return jsbg_this<Node>(args);
}

bool failInvalidNative(JSContext* cx, const char* file, int line, const char* bindingName) {
    jsb_report_binding_failure(cx, file, line, bindingName, "%s : Invalid Native Object", bindingName);
    return false;
}

// --- life cycle ---------------------------------------------------------------

using LifecycleStep = void (Node::*)();

// Runs the node's own step once. The calling-from-script mark tells the
// node's script hook that the script is already handling the event, so the
// node does not call the script override back; it is raised only when this
// node's hook will see (and clear) it, and lowered when the step returns,
// since a stale mark would swallow the next node's event.
bool runLifecycleStep(JSContext* cx, const JS::CallArgs& args, LifecycleStep step, const char* bindingName,
                      int line) {
    Node* node = thisNode(args);
    if (node == nullptr) {
        return failInvalidNative(cx, __FILE__, line, bindingName);
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    const bool hookWillSeeFlag = node->getScriptType() == lark::kScriptTypeJavascript &&
                                 lark::ScriptEngineManager::getInstance()->getScriptEngine() == host;
    // Script run by the step (children's overrides) may drop the last
    // reference to this node: it lives to the end of the frame, as
    // everything released while script runs.
    if (hookWillSeeFlag) {
        const ScriptingCore::NativeStepForScript nativeStep;
        (node->*step)();
    } else {
        (node->*step)();
    }
    host->noteLifecycleStepRan(node);
    args.rval().setUndefined();
    return true;
}

// --- setters taking a record or two numbers -------------------------------------

// (a, b) from two numbers, or the record of one argument.
template <class Pair>
bool readPair(JSContext* cx, const JS::CallArgs& args, bool (*readRecord)(JSContext*, JS::HandleValue, Pair*),
              Pair* out) {
    if (args.length() == 2) {
        double a = 0.0;
        double b = 0.0;
        if (!jsb_to_number(cx, args[0], &a) || !jsb_to_number(cx, args[1], &b)) {
            return false;
        }
        *out = Pair(static_cast<float>(a), static_cast<float>(b));
        return true;
    }
    return readRecord(cx, args[0], out);
}

// Whether a pair is in the setter's domain; logged when not.
template <class Pair>
using PairDomain = bool (*)(const Pair&, const char* bindingName);

template <class Pair, class Setter>
bool setPair(JSContext* cx, const JS::CallArgs& args, bool (*readRecord)(JSContext*, JS::HandleValue, Pair*),
             Setter set, const char* bindingName, PairDomain<Pair> inDomain = nullptr) {
    Node* node = thisNode(args);
    if (node == nullptr) {
        if (!JS_IsExceptionPending(cx)) {
            JS_ReportErrorUTF8(cx, "Invalid Native Object");
        }
        return false;
    }
    if (args.length() != 1 && args.length() != 2) {
        return jsb_wrong_argument_count(cx, nullptr, args.length(), 1);
    }
    // Two numbers convert without running script, so the native found above
    // is still the one to set: the common call stays one lookup.
    if (args.length() == 2 && args[0].isNumber() && args[1].isNumber()) {
        const Pair value(static_cast<float>(args[0].toNumber()), static_cast<float>(args[1].toNumber()));
        if (inDomain != nullptr && !inDomain(value, bindingName)) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Error processing arguments");
            return false;
        }
        set(node, value);
        args.rval().setUndefined();
        return true;
    }
    Pair value;
    if (!readPair(cx, args, readRecord, &value) || (inDomain != nullptr && !inDomain(value, bindingName))) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Error processing arguments");
        return false;
    }
    node = thisNode(args);
    if (node == nullptr) {
        if (!JS_IsExceptionPending(cx)) {
            JS_ReportErrorUTF8(cx, "Invalid Native Object");
        }
        return false;
    }
    set(node, value);
    args.rval().setUndefined();
    return true;
}

__attribute__((noinline)) bool setPositionGeneral(JSContext* cx, const JS::CallArgs& args) {
    return setPair<lark::Vec2>(
        cx, args, jsval_to_point, [](Node* node, const lark::Vec2& point) { node->setPosition(point); },
        "js_lark_LKNode_setPosition");
}

bool js_lark_LKNode_setPosition(JSContext* cx, unsigned argc, JS::Value* vp) {
    // The frame loop's call: two numbers on a live node go straight to the
    // setter, as the general path would set them, without its checks.
    float x = 0;
    float y = 0;
    if (argc == 2 && jsb_fast_number(jsb_fast_argument(vp, 0), &x) &&
        jsb_fast_number(jsb_fast_argument(vp, 1), &y)) {
        if (Node* node = jsb_fast_this_node(jsb_fast_this(vp))) {
            jsb_set_node_position(node, x, y);
            jsb_fast_return_undefined(vp);
            return true;
        }
    }
    return setPositionGeneral(cx, JS::CallArgsFromVp(argc, vp));
}

bool js_lark_LKNode_setAnchorPoint(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return setPair<lark::Vec2>(
        cx, args, jsval_to_point, [](Node* node, const lark::Vec2& point) { node->setAnchorPoint(point); },
        __func__);
}

bool js_lark_LKNode_setContentSize(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Layouts divide and wrap by it: never negative, never NaN.
    return setPair<lark::Size>(
        cx, args, jsval_to_size, [](Node* node, const lark::Size& size) { node->setContentSize(size); },
        __func__,
        [](const lark::Size& size, const char* bindingName) {
            return jsbg_in_domain(size, JSBDomain::kSize, bindingName, 1);
        });
}

bool js_lark_LKNode_setColor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_Node_setColor";
    JSB_PRECONDITION2(thisNode(args) != nullptr, cx, false, "%s : Invalid Native Object", kName);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, kName, argc, 1);
    }
    lark::Color3B color;
    JSB_PRECONDITION2(jsval_to_color3b(cx, args[0], &color), cx, false, "%s : Error processing arguments",
                      kName);
    Node* node = thisNode(args);
    JSB_PRECONDITION2(node != nullptr, cx, false, "%s : Invalid Native Object", kName);
    node->setColor(color);
    args.rval().setUndefined();
    return true;
}

// --- world space ---------------------------------------------------------------------

using PointConversion = lark::Vec2 (Node::*)(const lark::Vec2&) const;

bool convertPoint(JSContext* cx, const JS::CallArgs& args, PointConversion convert, const char* bindingName,
                  int line) {
    if (thisNode(args) == nullptr) {
        return failInvalidNative(cx, __FILE__, line, bindingName);
    }
    if (args.length() > 1) {
        if (!JS_IsExceptionPending(cx)) {
            JS_ReportErrorUTF8(cx, "%s : wrong number of arguments: %u, was expecting 0 or 1", bindingName,
                               args.length());
        }
        return false;
    }
    lark::Vec2 point;
    if (args.length() == 1 && !jsval_to_vec2(cx, args[0], &point)) {
        jsb_report_binding_failure(cx, __FILE__, line, bindingName, "%s : Error processing arguments",
                                   bindingName);
        return false;
    }
    Node* node = thisNode(args);
    if (node == nullptr) {
        return failInvalidNative(cx, __FILE__, line, bindingName);
    }
    JS::RootedValue result(cx, vec2_to_jsval(cx, (node->*convert)(point)));
    args.rval().set(result);
    return !result.isNull() || !JS_IsExceptionPending(cx);
}

bool js_lark_LKNode_convertToWorldSpace(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return convertPoint(cx, args, &Node::convertToWorldSpace, __func__, __LINE__);
}

bool js_lark_LKNode_convertToWorldSpaceAR(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return convertPoint(cx, args, &Node::convertToWorldSpaceAR, __func__, __LINE__);
}

// --- additional transform ----------------------------------------------------------------

enum class TransformForm { kNone, kMatrix, kTypedMatrix, kAffine };

// Which form the argument has: an array is only ever a matrix (read as an
// affine record it would give NaN everywhere), a Float32Array of 16 is a
// matrix too, any other object is an affine record.
TransformForm transformFormOf(JSContext* cx, JS::HandleValue value) {
    if (!value.isObject()) {
        return TransformForm::kNone;
    }
    bool isArray = false;
    if (!JS::IsArrayObject(cx, value, &isArray)) {
        return TransformForm::kNone;
    }
    if (isArray) {
        return TransformForm::kMatrix;
    }
    if (JS_IsTypedArrayObject(&value.toObject())) {
        return TransformForm::kTypedMatrix;
    }
    return TransformForm::kAffine;
}

bool js_lark_Node_setAdditionalTransform(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    constexpr const char* kName = "js_lark_Node_setAdditionalTransform";
    JSB_PRECONDITION2(thisNode(args) != nullptr, cx, false, "%s : Invalid Native Object", kName);
    JS::RootedValue value(cx, argc == 1 ? args[0] : JS::UndefinedValue());
    const TransformForm form = argc == 1 ? transformFormOf(cx, value) : TransformForm::kNone;
    lark::Mat4 matrix;
    lark::AffineTransform affine;
    JSBArrayData typed(cx);
    bool converted = false;
    switch (form) {
        case TransformForm::kMatrix:
            converted = jsval_to_matrix(cx, value, &matrix);
            break;
        case TransformForm::kTypedMatrix:
            converted = typed.init(cx, value, JSBArrayType::kFloat32) && typed.count() == 16;
            break;
        case TransformForm::kAffine:
            converted = jsval_to_affine_transform(cx, value, &affine);
            break;
        case TransformForm::kNone:
            break;
    }
    if (!converted) {
        // What script the conversion ran threw (a getter of the record)
        // stands; the form's own message is replaced by the binding's.
        if (jsb_conversion_script_threw(cx)) {
            return false;
        }
        JS_ClearPendingException(cx);
        return jsb_no_matching_overload(cx, kName);
    }
    Node* node = thisNode(args);
    JSB_PRECONDITION2(node != nullptr, cx, false, "%s : Invalid Native Object", kName);
    if (form == TransformForm::kTypedMatrix) {
        // Read last: anything before may have collected and moved the data.
        const auto* numbers = static_cast<const float*>(typed.data());
        if (numbers == nullptr || typed.count() != 16) {
            return jsb_no_matching_overload(cx, kName);
        }
        std::copy(numbers, numbers + 16, matrix.m);
    }
    if (form == TransformForm::kAffine) {
        node->setAdditionalTransform(affine);
    } else {
        node->setAdditionalTransform(matrix);
    }
    args.rval().setUndefined();
    return true;
}

// --- the life-cycle bindings' table ------------------------------------------------------

struct LifecycleMethod {
    const char* name;
    JSNative native;
};

const LifecycleMethod kLifecycleMethods[] = {
    {"onEnter", js_lark_Node_onEnter},
    {"onExit", js_lark_Node_onExit},
    {"onEnterTransitionDidFinish", js_lark_Node_onEnterTransitionDidFinish},
    {"onExitTransitionDidStart", js_lark_Node_onExitTransitionDidStart},
    {"cleanup", js_lark_Node_cleanup},
};

const JSFunctionSpec kNodeLifecycle[] = {
    JS_FN("onEnter", js_lark_Node_onEnter, 0, kJsbEnumerable),
    JS_FN("onExit", js_lark_Node_onExit, 0, kJsbEnumerable),
    JS_FN("onEnterTransitionDidFinish", js_lark_Node_onEnterTransitionDidFinish, 0, kJsbEnumerable),
    JS_FN("onExitTransitionDidStart", js_lark_Node_onExitTransitionDidStart, 0, kJsbEnumerable),
    JS_FN("cleanup", js_lark_Node_cleanup, 0, kJsbEnumerable),
    JS_FS_END};

const JSFunctionSpec kNodeSetters[] = {
    JS_FN("setPosition", js_lark_LKNode_setPosition, 1, kJsbEnumerable),
    JS_FN("setContentSize", js_lark_LKNode_setContentSize, 1, kJsbEnumerable),
    JS_FN("setAnchorPoint", js_lark_LKNode_setAnchorPoint, 1, kJsbEnumerable),
    JS_FN("setColor", js_lark_LKNode_setColor, 1, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kNodeTransforms[] = {
    JS_FN("convertToWorldSpace", js_lark_LKNode_convertToWorldSpace, 0, kJsbEnumerable),
    JS_FN("convertToWorldSpaceAR", js_lark_LKNode_convertToWorldSpaceAR, 0, kJsbEnumerable),
    JS_FN("setAdditionalTransform", js_lark_Node_setAdditionalTransform, 1, kJsbEnumerable), JS_FS_END};

}  // namespace

bool js_lark_Node_onEnter(JSContext* cx, unsigned argc, JS::Value* vp) {
    return runLifecycleStep(cx, JS::CallArgsFromVp(argc, vp), &Node::onEnter, __func__, __LINE__);
}

bool js_lark_Node_onExit(JSContext* cx, unsigned argc, JS::Value* vp) {
    return runLifecycleStep(cx, JS::CallArgsFromVp(argc, vp), &Node::onExit, __func__, __LINE__);
}

bool js_lark_Node_onEnterTransitionDidFinish(JSContext* cx, unsigned argc, JS::Value* vp) {
    return runLifecycleStep(cx, JS::CallArgsFromVp(argc, vp), &Node::onEnterTransitionDidFinish, __func__,
                            __LINE__);
}

bool js_lark_Node_onExitTransitionDidStart(JSContext* cx, unsigned argc, JS::Value* vp) {
    return runLifecycleStep(cx, JS::CallArgsFromVp(argc, vp), &Node::onExitTransitionDidStart, __func__,
                            __LINE__);
}

bool js_lark_Node_cleanup(JSContext* cx, unsigned argc, JS::Value* vp) {
    return runLifecycleStep(cx, JS::CallArgsFromVp(argc, vp), &Node::cleanup, __func__, __LINE__);
}

void jsb_install_node_bindings(JSContext* cx, JS::HandleObject lk) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (cx == nullptr || host == nullptr) {
        return;
    }
    // Installed in the order of the core registration's table.
    jsb_install_on_prototype(cx, "lark::Node", kNodeLifecycle);
    jsb_install_on_prototype(cx, "lark::Node", kNodeSetters);
    jsb_install_on_prototype(cx, "lark::Node", kNodeTransforms);
    jsb_install_node_fast_calls(cx);
    jsb_install_node_scene_bindings(cx, lk);
    for (const LifecycleMethod& method : kLifecycleMethods) {
        host->setNativeDefault(method.name, method.native);
    }
}
