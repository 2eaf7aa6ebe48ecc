#include "app/ios/shell/ScriptBoot.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/audio/AudioEngineScriptClasses.h"
#include "app/ios/shell/ShellJournal.h"
#include "app/ios/shell/ZODudovozi.h"
#include "app/net/AssetsUpdateMgrScript.h"
#include "lark/base/Log.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_lark_extension_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_lark_ui_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_lark_zarel_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_larkbuilder_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_larkstudio_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_skel_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/ScriptWatchdog.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"
#include "lark/scripting/js-bindings/manual/builder/JSBBuilder.h"
#include "lark/scripting/js-bindings/manual/extension/JSBExtension.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGL.h"
#include "lark/scripting/js-bindings/manual/larkstudio/JSBStudioArmature.h"
#include "lark/scripting/js-bindings/manual/localstorage/JSBLocalStorage.h"
#include "lark/scripting/js-bindings/manual/network/JSBSocketIO.h"
#include "lark/scripting/js-bindings/manual/network/JSBWebSocket.h"
#include "lark/scripting/js-bindings/manual/network/JSBXMLHttpRequest.h"
#include "lark/scripting/js-bindings/manual/skeleton/JSBSkeleton.h"
#include "lark/scripting/js-bindings/manual/ui/JSBUIBindings.h"
#include "lark/shell/ios/Application.h"

