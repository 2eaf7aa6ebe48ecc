/*
 * Script callbacks through which a game sets and reads the FileUtils search lists and reads or
 * writes whole files. Each one takes the native from `this`, checks the argument count, converts
 * the arguments, calls the native and stores the answer in args.rval(). Returning false marks the
 * call itself as failed, while returning true with null, false or an empty map answers for a file
 * that could not be used. The list callbacks share setList and getList, which receive the
 * FileUtils member to call as a pointer. Paths go through jsb_file_path_argument, which singles
 * out a NUL.
 */
#include "lark/scripting/js-bindings/manual/JSBFileBindings.h"

#include <js/Array.h>
#include <js/PropertySpec.h>
#include <js/ScalarType.h>
#include <js/experimental/TypedData.h>

#include <cstring>

#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/scripting/js-bindings/manual/JSBCoreFailures.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBFileWriters.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

constexpr const char* kFileUtilsTypeName = "lark::FileUtils";

// The view type may be asked only of an array buffer view, so the typed-array test has to come
// first. A Uint8ClampedArray has a scalar type of its own and is refused.
bool isUint8Array(JSObject* object) {
    return JS_IsTypedArrayObject(object) && JS_GetArrayBufferViewType(object) == JS::Scalar::Uint8;
}

// setSearchPaths and setSearchResolutionsOrder.
bool setList(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* logName,
             void (lark::FileUtils::*setter)(const std::vector<std::string>&)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE_NAMED(lark::FileUtils, files, cx, args, kFileUtilsTypeName, logName);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    // Filled apart from the native, so a list that fails to convert leaves the current one in
    // place.
    std::vector<std::string> list;
    if (!jsval_to_string_vector(cx, args[0], &list)) {
        // jsval_to_string_vector has already given the reason for a value that is no array; this
        // report adds which binding was called.
        jsb_report_binding_failure(cx, __FILE__, __LINE__, logName, "%s : Error processing arguments", name);
        return false;
    }
    (files->*setter)(list);
    args.rval().setUndefined();
    return true;
}

// getSearchPaths and getSearchResolutionsOrder.
bool getList(JSContext* cx, unsigned argc, JS::Value* vp, const char* logName,
             const std::vector<std::string>& (lark::FileUtils::*getter)() const) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE_NAMED(lark::FileUtils, files, cx, args, kFileUtilsTypeName, logName);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    // The getter returns a reference into the native. Converting a copy keeps the walk independent
    // of later changes to that list.
    const std::vector<std::string> list = (files->*getter)();
    args.rval().set(std_vector_string_to_jsval(cx, list));
    return true;
}

}  // namespace

// Null and undefined fail at different steps: null skips the object conversion and is refused by
// the array test, while undefined converts to no object and gets the first message. A plain text
// such as "abc" is wrapped in a String object, so it too fails as "must be an array".
bool jsval_to_string_vector(JSContext* cx, JS::HandleValue value, std::vector<std::string>* list) {
    JS::RootedObject object(cx);
    if (!value.isNull()) {
        if (!JS_ValueToObject(cx, value, &object) || object == nullptr) {
            // Drops what the failed conversion raised, so that the report below is the error
            // script sees.
            JS_ClearPendingException(cx);
            jsb_report_binding_failure(cx, __FILE__, __LINE__, "jsval_to_string_vector",
                                       "Error converting value to object");
            return false;
        }
    }
    bool isArray = false;
    // The null test guards the array query, which needs a real object. The query can itself fail
    // with an exception pending, hence the clearing here as well.
    if (object == nullptr || !JS::IsArrayObject(cx, object, &isArray) || !isArray) {
        JS_ClearPendingException(cx);
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "jsval_to_string_vector",
                                   "Object must be an array");
        return false;
    }
    // The walk and the texts are handed this same budget, rather than each text starting a new
    // one.
    JSConversionBudget budget;
    // Collected aside and moved into `*list` after a complete walk; on failure the caller's vector
    // is unchanged.
    std::vector<std::string> texts;
    const bool walked = jsb_for_each_element(cx, value, budget, [&](JS::HandleValue element) {
        // Returning true goes on to the next element and false ends the walk. Skipped elements
        // leave no gap: ["a", 5, "b"] gives two texts, with "b" at index 1.
        if (!element.isString()) {
            return true;
        }
        std::string text;
        if (!jsb_string_to_c_text(cx, element.toString(), budget, &text)) {
            return false;
        }
        texts.push_back(std::move(text));
        return true;
    });
    if (!walked) {
        return false;
    }
    *list = std::move(texts);
    return true;
}

