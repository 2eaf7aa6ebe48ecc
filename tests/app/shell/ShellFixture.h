// The application shell with its stand-ins back at their start for each
// test: an empty journal, a main queue on a clock the test steps, no bridge
// target or callback name, fresh services, device facts and overlay, and
// a resource folder with the configuration property lists. Optionally a
// started script host whose JavaScriptObjCBridge reaches ZODudovozi, and a
// global function that collects the notifications it receives.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/ios/device/BatteryMonitor.h"
#include "app/ios/device/DeviceIdentifierService.h"
#include "app/ios/device/DeviceIdentifiers.h"
#include "app/ios/device/DeviceScreen.h"
#include "app/ios/device/HostResolver.h"
#include "app/ios/device/NetworkReachability.h"
#include "app/ios/device/Pasteboard.h"
#include "app/ios/device/SystemApplication.h"
#include "app/ios/device/UserNotificationCenter.h"
#include "app/ios/overlay/SystemKeyboard.h"
#include "app/ios/overlay/ZRKeyBoard2.h"
#include "app/ios/services/CrashReportService.h"
#include "app/ios/services/PublisherService.h"
#include "app/ios/services/PushService.h"
#include "app/ios/services/VoiceService.h"
#include "app/ios/shell/MainDispatchQueue.h"
#include "app/ios/shell/SafeMarginMonitor.h"
#include "app/ios/shell/ShellJournal.h"
#include "app/ios/shell/ZODudovozi.h"
#include "app/ios/shell/ZODudovoziID.h"
#include "app/ios/shell/ZRPush.h"
#include "lark/platform/standin/ApplicationState.h"
#include "lark/platform/standin/DeviceFeedback.h"
#include "lark/platform/standin/DeviceProfile.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {

// Info.plist and ZRParameter.plist of the tests' bundle.
constexpr const char* kShellInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>CFBundleVersion</key><string>312</string>"
    "<key>CFBundleShortVersionString</key><string>3.1.2</string>"
    "<key>CFBundleDisplayName</key><string>Pelu</string>"
    "<key>CFBundleIdentifier</key><string>com.example.pelu</string>"
    "<key>ZRPublisher</key><dict><key>AppId</key><string>pub-7</string>"
    "<key>ditchId</key><string>ditch-9</string></dict>"
    "</dict></plist>\n";
// The values differ from key to key, so a test can tell which one reached a text. pushId and
// pushid are two keys that differ only in case, the first an integer and the second a string.
constexpr const char* kShellParameterPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>sdkId</key><string>sdk-1</string><key>suffix</key><string>sfx</string>"
    "<key>appId</key><string>game-2</string><key>gcid</key><string>gc-3</string>"
    "<key>channelId</key><string>chan-4</string><key>zrId</key><string>zr-5</string>"
    "<key>xuAppId</key><string>xu-6</string><key>pushId</key><integer>2100</integer>"
    "<key>pushKey</key><string>KEY-8</string><key>pushid</key><string>pid-9</string>"
    "<key>csGameKey</key><string>ABCDEFGH12345678</string><key>crashReportId</key><string>0a1b2c3d4e</string>"
    "</dict></plist>\n";

// The shell's services are shared by the whole process, so what one test leaves behind would reach
// the next. Derived fixtures call this SetUp first, then hand over their controller and target,
// and start the host if they need scripts.
class ShellTest : public ScriptHostTest {
protected:
    // The base comes first because writeFile needs its folder. The reset drops property lists read
    // earlier, so the ones written after it are read afresh.
    void SetUp() override {
        ScriptHostTest::SetUp();
        resetShell();
        writeFile("Info.plist", kShellInfoPlist);
        writeFile("ZRParameter.plist", kShellParameterPlist);
        // The queue reads _now through this fixture, so its time stands still until advance moves
        // it.
        pelu::MainDispatchQueue::main().setClock([this] { return _now; });
    }

    // The shell is reset while the base fixture is still up. The clock must go too, because it
    // captured this and would outlive the fixture.
    void TearDown() override {
        resetShell();
        pelu::MainDispatchQueue::main().setClock(nullptr);
        ScriptHostTest::TearDown();
    }