namespace pelu {

bool hasMainScript(const std::string& resources) {
    std::error_code ignored;
    const std::filesystem::path folder(resources);
    return std::filesystem::is_regular_file(folder / "main.js", ignored) ||
           std::filesystem::is_regular_file(folder / "main.jsc", ignored);
}

namespace {

constexpr const char* kPrepareScript = "script/jsb_prepare.js";
// The file whose presence marks a folder of boot scripts.
constexpr const char* kBootScriptProbe = kPrepareScript;

// pelu's own boot work (its prepare and boot scripts, the registrations)
// is not timed against the game's script time limit, which may be shorter
// than that work takes on a slow machine; it is still watched, so that a
// fault there cannot freeze the client for good.
constexpr std::chrono::milliseconds kClientBootWorkLimit{30000};

// Whether `path` runs from the client's boot folder, not the game's: the
// file the host will run (a compiled sibling first, as it does) lies there.
bool isClientBootScript(const std::string& path, const std::string& bootFolder) {
    if (bootFolder.empty()) {
        return false;
    }
    lark::FileUtils* files = lark::FileUtils::getInstance();
    const std::string compiled = jsb_strip_extension(path) + ".jsc";
    const std::string resolved = files->fullPathForFilename(files->isFileExist(compiled) ? compiled : path);
    const std::string prefix = bootFolder + "/";
    return resolved.compare(0, prefix.size(), prefix) == 0;
}

// The least limit a boot script is timed against: none of its own for the
// game's scripts.
std::chrono::milliseconds bootScriptAllowance(const std::string& path, const std::string& bootFolder) {
    return isClientBootScript(path, bootFolder) ? kClientBootWorkLimit : std::chrono::milliseconds(0);
}

// Why a boot script did not run to its end: the uncaught error it raised
// since `errorsBefore` (the watchdog reports its stops there too); else,
// when the host compiled it, that something ended it without an error (a
// native function that failed without raising one stops every script frame
// past any `try`); else that it was not found.
std::string bootScriptFailure(ScriptingCore* host, std::size_t errorsBefore, const char* path) {
    const ScriptErrorLog& errors = host->errorLog();
    if (errors.errorCount() > errorsBefore) {
        return std::string(path) + " failed to evaluate: " + errors.lastError().headline();
    }
    if (host->findCompiledScript(path) != nullptr) {
        return std::string(path) +
               " was found but stopped without a script error: a native function it called ended it "
               "uncatchably";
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

bool useResourceFolder(const std::string& resources) {
    auto* files = dynamic_cast<lark::FileUtilsApple*>(lark::FileUtils::getInstance());
    if (files == nullptr) {
        lark::log("pelu: the file utilities cannot take a resource folder");
        return false;
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::absolute(resources, error);
    files->setResourceRootPath(error ? resources : root.lexically_normal().string());
    // The root itself is the first search path; the boot scripts come after.
    std::vector<std::string> searchPaths = {""};
    const std::string bootFolder = clientBootFolder();
    if (bootFolder.empty()) {
        lark::log("pelu: the client's boot scripts (boot/script beside pelu) were not found");
    } else {
        searchPaths.push_back(bootFolder);
    }
    files->setSearchPaths(searchPaths);
    return true;
}

const std::vector<ShellRegistration>& shellRegistrations() {
    static const std::vector<ShellRegistration> registrations = {
        {"lark", register_all_lark},
        {"lark_js_core", register_lark_js_core},
        // sys.localStorage over the writable directory's "jsb.sqlite".
        {"localstorage", register_lark_js_localstorage},
        // lk.AssetsManager, lk.Manifest, lk.ScrollView, lk.TableView, the
        // controls; then their delegates, data sources and targets.
        {"lark_extension", register_all_lark_extension},
        {"extension", register_lark_js_extension},
        // `gl` and lk.GLNode (lk.Node must be registered first).
        {"opengl", register_lark_js_opengl},
        // lk._Reader and lk.BuilderAnimationManager, then the reader's
        // create, load and loadScene and the completion callback.
        {"larkbuilder", register_all_larkbuilder},
        {"larkbuilder_manual", register_lark_js_builder},
        // The widgets on lkui, then margins and edit-box delegates.
        {"lkui", register_all_lark_ui},
        {"lkui_manual", register_lark_js_ui},
        // lks.ComAudio, lks.ComController, lks.ComAttribute.
        {"larkstudio", register_all_larkstudio},
        // The armature callbacks, the collider outline and the record
        // accessors on the classes just registered.
        {"larkstudio_manual", register_lark_js_studio},
        // sk.Skeleton, sk.SkeletonAnimation, then their hand-written
        // functions and the TrackEntry class.
        {"skel", register_all_skel},
        {"skeleton", register_lark_js_skeleton},
        {"xmlhttprequest", register_lark_js_xmlhttprequest},
        {"websocket", register_lark_js_websocket},
        {"socketio", register_lark_js_socketio},
        // jsb.AudioEngine and jsb.SimpleAudioEngine.
        {"audioengine", register_lark_audioengine},
        // jsb.ByteArray, jsb.SocketManager, jsb.AssetsUpdateMgr ... and the
        // manager's hand-written create on the class just registered.
        {"zarel", register_all_lark_zarel},
        {"zarel_manual", register_lark_zarel_manual},
        // Last: the platform classes it reaches are entered in its registry.
        {"objc_bridge", register_javascript_objc_bridge},
    };
    return registrations;
}

bool bootScripts(lark::Application* application, std::string& failure) {
    failure.clear();
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr) {
        lark::log("pelu: the script host could not be created");
        return false;
    }
    // What the client installed beside (close()'s status) stays.
    ScriptHostApplication hostApplication = host->getApplication();
    hostApplication.relaunch = [application] { application->applicationDidFinishLaunching(); };
    hostApplication.targetPlatform = [application] {
        return static_cast<int>(application->getTargetPlatform());
    };
    host->setApplication(std::move(hostApplication));
    // The game's scripts stop at the director's reset (the end's and a
    // restart's), before what they let go is drained and the engines end.
    // The step asks for the host when it runs: a host destroyed before the
    // reset (an embedder tearing down in its own order) leaves nothing to stop.
    lark::TeardownSteps& scriptStop = lark::Director::getInstance()->getScriptStopSteps();
    scriptStop.remove(kGameScriptsStopStep);
    scriptStop.add(kGameScriptsStopStep, [] {
        if (ScriptingCore* running = ScriptingCore::existingInstance()) {
            running->releaseEngine();
        }
    });
    // Scripts reach the platform through ZODudovozi's jsCall:.
    ZODudovozi::registerWithScriptBridge();
    for (const ShellRegistration& registration : shellRegistrations()) {
        host->addRegistrationCallback(registration.function);
    }
    // Watched from the context's first script on, the game's own
    // "script/jsb_prepare.js" included; each boot script is timed on its own.
    ScriptWatchdog& watchdog = ScriptWatchdog::getInstance();
    const std::string bootFolder = clientBootFolder();
    host->setStartObserver([host, bootFolder](ScriptingCore::StartStep step) {
        ScriptWatchdog& watch = ScriptWatchdog::getInstance();
        if (step == ScriptingCore::StartStep::kBeforePrepareScript) {
            watch.attach(host);
            watch.beat(bootScriptAllowance(kPrepareScript, bootFolder));
        } else {
            watch.beat(kClientBootWorkLimit);
        }
    });
    const std::size_t errorsBeforeStart = host->errorLog().errorCount();
    host->start();
    if (!host->isLive()) {
        lark::log("pelu: the script host did not start");
        return false;
    }
    if (!host->prepareScriptRan()) {
        failure = bootScriptFailure(host, errorsBeforeStart, kPrepareScript);
    }
    // The boot is one script turn: once the watchdog stops a boot script,
    // the scripts after it are refused. A stopped script fails the boot
    // even when a native it had called swallowed the stop and the script
    // then ran to its end. A promise job it queued runs after it has
    // returned: stopped, it is reported like any stopped script, and the
    // script itself did not fail; the scripts after it are still refused.
    const auto runBootScript = [&](const char* path) {
        ShellJournal::shared().record(std::string("script: ") + path);
        if (host->isScriptTurnStopped()) {
            if (failure.empty()) {
                failure = std::string(path) + " did not run: a promise job before it was stopped: " +
                          host->errorLog().lastError().headline();
            }
            return;
        }
        const std::size_t errorsBefore = host->errorLog().errorCount();
        watchdog.beat(bootScriptAllowance(path, bootFolder));
        const bool ran = host->runScriptFile(path);
        const bool stopped = host->isScriptTurnStopped() && !host->wasTurnStoppedInPromiseJob();
        if ((!ran || stopped) && failure.empty()) {
            failure = bootScriptFailure(host, errorsBefore, path);
        }
    };
    runBootScript("script/jsb_boot.js");
    lark::ScriptEngineManager::getInstance()->setScriptEngine(host);
    runBootScript("main.js");
    return true;
}

}  // namespace pelu