bool js_lark_FileUtils_setSearchResolutionsOrder(JSContext* cx, unsigned argc, JS::Value* vp) {
    // The first name fills the text of the argument error; the second goes to the native lookup
    // and labels the report.
    return setList(cx, argc, vp, "js_lark_FileUtils_setSearchResolutionsOrder",
                   "js_lark_LKFileUtils_setSearchResolutionsOrder",
                   &lark::FileUtils::setSearchResolutionsOrder);
}

bool js_lark_FileUtils_setSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setList(cx, argc, vp, "js_lark_FileUtils_setSearchPaths", "js_lark_LKFileUtils_setSearchPaths",
                   &lark::FileUtils::setSearchPaths);
}

bool js_lark_FileUtils_getSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp) {
    return getList(cx, argc, vp, "js_lark_FileUtils_getSearchPaths", &lark::FileUtils::getSearchPaths);
}

bool js_lark_FileUtils_getSearchResolutionsOrder(JSContext* cx, unsigned argc, JS::Value* vp) {
    return getList(cx, argc, vp, "js_lark_FileUtils_getSearchResolutionsOrder",
                   &lark::FileUtils::getSearchResolutionsOrder);
}

bool js_lark_FileUtils_createDictionaryWithContentsOfFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_FileUtils_createDictionaryWithContentsOfFile";
    // The native is fetched only to check `this`; the read below goes through the shared instance.
    JSB_GET_THIS_NATIVE(lark::FileUtils, files, cx, args, kFileUtilsTypeName, name);
    (void)files;
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    std::string path;
    bool holdsNul = false;
    // A NUL makes jsb_file_path_argument return false, and `|| holdsNul` turns that back into an
    // accepted argument. A path with a NUL thus gets an empty result and a log line, while a value
    // that is no text fails the call.
    JSB_CHECK_ARGUMENTS(jsb_file_path_argument(cx, args[0], &path, &holdsNul) || holdsNul, cx, name);
    if (holdsNul) {
        lark::log(
            "%s : nothing read: the path holds a NUL character, which would end it early and name "
            "another file",
            name);
        path.clear();
    }
    // An empty path, whether passed by script or cleared above, never reaches the file system and
    // gives an empty map.
    const lark::ValueMap dictionary =
        path.empty() ? lark::ValueMap() : lark::FileUtils::getInstance()->getValueMapFromFile(path);
    args.rval().set(value_map_to_jsval(cx, dictionary));
    return true;
}

bool js_lark_FileUtils_getDataFromFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_LKFileUtils_getDataFromFile";
    JSB_GET_THIS_NATIVE(lark::FileUtils, files, cx, args, kFileUtilsTypeName, name);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    std::string path;
    bool holdsNul = false;
    JSB_CHECK_ARGUMENTS(jsb_file_path_argument(cx, args[0], &path, &holdsNul) || holdsNul, cx, name);
    // Null is the answer from here on unless an array is made, so the early exits below can simply
    // return true.
    args.rval().setNull();
    if (holdsNul) {
        lark::log(
            "%s : nothing read: the path holds a NUL character, which would end it early and name "
            "another file",
            name);
        return true;
    }
    // An empty file that exists is an empty array, told apart from a
    // missing one (null): a game that saved nothing reads nothing back.
    lark::Data data;
    lark::ResizableBufferAdapter<lark::Data> buffer(&data);
    const lark::FileUtils::Status status = files->getContents(path, &buffer);
    // Both conditions are needed: a null buffer with status OK is a file without bytes, and goes
    // on to become an array.
    if (data.isNull() && status != lark::FileUtils::Status::OK) {
        return true;
    }
    JS::RootedObject array(cx, JS_NewUint8Array(cx, static_cast<size_t>(data.getSize())));
    if (array == nullptr) {
        // A failed allocation is answered with null too, so the pending exception must not stay
        // behind a call that returns true.
        JS_ClearPendingException(cx);
        return true;
    }
    {
        // The raw pointer holds only while nothing can collect, so this scope covers the copy and
        // no more.
        JS::AutoCheckCannotGC noGC;
        bool isShared = false;
        uint8_t* bytes = JS_GetUint8ArrayData(array, &isShared, noGC);
        // memcpy must not be given a null source, even for zero bytes.
        if (!data.isNull()) {
            std::memcpy(bytes, data.getBytes(), static_cast<size_t>(data.getSize()));
        }
    }
    args.rval().setObject(*array);
    return true;
}