    // Runs before and after each test, so it has to work on a shell that is already reset. An
    // empty text, an empty object or nullptr takes back what a test put in.
    void resetShell() {
        // Queued work is discarded, not run, and this comes first so that nothing left over can
        // act on the parts reset below.
        pelu::MainDispatchQueue::main().discardAll();
        pelu::ShellJournal::shared().clear();
        ZODudovozi::reset();
        ZODudovozi::setExitFunction(nullptr);
        pelu::PublisherService::shared().reset();
        pelu::PushService::shared().reset();
        pelu::CrashReportService::reset();
        pelu::VoiceService::install(nullptr);
        pelu::ZRPush::shareInstance().reset();
        // The overlay is a single instance that outlives the test, so it is detached here instead
        // of being made anew.
        pelu::ZRKeyBoard2::ZRInstance().detach();
        pelu::SystemKeyboard::reset();
        pelu::SafeMarginMonitor::shareInstance().end();
        pelu::UserNotificationCenter::replaceCurrent();
        pelu::SystemApplication::reset();
        pelu::DeviceScreen::reset();
        pelu::Pasteboard::setBackend({});
        pelu::HostResolver::setResolver(nullptr);
        pelu::NetworkReachability::setRoots("", "");
        pelu::BatteryMonitor::setPowerSupplyFolder("");
        pelu::BatteryMonitor::setMonitoringEnabled(false);
        ZODudovoziID::setMachineName("");
        ZODudovoziID::setLinkInterfaceName("");
        ZODudovoziID::setAdvertisingIdentifier("");
        ZODudovoziID::setPhysicalMemoryReader(nullptr);
        pelu::DeviceIdentifiers::setMachineIdFile("");
        pelu::DeviceIdentifierService::setSharedValue("");
        ZODudovoziID::purgeCachedPlists();
        DeviceProfile::getInstance()->reset();
        DeviceFeedback::getInstance()->reset();
        standin::ApplicationState::setActive(true);
    }

    // A host whose scripts reach ZODudovozi, with `received` collecting the
    // notifications given to `collect`.
    void startBridgeHost() {
        // The registration and jsb_prepare.js must be in place before startHost. A failed ASSERT
        // leaves just this helper: the failure is recorded, but the calling SetUp goes on.
        ZODudovozi::registerWithScriptBridge();
        writeFile("script/jsb_prepare.js", "var lk = lk || {};");
        ScriptingCore* host = startHost({register_javascript_objc_bridge});
        ASSERT_TRUE(host->isLive());
        // collect stores the JSON text unparsed, so tests can compare it character by character or
        // parse it in a script. The script's jsCall takes the way through the bridge, while C++
        // tests may call ZODudovozi::jsCall directly.
        ASSERT_TRUE(
            eval("var received = []; function collect(json) { received.push(json); }"
                 "var bridge = new JavaScriptObjCBridge();"
                 "function jsCall(text) { return bridge.callStaticMethod('ZODudovozi', 'jsCall:', text); }"));
    }

    // Runs what is due on the main queue.
    std::size_t drainMain() { return pelu::MainDispatchQueue::main().drain(); }
    // Moves the time but runs nothing: work that has become due waits for the next drainMain.
    void advance(std::chrono::nanoseconds step) { _now += step; }

    // The notifications `collect` received, one JSON text per entry.
    std::vector<std::string> received() {
        // Needs startBridgeHost, which defines the array. Entries are fetched one at a time
        // because evalToString gives one text per call, and the array is not emptied, so a later
        // call returns the earlier ones again.
        std::vector<std::string> texts;
        const int count = std::stoi(evalToString("received.length"));
        for (int i = 0; i < count; ++i) {
            texts.push_back(evalToString("received[" + std::to_string(i) + "]"));
        }
        return texts;
    }

    std::vector<std::string> journal() const { return pelu::ShellJournal::shared().entries(); }

    // Starts at 1000 nanoseconds in each test; advancing by one microsecond makes it 2000.
    std::chrono::nanoseconds _now{1000};
};

}  // namespace test
}  // namespace lark
