#include "ScriptBoot.h"

#include <cstddef>
#include <filesystem>
#include <string>

#include "app/audio/AudioEngineScriptClasses.h"
#include "app/net/AssetsUpdateMgrScript.h"
#include "lark/base/Log.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_lark_extension_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_lark_zarel_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_larkstudio_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_skel_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGL.h"
#include "lark/scripting/js-bindings/manual/localstorage/JSBLocalStorage.h"
#include "lark/scripting/js-bindings/manual/network/JSBSocketIO.h"
#include "lark/scripting/js-bindings/manual/network/JSBWebSocket.h"
#include "lark/scripting/js-bindings/manual/network/JSBXMLHttpRequest.h"
#include "lark/scripting/js-bindings/manual/skeleton/JSBSkeleton.h"
#include "lark/shell/ios/Application.h"

namespace pelu {

bool hasMainScript(const std::string& resources) {
    std::error_code ignored;
    const std::filesystem::path folder(resources);
    return std::filesystem::is_regular_file(folder / "main.js", ignored) ||
           std::filesystem::is_regular_file(folder / "main.jsc", ignored);
}

namespace {

constexpr const char* kBootScriptProbe = "script/jsb_prepare.js";

// Why a boot script did not run: the uncaught error it raised since
// `errorsBefore`, else it was not found.
std::string bootScriptFailure(ScriptingCore* host, std::size_t errorsBefore, const char* path) {
    const ScriptErrorLog& errors = host->errorLog();
    if (errors.errorCount() > errorsBefore) {
        return std::string(path) + " failed to evaluate: " + errors.lastError().headline();
    }
    return std::string(path) + " was not found";
}

}  // namespace

std::string clientBootFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "";
    }
    const std::filesystem::path beside = executable.parent_path();
    for (const std::filesystem::path& folder : {beside / "boot", beside / ".." / "share" / "lark" / "boot"}) {
        if (std::filesystem::is_regular_file(folder / kBootScriptProbe, error)) {
            return std::filesystem::weakly_canonical(folder, error).string();
        }
    }
    return "";
}

bool bootScripts(lark::Application* application, std::string& failure) {
    failure.clear();
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr) {
        lark::log("pelu: the script host could not be created");
        return false;
    }
    host->setApplication({[application] { application->applicationDidFinishLaunching(); },
                          [application] { return static_cast<int>(application->getTargetPlatform()); }});
    // The generated classes first: the hand-written registrations add to
    // their prototypes.
    host->addRegistrationCallback(register_all_lark);
    host->addRegistrationCallback(register_lark_js_core);
    // The extensions' generated classes (lk.AssetsManager, lk.Manifest).
    host->addRegistrationCallback(register_all_lark_extension);
    // sys.localStorage over the writable directory's "jsb.sqlite".
    host->addRegistrationCallback(register_lark_js_localstorage);
    // `gl` and lk.GLNode (lk.Node must be registered first).
    host->addRegistrationCallback(register_lark_js_opengl);
    // XMLHttpRequest, WebSocket and SocketIO on the global object.
    host->addRegistrationCallback(register_lark_js_xmlhttprequest);
    host->addRegistrationCallback(register_lark_js_websocket);
    host->addRegistrationCallback(register_lark_js_socketio);
    // The audio engines' classes on `jsb` (the shell's 18th registration).
    host->addRegistrationCallback(register_lark_audioengine);
    // The game-server connection's and the hot-update manager's classes
    // (jsb.ByteArray, jsb.SocketManager, jsb.AssetsUpdateMgr ...).
    host->addRegistrationCallback(register_all_lark_zarel);
    // AssetsUpdateMgr's hand-written create, on the class just registered.
    host->addRegistrationCallback(register_lark_zarel_manual);
    // The editor components (lks.ComAudio, lks.ComController, lks.ComAttribute).
    host->addRegistrationCallback(register_all_larkstudio);
    // The skeleton nodes (sk.Skeleton, sk.SkeletonAnimation), then their
    // hand-written functions and the TrackEntry class.
    host->addRegistrationCallback(register_all_skel);
    host->addRegistrationCallback(register_lark_js_skeleton);
    // JavaScriptObjCBridge, last: the platform classes it reaches are
    // entered in its registry by the client.
    host->addRegistrationCallback(register_javascript_objc_bridge);
    std::size_t errorsBefore = host->errorLog().errorCount();
    host->start();
    if (!host->isLive()) {
        lark::log("pelu: the script host did not start");
        return false;
    }
    if (!host->prepareScriptRan()) {
        failure = bootScriptFailure(host, errorsBefore, "script/jsb_prepare.js");
    }
    errorsBefore = host->errorLog().errorCount();
    if (!host->runScriptFile("script/jsb_boot.js") && failure.empty()) {
        failure = bootScriptFailure(host, errorsBefore, "script/jsb_boot.js");
    }
    lark::ScriptEngineManager::getInstance()->setScriptEngine(host);
    errorsBefore = host->errorLog().errorCount();
    if (!host->runScriptFile("main.js") && failure.empty()) {
        failure = bootScriptFailure(host, errorsBefore, "main.js");
    }
    return true;
}

}  // namespace pelu
