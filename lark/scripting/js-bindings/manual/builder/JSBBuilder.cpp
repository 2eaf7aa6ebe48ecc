#include "lark/scripting/js-bindings/manual/builder/JSBBuilder.h"

#include <new>
#include <string>

#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBReader.h"
#include "lark/builder/NodeLoaderLibrary.h"
#include "lark/scene/Scene.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/builder/JSLKBAnimationWrapper.h"
#include "lark/scripting/js-bindings/manual/builder/JSLayerLoader.h"

namespace {

using larkbuilder::LKBAnimationManager;
using larkbuilder::LKBReader;

bool plainFailure(JSContext* cx, const char* message) {
    JS_ReportErrorUTF8(cx, "%s", message);
    return false;
}

// What `load` and `loadScene` read: the file name, the owner argument as
// given, and the parent size (the window's unless one is given).
struct ReadArguments {
    std::string file;
    lark::Size parentSize;
};

// Converts the file name and the parent size; a failed conversion is the
// binding's logged failure.
bool convertReadArguments(JSContext* cx, const JS::CallArgs& args, const char* bindingName,
                          ReadArguments* out) {
    bool ok = jsval_to_std_string(cx, args[0], &out->file);
    if (ok && args.length() == 3) {
        ok = jsval_to_size(cx, args[2], &out->parentSize);
    }
    if (!ok) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "%s : Error processing arguments",
                                   bindingName);
    }
    return ok;
}

// `load` (file[, owner[, parentSize]]) on a reader.
bool js_lark_LKBReader_readNodeGraphFromFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (jsb_this_native<LKBReader>(args, nullptr) == nullptr) {
        return plainFailure(cx, "Invalid Native Object");
    }
    if (argc < 1 || argc > 3) {
        return false;  // refused without a message, as the reader's script API has it
    }
    ReadArguments read;
    if (!convertReadArguments(cx, args, __func__, &read)) {
        return false;
    }
    // The size's getters may have run script that let the reader go.
    auto* reader = jsb_this_native<LKBReader>(args, nullptr);
    if (reader == nullptr) {
        return plainFailure(cx, "Invalid Native Object");
    }
    // An owner without a native reads the document without an owner.
    lark::Ref* owner = argc >= 2 ? jsb_ref_argument<lark::Ref>(args[1]) : nullptr;
    lark::Node* root = nullptr;
    if (argc == 1) {
        root = reader->readNodeGraphFromFile(read.file);
    } else if (argc == 2) {
        root = reader->readNodeGraphFromFile(read.file, owner);
    } else {
        root = reader->readNodeGraphFromFile(read.file, owner, read.parentSize);
    }
    jsb_set_ref_result(cx, root, "lark::Node", args.rval());
    return true;
}

// `loadScene` (file[, owner[, parentSize]]) on lk._Reader, called with a
// reader as `this`.
bool js_lark_LKBReader_createSceneWithNodeGraphFromFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (jsb_this_native<LKBReader>(args, nullptr) == nullptr) {
        return plainFailure(cx, "Invalid Native Object");
    }
    if (argc < 1 || argc > 3) {
        return false;  // refused without a message, as the reader's script API has it
    }
    ReadArguments read;
    if (!convertReadArguments(cx, args, __func__, &read)) {
        return false;
    }
    auto* reader = jsb_this_native<LKBReader>(args, nullptr);
    lark::Ref* owner = argc >= 2 ? jsb_ref_argument<lark::Ref>(args[1]) : nullptr;
    if (reader == nullptr || (argc >= 2 && owner == nullptr)) {
        return plainFailure(cx, "Invalid Native Object");
    }
    lark::Scene* scene = nullptr;
    if (argc == 1) {
        scene = reader->createSceneWithNodeGraphFromFile(read.file);
    } else if (argc == 2) {
        scene = reader->createSceneWithNodeGraphFromFile(read.file, owner);
    } else {
        scene = reader->createSceneWithNodeGraphFromFile(read.file, owner, read.parentSize);
    }
    jsb_set_ref_result(cx, scene, "lark::Scene", args.rval());
    return true;
}

