// The command bridge's costs, each beside its reference in the same run:
//  - 100,000 scripted jsCall: of command 1 (the bundle version) through
//    JavaScriptObjCBridge, against as many calls of a bound native function
//    that returns the same text (target: within 2x);
//  - 10,000 notifications with 1 KiB of values, queued and delivered by the
//    bridge, against ScriptingCore::callFunctionOfOwner with the same
//    prebuilt JSON (target: within 1.3x); both call the same script
//    function once per notification with the same text, and the bench
//    checks that it received every one.
// Prints medians of several rounds and the ratios; beside the first, the
// reflection bridge's own cost (a class method answering at once) and the
// cost of command 1's own operation (a bound native reading the bundle
// version as command 1 does).
#include <jsapi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ios/shell/IOSSDKFuncs.h"
#include "app/ios/shell/MainDispatchQueue.h"
#include "app/ios/shell/RootViewController.h"
#include "app/ios/shell/ScriptNotifier.h"
#include "app/ios/shell/ZODudovozi.h"
#include "app/ios/shell/ZODudovoziID.h"
#include "lark/platform/FileUtils.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeRegistry.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"

namespace {

constexpr int kCalls = 100000;
constexpr int kNotifications = 10000;
constexpr int kRounds = 7;

const char* const kVersionText = "312";

bool boundVersion(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSString* text = JS_NewStringCopyZ(cx, kVersionText);
    if (text == nullptr) {
        return false;
    }
    args.rval().setString(text);
    return true;
}

// Command 1's operation alone, bound directly.
bool boundBundleVersion(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const std::string version = ZODudovoziID::getBigVersionCode();
    JSString* text = JS_NewStringCopyN(cx, version.data(), version.size());
    if (text == nullptr) {
        return false;
    }
    args.rval().setString(text);
    return true;
}

void defineBoundVersion(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "boundVersion", boundVersion, 1, JSPROP_ENUMERATE);
    JS_DefineFunction(cx, global, "boundBundleVersion", boundBundleVersion, 1, JSPROP_ENUMERATE);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Run>
double secondsOf(Run run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A full collection, and time for the engine's helper threads to free
// what it swept, so a round does not share the allocator with the freeing
// of the previous round's strings.
void collectGarbage(JSContext* cx) {
    JS_GC(cx);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool evaluate(ScriptingCore* host, const std::string& source) {
    return host->evaluateString(source);
}

}  // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lark-bridge-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "script");
    std::ofstream(folder / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
           "<dict><key>CFBundleVersion</key><string>312</string></dict></plist>\n";
    std::ofstream(folder / "script" / "jsb_prepare.js") << "var lk = lk || {};\n";
    lark::FileUtils::getInstance()->setSearchPaths({folder.string()});

    ScriptingCore* host = ScriptingCore::getInstance();
    ZODudovozi::registerWithScriptBridge();
    host->addRegistrationCallback(register_javascript_objc_bridge);
    host->addRegistrationCallback(defineBoundVersion);
    host->start();
    IOSSDKFuncs target;
    RootViewController controller(960, 640);
    ZODudovozi::setUIViewController(&controller, &target);

    // Whatever logs while measuring does not reach the terminal.
    std::fflush(stdout);
    const int savedStdout = dup(1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }

    // The reflection bridge's own cost: a class method that answers the
    // text at once.
    JSBBridgeMethod constant;
    constant.parameters = {JSBBridgeParameter::kObject};
    constant.returnType = "@";
    constant.call = [](const std::vector<JSBBridgeObject>&) { return JSBBridgeObject::string(kVersionText); };
    JSBBridgeRegistry::getInstance().addClassMethod("LarkBenchConstant", "jsCall:", std::move(constant));

    const std::string calls = std::to_string(kCalls);
    evaluate(host,
             "var bridge = new JavaScriptObjCBridge(); var sink = '';"
             "function viaBridge() { for (var i = 0; i < " +
                 calls +
                 "; ++i)"
                 "  sink = bridge.callStaticMethod('ZODudovozi', 'jsCall:', '1'); }"
                 "function viaConstant() { for (var i = 0; i < " +
                 calls +
                 "; ++i)"
                 "  sink = bridge.callStaticMethod('LarkBenchConstant', 'jsCall:', '1'); }"
                 "function viaNative() { for (var i = 0; i < " +
                 calls +
                 "; ++i) sink = boundVersion(); }"
                 "function viaBundleNative() { for (var i = 0; i < " +
                 calls +
                 "; ++i) sink = boundBundleVersion(); }"
                 "var count = 0; function onNative(json) { count += json.length; }");
    std::vector<double> bridgeTimes;
    std::vector<double> constantTimes;
    std::vector<double> nativeTimes;
    std::vector<double> bundleTimes;
    for (int round = 0; round < kRounds; ++round) {
        bridgeTimes.push_back(secondsOf([&] { evaluate(host, "viaBridge()"); }));
        constantTimes.push_back(secondsOf([&] { evaluate(host, "viaConstant()"); }));
        nativeTimes.push_back(secondsOf([&] { evaluate(host, "viaNative()"); }));
        bundleTimes.push_back(secondsOf([&] { evaluate(host, "viaBundleNative()"); }));
    }

    ZODudovozi::jsCall(std::string("5#@$onNative"));
    const std::string values(1024, 'v');
    const std::string json = pelu::ScriptNotifier::jsonText(171, values);
    std::vector<double> notifyTimes;
    std::vector<double> directTimes;
    JSContext* cx = host->getGlobalContext();
    // Both sides call onNative with the same JSON text, one call per
    // notification. Each round starts from a collected heap and the two
    // take turns going first, so neither pays for the other's garbage or
    // always runs on the warmer caches.
    const auto notifyRound = [&] {
        collectGarbage(cx);
        notifyTimes.push_back(secondsOf([&] {
            for (int i = 0; i < kNotifications; ++i) {
                ZODudovozi::callback(171, values);
            }
            pelu::MainDispatchQueue::main().drain();
        }));
    };
    const auto directRound = [&] {
        collectGarbage(cx);
        directTimes.push_back(secondsOf([&] {
            JS::RootedObject global(cx, host->getGlobalObject());
            JSAutoRealm realm(cx, global);
            JS::RootedValue owner(cx, JS::ObjectValue(*global));
            for (int i = 0; i < kNotifications; ++i) {
                JS::RootedValueArray<1> args(cx);
                args[0].setString(JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(json.data(), json.size())));
                host->callFunctionOfOwner(owner, "onNative", args);
            }
        }));
    };
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            notifyRound();
            directRound();
        } else {
            directRound();
            notifyRound();
        }
    }
    // Both sides delivered every notification.
    double delivered = 0;
    {
        JS::RootedObject global(cx, host->getGlobalObject());
        JSAutoRealm realm(cx, global);
        JS::RootedValue count(cx);
        if (JS_GetProperty(cx, global, "count", &count) && count.isNumber()) {
            delivered = count.toNumber();
        }
    }
    const double expected = 2.0 * kRounds * kNotifications * static_cast<double>(json.size());

    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(savedStdout);
    const double bridge = median(bridgeTimes);
    const double native = median(nativeTimes);
    const double constantCall = median(constantTimes);
    const double bundleCall = median(bundleTimes);
    const double notify = median(notifyTimes);
    const double direct = median(directTimes);
    std::printf("jsCall: command 1 x %d: %.1f ms; bound native: %.1f ms; ratio %.2f (target 2.00)\n", kCalls,
                bridge * 1e3, native * 1e3, bridge / native);
    std::printf(
        "  of which the reflection bridge alone (a method answering the text at once): %.1f ms; "
        "ratio %.2f\n",
        constantCall * 1e3, constantCall / native);
    std::printf(
        "  command 1's operation alone (a bound native reading the bundle version): %.1f ms; ratio %.2f\n",
        bundleCall * 1e3, bundleCall / native);
    std::printf(
        "notifications of 1 KiB x %d: %.1f ms; callFunctionOfOwner: %.1f ms; ratio %.2f (target 1.30)\n",
        kNotifications, notify * 1e3, direct * 1e3, notify / direct);
    const auto [fewestNotify, mostNotify] = std::minmax_element(notifyTimes.begin(), notifyTimes.end());
    const auto [fewestDirect, mostDirect] = std::minmax_element(directTimes.begin(), directTimes.end());
    std::printf("  rounds from %.1f to %.1f ms; callFunctionOfOwner from %.1f to %.1f ms\n",
                *fewestNotify * 1e3, *mostNotify * 1e3, *fewestDirect * 1e3, *mostDirect * 1e3);
    if (delivered != expected) {
        std::printf("  the script received %.0f bytes of JSON, not %.0f\n", delivered, expected);
    }
    std::fflush(stdout);
    ZODudovozi::reset();
    ScriptingCore::destroyInstance();
    std::filesystem::remove_all(folder);
    return 0;
}