bool js_lark_FileUtils_writeDataToFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_LKFileUtils_writeDataToFile";
    JSB_GET_THIS_NATIVE(lark::FileUtils, files, cx, args, kFileUtilsTypeName, name);
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, name, argc, 2);
    }
    std::string path;
    bool holdsNul = false;
    // Each test guards the next: toObject needs an object, and the length below is asked only of a
    // confirmed Uint8Array.
    bool ok = args[0].isObject() && isUint8Array(&args[0].toObject());
    // Judged by its size before anything is copied, as every buffer is.
    JSConversionBudget budget;
    ok = ok && budget.admitBytes(JS_GetTypedArrayByteLength(&args[0].toObject()), false);
    // `&=` converts the path even when the data was refused, so both arguments are always looked
    // at.
    ok &= jsb_file_path_argument(cx, args[1], &path, &holdsNul) || holdsNul;
    JSB_CHECK_ARGUMENTS(ok, cx, name);
    if (holdsNul) {
        lark::log(
            "%s : nothing written to %s: the path holds a NUL character, which would end it early and "
            "name another file",
            name, lark::printableName(path).c_str());
        // A refused path is an ordinary answer to script, not an error: the result is false and
        // the call succeeds.
        args.rval().setBoolean(false);
        return true;
    }
    // Copied with no collection in between: the array's bytes may move.
    lark::Data data;
    {
        JS::AutoCheckCannotGC noGC;
        // Taken from the rooted argument inside the scope, as a raw object pointer must not
        // outlive a collection. Pointer and length are both read after the path conversion, so
        // they describe the same state of the array.
        JSObject* array = &args[0].toObject();
        bool isShared = false;
        const uint8_t* bytes = JS_GetUint8ArrayData(array, &isShared, noGC);
        data.copy(bytes, static_cast<int64_t>(JS_GetTypedArrayByteLength(array)));
    }
    args.rval().setBoolean(files->writeDataToFile(data, path));
    return true;
}

namespace {

// jsb_install_functions gets no count, so JS_FS_END must stay the last entry of each table.
const JSFunctionSpec kSearchListFunctions[] = {
    JS_FN("setSearchResolutionsOrder", js_lark_FileUtils_setSearchResolutionsOrder, 1, kJsbPermanent),
    JS_FN("setSearchPaths", js_lark_FileUtils_setSearchPaths, 1, kJsbPermanent),
    JS_FN("getSearchPaths", js_lark_FileUtils_getSearchPaths, 0, kJsbPermanent),
    JS_FN("getSearchResolutionsOrder", js_lark_FileUtils_getSearchResolutionsOrder, 0, kJsbPermanent),
    JS_FS_END};

const JSFunctionSpec kFileFunctions[] = {
    JS_FN("createDictionaryWithContentsOfFile", js_lark_FileUtils_createDictionaryWithContentsOfFile, 1,
          kJsbEnumerable),
    JS_FN("getDataFromFile", js_lark_FileUtils_getDataFromFile, 1, kJsbEnumerable),
    JS_FN("writeDataToFile", js_lark_FileUtils_writeDataToFile, 2, kJsbEnumerable), JS_FS_END};

}  // namespace

void jsb_install_file_utils_functions(JSContext* cx, JS::HandleObject fileUtilsProto) {
    jsb_install_functions(cx, fileUtilsProto, kSearchListFunctions);
    jsb_install_functions(cx, fileUtilsProto, kFileFunctions);
}