// setAnimationManager(manager) on a reader: every read fills the reader's
// manager, so a reader is never left without one.
bool js_lark_LKBReader_setAnimationManager(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(LKBReader, reader, cx, args, nullptr, __func__);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, __func__, argc, 1);
    }
    auto* manager = jsb_ref_argument<LKBAnimationManager>(args[0]);
    JSB_CHECK_ARGUMENTS(manager != nullptr, cx, __func__);
    reader->setAnimationManager(manager);
    args.rval().setUndefined();
    return true;
}

// lk._Reader.create(): a reader whose library also knows the script-side
// layer loader (the first loader offered under "" stays).
bool js_lark_LKBReader_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    larkbuilder::NodeLoaderLibrary* library = larkbuilder::NodeLoaderLibrary::getInstance();
    if (JSLayerLoader* loader = JSLayerLoader::create()) {
        library->registerLoader("", loader);
    }
    auto* reader = new (std::nothrow) LKBReader(library);
    if (reader == nullptr) {
        args.rval().setNull();
        return true;
    }
    reader->autorelease();
    jsb_set_ref_result(cx, reader, "larkbuilder::LKBReader", args.rval());
    return true;
}

// setCompletedAnimationCallback(thisObject[, callback]) on a manager.
bool js_lark_LKBAnimationManager_setCompletedAnimationCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc == 0) {
        return false;  // refused without a message, as the manager's script API has it
    }
    auto* manager = jsb_this_native<LKBAnimationManager>(args, nullptr);
    if (manager == nullptr) {
        return plainFailure(cx, "Invalid Native Object");
    }
    // The replaced wrapper lets go of the owner first, so values the new one
    // links again stay linked.
    if (auto* previous =
            dynamic_cast<JSLKBAnimationWrapper*>(manager->getCompletedAnimationCallbackTarget())) {
        previous->unlinkFromOwner();
    }
    JS::RootedValue owner(cx, args.thisv());
    auto* wrapper = new JSLKBAnimationWrapper(owner);
    wrapper->autorelease();
    wrapper->setCallbackThis(args[0]);
    if (argc > 1) {
        wrapper->setCallbackFunction(args[1]);
    }
    manager->setCompletedAnimationCallback(wrapper, static_cast<larkbuilder::LKBCompletionHandler>(
                                                        &JSLKBAnimationWrapper::animationCompleteCallback));
    args.rval().setUndefined();
    return true;
}

const JSFunctionSpec kReaderStatics[] = {
    JS_FN("create", js_lark_LKBReader_create, 2, kJsbReadOnly),
    JS_FN("loadScene", js_lark_LKBReader_createSceneWithNodeGraphFromFile, 2, kJsbReadOnly), JS_FS_END};

const JSFunctionSpec kReaderFunctions[] = {
    JS_FN("load", js_lark_LKBReader_readNodeGraphFromFile, 2, kJsbReadOnly),
    JS_FN("setAnimationManager", js_lark_LKBReader_setAnimationManager, 1, kJsbEnumerable),
    JS_FN("retain", js_lark_retain, 0, kJsbEnumerable), JS_FN("release", js_lark_release, 0, kJsbEnumerable),
    JS_FS_END};

const JSFunctionSpec kAnimationManagerFunctions[] = {
    JS_FN("setCompletedAnimationCallback", js_lark_LKBAnimationManager_setCompletedAnimationCallback, 2,
          kJsbReadOnly),
    JS_FN("retain", js_lark_retain, 0, kJsbEnumerable), JS_FN("release", js_lark_release, 0, kJsbEnumerable),
    JS_FS_END};

}  // namespace

void register_lark_js_builder(JSContext* cx, JS::HandleObject global) {
    if (cx == nullptr || global == nullptr) {
        return;
    }
    JS::RootedObject lk(cx, jsb_get_or_create_property_object(cx, global, "lk"));
    jsb_install_on_class(cx, lk, "_Reader", kReaderStatics);
    jsb_install_on_prototype(cx, "larkbuilder::LKBReader", kReaderFunctions);
    jsb_install_on_prototype(cx, "larkbuilder::LKBAnimationManager", kAnimationManagerFunctions);
}
