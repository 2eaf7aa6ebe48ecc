/*
 * Savers that turn a script text, map or list into native data and write it through FileUtils,
 * answering true or false. Each call checks `this` and the argument count, converts both
 * arguments, looks `this` up again, refuses what a file cannot hold, and then writes. A malformed
 * call returns false to the engine; a refusal returns true with `false` as the script's result.
 * The map and list savers run through writeValues with their own converter and writer, and
 * writeStringToFile follows the same order by hand.
 */
#include "lark/scripting/js-bindings/manual/JSBFileWriters.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

constexpr const char* kFileUtilsTypeName = "lark::FileUtils";

// The call's answer when the value cannot be saved as it is: false, and the
// reason in the log.
bool refuseSave(JS::CallArgs& args, const char* binding, const std::string& path, const std::string& why) {
    // The path may be the very one that holds a NUL, at which `%s` would stop, so it is logged
    // through printableName.
    lark::log("%s : nothing written to %s: %s", binding, lark::printableName(path).c_str(), why.c_str());
    args.rval().setBoolean(false);
    // True means the call completed: false here would tell the engine that an exception is
    // pending.
    return true;
}

// The binding's error line names the binding, as a generated one's does.
bool refusedArguments(JSContext* cx, bool converted, const char* binding) {
    // Note the sense: this function returns true when the arguments were refused, and its caller
    // must then return false.
    if (jsb_accept_arguments(cx, converted)) {
        return false;
    }
    jsb_report_binding_failure(cx, __FILE__, __LINE__, binding, "%s : Error processing arguments", binding);
    return true;
}

// The FileUtils this call is made on, or null after the binding's line.
lark::FileUtils* thisFiles(JSContext* cx, const JS::CallArgs& args, const char* binding) {
    auto* files = jsb_this_native<lark::FileUtils>(args, kFileUtilsTypeName);
    if (files == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, binding, "%s : Invalid Native Object", binding);
    }
    return files;
}

const char* const kNulInPath =
    "the path holds a NUL character, which would end it early and name another file";

// writeToFile, writeValueMapToFile and writeValueVectorToFile: the value as
// a Container, converted by `convert`, written by `write`.
template <typename Container, typename Convert, typename Write>
bool writeValues(JSContext* cx, unsigned argc, JS::Value* vp, const char* binding, Convert convert,
                 Write write) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Ends a call on a wrong `this` before any conversion runs. The pointer is not kept, because
    // it is looked up again after the arguments are read.
    if (thisFiles(cx, args, binding) == nullptr) {
        return false;
    }
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, binding, argc, 2);
    }
    Container values;
    std::string unsaveable;
    std::string path;
    bool holdsNul = false;
    // Two kinds of failure come back separately: a false return is a bad argument, while a filled
    // `unsaveable` describes a converted value that a file cannot hold.
    bool ok = convert(cx, args[0], &values, &unsaveable);
    ok &= jsb_file_path_argument(cx, args[1], &path, &holdsNul) || holdsNul;
    if (refusedArguments(cx, ok, binding)) {
        return false;
    }
    // Reading the arguments ran script, which may have let the object go.
    lark::FileUtils* files = thisFiles(cx, args, binding);
    if (files == nullptr) {
        return false;
    }
    // Tested before the value, so when both are bad the log names the path.
    if (holdsNul) {
        return refuseSave(args, binding, path, kNulInPath);
    }
    if (!unsaveable.empty()) {
        return refuseSave(args, binding, path,
                          "the value holds what no file can hold as it is (" + unsaveable + ")");
    }
    args.rval().setBoolean(write(files, values, path));
    return true;
}

// Gives writeValues a callable with exactly the four parameters it passes.
bool convertMap(JSContext* cx, JS::HandleValue v, lark::ValueMap* map, std::string* unsaveable) {
    return jsval_to_saved_value_map(cx, v, map, unsaveable);
}

bool convertList(JSContext* cx, JS::HandleValue v, lark::ValueVector* list, std::string* unsaveable) {
    return jsval_to_saved_value_vector(cx, v, list, unsaveable);
}

}  // namespace

bool jsb_file_path_argument(JSContext* cx, JS::HandleValue value, std::string* path, bool* holdsNul) {
    *holdsNul = false;
    if (!jsval_to_std_string_whole(cx, value, path)) {
        return false;
    }
    // The search covers the whole std::string, past any NUL. "a.txt\0.bak" would reach a C file
    // call as "a.txt". The full text stays in `*path`, so callers can log what they refused.
    if (path->find('\0') != std::string::npos) {
        *holdsNul = true;
        return false;
    }
    return true;
}

bool js_lark_FileUtils_writeStringToFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* binding = "js_lark_FileUtils_writeStringToFile";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (thisFiles(cx, args, binding) == nullptr) {
        return false;
    }
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, binding, argc, 2);
    }
    // Whole: a NUL in the text is written with the rest, not an end of it.
    std::string text;
    bool lone = false;
    bool ok = jsval_to_std_string_whole(cx, args[0], &text);
    // toString is valid only on a string value, so anything else that converted skips this test
    // with `lone` still false. A false return means the test failed; the finding itself is in
    // `lone`.
    ok = ok && (!args[0].isString() || jsb_string_has_lone_surrogate(cx, args[0].toString(), &lone));
    std::string path;
    bool holdsNul = false;
    ok &= jsb_file_path_argument(cx, args[1], &path, &holdsNul) || holdsNul;
    if (refusedArguments(cx, ok, binding)) {
        return false;
    }
    // Looked up anew for the same reason as in writeValues: converting the arguments can run
    // script.
    lark::FileUtils* files = thisFiles(cx, args, binding);
    if (files == nullptr) {
        return false;
    }
    if (holdsNul) {
        return refuseSave(args, binding, path, kNulInPath);
    }
    if (lone) {
        return refuseSave(args, binding, path,
                          "the text holds a lone surrogate half, which UTF-8 cannot hold");
    }
    args.rval().setBoolean(files->writeStringToFile(text, path));
    return true;
}

bool js_lark_FileUtils_writeToFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    // The container type is spelled out because the arguments do not reveal it; the lambda
    // supplies the matching FileUtils call.
    return writeValues<lark::ValueMap>(cx, argc, vp, "js_lark_FileUtils_writeToFile", convertMap,
                                       [](lark::FileUtils* files, const lark::ValueMap& map,
                                          const std::string& path) { return files->writeToFile(map, path); });
}

bool js_lark_FileUtils_writeValueMapToFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    return writeValues<lark::ValueMap>(
        cx, argc, vp, "js_lark_FileUtils_writeValueMapToFile", convertMap,
        [](lark::FileUtils* files, const lark::ValueMap& map, const std::string& path) {
            return files->writeValueMapToFile(map, path);
        });
}

bool js_lark_FileUtils_writeValueVectorToFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    // The list counterpart: ValueVector and convertList have to be changed together, since the
    // converter fills that container.
    return writeValues<lark::ValueVector>(
        cx, argc, vp, "js_lark_FileUtils_writeValueVectorToFile", convertList,
        [](lark::FileUtils* files, const lark::ValueVector& list, const std::string& path) {
            return files->writeValueVectorToFile(list, path);
        });
}
