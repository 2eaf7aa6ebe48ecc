/*
 * Lets scripts create sequences, spawns and function-calling actions, and set the targets of an
 * action. The create functions check their arguments, build the native action and give it a script
 * object that takes over its first reference; when that last step fails, the reference is released
 * here. jsb_install_action_bindings puts them on the classes under lk. The three target setters at
 * the end are plain exported functions that share setScriptTarget.
 */
#include "lark/scripting/js-bindings/manual/JSBActionBindings.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include "lark/actions/CallFuncN.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Spawn.h"
#include "lark/base/Log.h"
#include "lark/base/Vector.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBActionPaths.h"
#include "lark/scripting/js-bindings/manual/JSBActionWrapping.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBNodeOwners.h"
#include "lark/scripting/js-bindings/manual/JSCallFuncBinding.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

using lark::FiniteTimeAction;

namespace {

// Sequences and spawns of many actions are chains of pairs as deep as the
// list is long, and every step, copy and release of the chain recurses
// through it: a longer list from script would overflow the stack.
constexpr std::size_t kMaxChainedActions = 1024;

// The two failures differ only in the message createPair raises. An argument list that is too long
// also counts as kBadArray.
enum class ListResult { kOk, kInvalidNative, kBadArray };

// The actions of one array argument, or of every argument. Element getters
// can run script: each action is retained by the list as soon as it is
// found, so none can die before the pair holds it.
ListResult collectActions(JSContext* cx, const JS::CallArgs& args, lark::Vector<FiniteTimeAction*>* actions) {
    // A single array argument is unpacked, so create([a, b]) and create(a, b) give the same list.
    // A single value that is no array takes the lower path as a list of one.
    bool isArray = false;
    if (args.length() == 1 && args[0].isObject() && JS::IsArrayObject(cx, args[0], &isArray) && isArray) {
        JS::RootedObject array(cx, &args[0].toObject());
        uint32_t length = 0;
        if (!JS::GetArrayLength(cx, array, &length)) {
            return ListResult::kBadArray;
        }
        // Tested before any element is read, so a sparse array with a huge length costs nothing.
        // 1024 actions pass and 1025 are refused. The length is read once, so a getter that grows
        // the array cannot push the list past the limit.
        if (length > kMaxChainedActions) {
            lark::log("jsb: a list of %u actions is refused: a sequence or spawn chains at most %zu", length,
                      kMaxChainedActions);
            return ListResult::kBadArray;
        }
        JS::RootedValue element(cx);
        for (uint32_t i = 0; i < length; ++i) {
            // An error thrown by a getter stays pending, and jsb_may_raise_error then keeps
            // createPair's general message from replacing it.
            if (!JS_GetElement(cx, array, i, &element)) {
                return ListResult::kBadArray;
            }
            FiniteTimeAction* action = jsb_ref_argument<FiniteTimeAction>(element);
            if (action == nullptr) {
                return ListResult::kBadArray;
            }
            actions->pushBack(action);
        }
        return ListResult::kOk;
    }
    if (args.length() > kMaxChainedActions) {
        lark::log("jsb: %u actions are refused: a sequence or spawn chains at most %zu", args.length(),
                  kMaxChainedActions);
        return ListResult::kBadArray;
    }
    for (unsigned i = 0; i < args.length(); ++i) {
        FiniteTimeAction* action = jsb_ref_argument<FiniteTimeAction>(args[i]);
        if (action == nullptr) {
            return ListResult::kInvalidNative;
        }
        actions->pushBack(action);
    }
    return ListResult::kOk;
}

// The name and line come from the calling wrapper, so the log points at the function the script
// called and not at this template.
template <class Pair>
bool createPair(JSContext* cx, const JS::CallArgs& args, const char* typeName, const char* bindingName,
                int line) {
    if (args.length() == 0) {
        jsb_report_binding_failure(cx, __FILE__, line, bindingName, "wrong number of arguments");
        return false;
    }
    // Holds its references until this function returns, which covers the time until the pair has
    // its own.
    lark::Vector<FiniteTimeAction*> actions;
    switch (collectActions(cx, args, &actions)) {
        case ListResult::kOk:
            break;
        case ListResult::kInvalidNative:
            jsb_report_binding_failure(cx, __FILE__, line, bindingName, "Invalid Native Object");
            return false;
        case ListResult::kBadArray:
            jsb_report_binding_failure(cx, __FILE__, line, bindingName, "Error processing arguments");
            return false;
    }
    auto* pair = new (std::nothrow) Pair();
    // Deleted rather than released, as nothing else has seen the pair yet. Deleting null does
    // nothing, so one branch serves a failed allocation and a failed init.
    if (pair == nullptr || !pair->init(actions)) {
        delete pair;
        jsb_report_binding_failure(cx, __FILE__, line, bindingName, "wrong number of arguments");
        return false;
    }
    JSObject* object =
        jsb_create_script_object_for_new_ref(cx, pair, jsb_type_class_of(pair, typeName), typeName);
    if (object == nullptr) {
        // Never bound, so never autoreleased: it goes here.
        pair->release();
        jsb_report_binding_failure(cx, __FILE__, line, bindingName, "could not create the script object");
        return false;
    }
    // The object pointer is not rooted, so it goes straight into the return value. A step added in
    // between that can collect garbage would need a rooted object, as in js_callFunc.
    args.rval().setObject(*object);
    return true;
}

bool js_lark_LKSequence_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createPair<lark::Sequence>(cx, JS::CallArgsFromVp(argc, vp), "lark::Sequence", __func__, __LINE__);
}

