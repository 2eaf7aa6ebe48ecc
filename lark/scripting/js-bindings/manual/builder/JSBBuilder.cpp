#include "lark/scripting/js-bindings/manual/builder/JSBBuilder.h"

#include <new>
#include <string>

#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBReader.h"
#include "lark/builder/NodeLoaderLibrary.h"
#include "lark/scene/Scene.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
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

// One `load` or `loadScene` call once its arguments are checked: the
// reader, the file name, the owner's native (none when the script gave
// none or an object without one) and the parent size.
struct DocumentRead {
    LKBReader* reader = nullptr;
    unsigned count = 0;
    std::string file;
    lark::Ref* owner = nullptr;
    lark::Size parentSize;
};

// Both reads (file[, owner[, parentSize]]): `this` must be a reader; other
// counts are "wrong number of arguments"; a file or size that does not
// convert is the binding's logged failure. With `ownerNeedsNative` an owner
// without a native is refused. `read` gives the document's node (or scene)
// for the checked call.
template <typename Read>
bool readDocument(JSContext* cx, unsigned argc, JS::Value* vp, const char* bindingName, bool ownerNeedsNative,
                  const char* resultType, Read read) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (jsb_this_native<LKBReader>(args, nullptr) == nullptr) {
        return plainFailure(cx, "Invalid Native Object");
    }
    if (argc < 1 || argc > 3) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    DocumentRead call;
    call.count = argc;
    bool ok = jsval_to_std_string(cx, args[0], &call.file);
    if (ok && argc == 3) {
        ok = jsval_to_size(cx, args[2], &call.parentSize);
    }
    if (!ok) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "%s : Error processing arguments",
                                   bindingName);
        return false;
    }
    // The size's getters may have run script that let the reader or the
    // owner go: both are looked up after them.
    call.reader = jsb_this_native<LKBReader>(args, nullptr);
    call.owner = argc >= 2 ? jsb_ref_argument<lark::Ref>(args[1]) : nullptr;
    if (call.reader == nullptr || (ownerNeedsNative && argc >= 2 && call.owner == nullptr)) {
        return plainFailure(cx, "Invalid Native Object");
    }
    jsb_set_ref_result(cx, read(call), resultType, args.rval());
    return true;
}

// `load` (file[, owner[, parentSize]]) on a reader; an owner without a
// native reads the document without an owner.
bool js_lark_LKBReader_readNodeGraphFromFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    return readDocument(cx, argc, vp, __func__, false, "lark::Node", [](const DocumentRead& call) {
        LKBReader* reader = call.reader;
        return call.count == 1   ? reader->readNodeGraphFromFile(call.file)
               : call.count == 2 ? reader->readNodeGraphFromFile(call.file, call.owner)
                                 : reader->readNodeGraphFromFile(call.file, call.owner, call.parentSize);
    });
}

// `loadScene` (file[, owner[, parentSize]]) on lk._Reader, called with a
// reader as `this`.
bool js_lark_LKBReader_createSceneWithNodeGraphFromFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    return readDocument(cx, argc, vp, __func__, true, "lark::Scene", [](const DocumentRead& call) {
        LKBReader* reader = call.reader;
        return call.count == 1 ? reader->createSceneWithNodeGraphFromFile(call.file)
               : call.count == 2
                   ? reader->createSceneWithNodeGraphFromFile(call.file, call.owner)
                   : reader->createSceneWithNodeGraphFromFile(call.file, call.owner, call.parentSize);
    });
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
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    auto* manager = jsb_this_native<LKBAnimationManager>(args, nullptr);
    if (manager == nullptr) {
        return plainFailure(cx, "Invalid Native Object");
    }
    if (argc > 1 && !jsb_check_function_argument(cx, "BuilderAnimationManager.setCompletedAnimationCallback",
                                                 2, args[1], JSBNullArgument::kAccepted)) {
        return false;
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
