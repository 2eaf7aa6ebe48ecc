/*
 * Publishes the key/value store to scripts as sys.localStorage. Registration builds the two script
 * objects, attaches the four functions, opens the store and queues its closing for the engine's
 * teardown, so the functions rely on registration having run first. Each call that takes texts
 * converts them through readText, whose three outcomes let a caller treat an overlong key as an
 * absent item and still raise an error for other failures.
 */
#include "lark/scripting/js-bindings/manual/localstorage/JSBLocalStorage.h"

#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <string>

#include "lark/base/Log.h"
#include "lark/network/storage/LocalStorage.h"
#include "lark/platform/FileUtils.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSConversionBudget.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// Scripts can list the storage functions but cannot replace or delete them.
constexpr unsigned kStorageFunction = JSPROP_READONLY | JSPROP_ENUMERATE | JSPROP_PERMANENT;

// How reading a key or value went.
enum class TextRead {
    kRead,
    // Past what a conversion admits (logged): no item can have it.
    kTooLong,
    // Not a text (an object), or script it ran threw.
    kFailed,
};

TextRead readText(JSContext* cx, JS::HandleValue value, std::string* text) {
    // Each text gets a fresh budget, so in setItem a long key does not reduce what the value may
    // take.
    JSConversionBudget budget;
    if (jsval_to_std_string_whole(cx, value, budget, text)) return TextRead::kRead;
    // The conversion reports both kinds of failure as false; only the budget can tell a text
    // refused for its size from one that could not be converted.
    return budget.refused() ? TextRead::kTooLong : TextRead::kFailed;
}

const JSFunctionSpec kLocalStorageFunctions[] = {
    JS_FN("getItem", JSB_localStorageGetItem, 1, kStorageFunction),
    JS_FN("removeItem", JSB_localStorageRemoveItem, 1, kStorageFunction),
    JS_FN("setItem", JSB_localStorageSetItem, 2, kStorageFunction),
    JS_FN("clear", JSB_localStorageClear, 0, kStorageFunction),
    JS_FS_END,
};

}  // namespace

bool JSB_localStorageGetItem(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_PRECONDITION2(argc == 1, cx, false, "Invalid number of arguments");
    std::string key;
    const TextRead read = readText(cx, args[0], &key);
    // A key too long to convert is one setItem never stored: no item has it.
    if (read == TextRead::kTooLong) {
        lark::log("JSB_localStorageGetItem: the key is longer than any stored; no item has it");
        args.rval().setNull();
        return true;
    }
    // The overlong case has already returned, so only kFailed raises the error here.
    JSB_PRECONDITION2(read == TextRead::kRead, cx, false, "Error processing arguments");
    std::string value;
    // The returned flag, not the text, decides the result: an item stored with an empty value is
    // still found, and only an absent one gives null.
    if (localStorageGetItem(key, &value)) {
        args.rval().set(std_string_to_jsval(cx, value));
    } else {
        args.rval().setNull();
    }
    return true;
}

bool JSB_localStorageRemoveItem(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_PRECONDITION2(argc == 1, cx, false, "Invalid number of arguments");
    std::string key;
    const TextRead read = readText(cx, args[0], &key);
    // An overlong key counts as already absent, so the call succeeds without touching the store.
    if (read == TextRead::kTooLong) {
        lark::log("JSB_localStorageRemoveItem: the key is longer than any stored; no item has it");
        args.rval().setUndefined();
        return true;
    }
    JSB_PRECONDITION2(read == TextRead::kRead, cx, false, "Error processing arguments");
    localStorageRemoveItem(key);
    args.rval().setUndefined();
    return true;
}

bool JSB_localStorageSetItem(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_PRECONDITION2(argc == 2, cx, false, "Invalid number of arguments");
    std::string key;
    std::string value;
    // The key and the value are each converted before either result is tested, so script run by
    // the value's conversion runs even when the key failed.
    const bool keyOk = readText(cx, args[0], &key) == TextRead::kRead;
    const bool valueOk = readText(cx, args[1], &value) == TextRead::kRead;
    // The store is written only when both texts were read, so a bad value leaves an existing item
    // as it was.
    if (keyOk && valueOk) {
        localStorageSetItem(key, value);
    } else {
        // Scripts store objects by mistake often enough; the call goes on.
        lark::log("JSB_localStorageSetItem:Error processing arguments");
    }
    args.rval().setUndefined();
    return true;
}

bool JSB_localStorageClear(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_PRECONDITION2(argc == 0, cx, false, "Invalid number of arguments");
    localStorageClear();
    args.rval().setUndefined();
    return true;
}

void register_lark_js_localstorage(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject sys(cx, JS_NewPlainObject(cx));
    JS::RootedObject storage(cx, JS_NewPlainObject(cx));
    if (sys == nullptr || storage == nullptr) {
        // The function has no result to report through, so the exception is dropped and logged.
        // Returning here also means that the store is not opened and no teardown is queued.
        JS_ClearPendingException(cx);
        lark::log("jsb: could not create sys.localStorage");
        return;
    }
    JS::RootedValue value(cx, JS::ObjectValue(*sys));
    JS_SetProperty(cx, global, "sys", value);
    // The same rooted value now carries the storage object; sys stays alive through its own root.
    value.setObject(*storage);
    JS_SetProperty(cx, sys, "localStorage", value);
    JS_DefineFunctions(cx, storage, kLocalStorageFunctions);
    // An exception from the definitions above must not stay pending into whatever the engine runs
    // next.
    JS_ClearPendingException(cx);

    const std::string writable = lark::FileUtils::getInstance()->getWritablePath();
    if (writable.empty()) {
        // Not the root directory: a store that lasts as long as the process.
        lark::log("sys.localStorage: no writable directory; the store is kept in memory");
        localStorageInit(std::string());
    } else {
        // The separator is added only when missing: "/data/app" and "/data/app/" both give
        // "/data/app/jsb.sqlite".
        localStorageInit(writable + (writable.back() == '/' ? "" : "/") + "jsb.sqlite");
    }
    // The store closes with the engine, so a restart opens it again.
    if (ScriptingCore* host = ScriptingCore::getInstance()) {
        host->addContextTeardown(localStorageFree);
    }
}
