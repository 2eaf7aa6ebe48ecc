// larkjsc: compiles JavaScript source files into ".jsc" files, the compiled
// stencils the script host prefers to the source beside them.
//
//   larkjsc [--name NAME] INPUT.js [OUTPUT.jsc]
//
// NAME is the file name errors will report (default: INPUT as given); the
// output defaults to INPUT with its extension replaced by ".jsc". A ".jsc"
// file only loads into the engine build that wrote it. Exit status: 0 on
// success, 1 when the source does not compile or a file cannot be read or
// written, 2 for a usage error.
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Realm.h>
#include <jsapi.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/JscFile.h"
#include "lark/scripting/js-bindings/manual/ScriptEngineLibrary.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

const char kUsage[] =
    "usage: larkjsc [--name NAME] INPUT.js [OUTPUT.jsc]\n"
    "Compiles a JavaScript file into a .jsc file for the Lark script host.\n"
    "  --name NAME  the file name that errors in the compiled script report\n"
    "               (default: INPUT as given)\n"
    "  --help       print this help and exit\n";

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                              nullptr};

struct Arguments {
    std::string input;
    std::string output;
    std::string name;
};

// 0 to go on, else the exit status.
int parseArguments(int argc, char** argv, Arguments& arguments) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        }
        if (arg == "--name") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "larkjsc: --name needs a value\n%s", kUsage);
                return 2;
            }
            arguments.name = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "larkjsc: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty() || positional.size() > 2) {
        std::fprintf(stderr, "larkjsc: expected INPUT.js [OUTPUT.jsc]\n%s", kUsage);
        return 2;
    }
    arguments.input = positional[0];
    arguments.output = positional.size() == 2 ? positional[1] : jsb_strip_extension(positional[0]) + ".jsc";
    if (arguments.name.empty()) {
        arguments.name = arguments.input;
    }
    return 0;
}

void reportPending(JSContext* cx) {
    ScriptingCore::reportPendingException(cx);
}

int compile(JSContext* cx, const Arguments& arguments) {
    std::ifstream in(arguments.input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "larkjsc: cannot read %s\n", arguments.input.c_str());
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JS::RealmOptions options;
    JS::RootedObject global(cx,
                            JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (global == nullptr) {
        std::fprintf(stderr, "larkjsc: the engine could not make a global object\n");
        return 1;
    }
    JSAutoRealm realm(cx, global);
    std::vector<uint8_t> image;
    std::string reason;
    if (!jsb_compile_to_jsc(cx, source, arguments.name, image, reason)) {
        reportPending(cx);
        std::fprintf(stderr, "larkjsc: %s: %s\n", arguments.input.c_str(), reason.c_str());
        return 1;
    }
    std::ofstream out(arguments.output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "larkjsc: cannot write %s\n", arguments.output.c_str());
        return 1;
    }
    std::printf("larkjsc: %s -> %s (%zu bytes)\n", arguments.input.c_str(), arguments.output.c_str(),
                image.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    const int parsed = parseArguments(argc, argv, arguments);
    if (parsed != 0) {
        return parsed < 0 ? 0 : parsed;
    }
    if (!ScriptEngineLibrary::ensureInitialised()) {
        return 1;
    }
    JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
    if (cx == nullptr || !JS::InitSelfHostedCode(cx)) {
        std::fprintf(stderr, "larkjsc: the JavaScript engine could not start\n");
        return 1;
    }
    ScriptEngineLibrary::contextCreated();
    const int status = compile(cx, arguments);
    JS_DestroyContext(cx);
    ScriptEngineLibrary::contextDestroyed();
    return status;
}