bool js_lark_LKSpawn_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createPair<lark::Spawn>(cx, JS::CallArgsFromVp(argc, vp), "lark::Spawn", __func__, __LINE__);
}

// Both create functions take any number of actions, hence the declared length of 0. JS_FS_END must
// stay last, because the table is passed without a size.
const JSFunctionSpec kSequenceStatics[] = {JS_FN("create", js_lark_LKSequence_create, 0, kJsbReadOnly),
                                           JS_FS_END};
const JSFunctionSpec kSpawnStatics[] = {JS_FN("create", js_lark_LKSpawn_create, 0, kJsbReadOnly), JS_FS_END};
const JSFunctionSpec kCallFuncStatics[] = {JS_FN("create", js_callFunc, 1, kJsbReadOnly), JS_FS_END};
const JSFunctionSpec kCallFuncMethods[] = {
    JS_FN("initWithFunction", js_lark_CallFunc_initWithFunction, 1, kJsbEnumerable), JS_FS_END};

}  // namespace

// Called from script as create(function, this, data), where the last two are optional.
bool js_callFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1 || argc > 3) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__,
                                   "js_callFunc: Invalid number of arguments");
        return false;
    }
    // Checked before the action is made, so a refusal has nothing to release. A null function is
    // accepted.
    if (!jsb_check_function_argument(cx, "CallFunc.create", 1, args[0], JSBNullArgument::kAccepted)) {
        return false;
    }
    auto* action = new (std::nothrow) lark::CallFuncN();
    JSTypeClass* typeClass = action != nullptr ? jsb_type_class_of(action, "lark::CallFuncN") : nullptr;
    // A failed allocation, a missing type class and a failed script object all end up as a null
    // object, so a single test below handles them. The object is rooted because the wrapper is set
    // up before it is returned.
    JS::RootedObject object(cx, typeClass != nullptr ? jsb_create_script_object_for_new_ref(
                                                           cx, action, typeClass, "lark::CallFuncN")
                                                     : nullptr);
    if (object == nullptr) {
        if (action != nullptr) {
            action->release();
        }
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__,
                                   "js_callFunc: could not create the action");
        return false;
    }
    // Owned by jsb._root; the action's function (and its clones') share it,
    // so the script values stay alive exactly as long as some copy can run.
    std::shared_ptr<JSCallbackWrapper> wrapper = jsb_share_wrapper(new JSCallbackWrapper());
    wrapper->setCallbackFunction(args[0]);
    // Values are set only when the script passed them: with two arguments the wrapper gets a this
    // value but no extra data.
    if (argc >= 2) {
        wrapper->setCallbackThis(args[1]);
    }
    if (argc == 3) {
        wrapper->setExtraData(args[2]);
    }
    // The wrapper is moved into the function, so from here on the action and its clones are what
    // keep it alive.
    action->initWithFunction(jsb_call_func_function(std::move(wrapper)));
    args.rval().setObject(*object);
    return true;
}

void jsb_install_action_bindings(JSContext* cx, JS::HandleObject lk) {
    if (cx == nullptr || lk == nullptr) {
        return;
    }
    // In the order of the core registration's table.
    jsb_install_action_paths(cx, lk);
    jsb_install_action_wrapping(cx);
    // create goes on the class itself, while initWithFunction below goes on the prototype and is
    // called on an existing action.
    jsb_install_on_class(cx, lk, "Sequence", kSequenceStatics);
    jsb_install_on_class(cx, lk, "Spawn", kSpawnStatics);
    jsb_install_on_class(cx, lk, "CallFunc", kCallFuncStatics);
    jsb_install_on_prototype(cx, "lark::CallFuncN", kCallFuncMethods);
}

namespace {

// One of the three target setters as a script calls it, then the hold.
bool setScriptTarget(JSContext* cx, unsigned argc, JS::Value* vp, void (lark::Action::*set)(lark::Node*),
                     const char* bindingName) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Action, action, cx, args, nullptr, bindingName);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, bindingName, argc, 1);
    }
    lark::Node* node = nullptr;
    // Only null stands for no target. Undefined goes through jsb_ref_argument like other values,
    // and the call fails if no node comes back.
    if (!args[0].isNull()) {
        node = jsb_ref_argument<lark::Node>(args[0]);
        JSB_CHECK_ARGUMENTS(node != nullptr, cx, bindingName);
    }
    (action->*set)(node);
    // Has to follow the setter, since it is the new targets that need holding. Setting null runs
    // it too.
    action->holdTargetsForScript();
    args.rval().setUndefined();
    return true;
}

}  // namespace

// The wrapper's own name is passed along, so errors from the shared helper name the setter that
// was called.
bool js_lark_Action_startWithTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setScriptTarget(cx, argc, vp, &lark::Action::startWithTarget, __func__);
}

bool js_lark_Action_setTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setScriptTarget(cx, argc, vp, &lark::Action::setTarget, __func__);
}

bool js_lark_Action_setOriginalTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setScriptTarget(cx, argc, vp, &lark::Action::setOriginalTarget, __func__);
}
