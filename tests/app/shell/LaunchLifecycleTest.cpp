// The launch in its order and the forwarding of each life-cycle, URL and
// notification event (channel service, platform-operations object, engine),
// read from the one journal; the boot scripts run inside the launch and
// reach the bridge's target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ios/shell/AppController.h"
#include "app/ios/shell/AppDelegate.h"
#include "app/ios/shell/ScriptBoot.h"
#include "lark/audio/SimpleAudioEngine.h"
#include "lark/audio/ios/standin/AudioSession.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {
namespace {

// A global function that fails without raising an error: the script engine
// takes that for an uncatchable stop and ends main.js there.
bool stopWithoutAnError(JSContext*, unsigned, JS::Value*) {
    return false;
}

// Runs as a registration callback, so the function is on the global object before main.js is
// evaluated. It takes no arguments and has no property attributes (the two zeros).
void registerStopWithoutAnError(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "stopWithoutAnError", stopWithoutAnError, 0, 0);
}

// Fixture for a whole launch: SetUp lays out the boot scripts, a headless director and journalling
// listeners, and the tests then drive _controller and compare what the journal and the scripts
// recorded. Nothing is launched in SetUp, so a test can still replace or remove a script first.
class LaunchLifecycleTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Needs ShellTest::SetUp() to have run, and has to come before the search path, the
        // dispatcher and the listeners are set up, since those all belong to the running engine.
        startHeadlessDirector(Size(960, 640));
        // The director's start-up resets the file lookup.
        FileUtils::getInstance()->setSearchPaths({_dir.path()});
        // The game_on_hide and game_on_show listeners added below journal their entries only if
        // the dispatcher delivers events.
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        // jsb_prepare.js is copied from the LARK_BOOT_SCRIPTS directory, so the launch runs the
        // real preparation script; jsb_boot.js and main.js are small scripts written here for the
        // tests to observe.
        std::ifstream prepare(std::string(LARK_BOOT_SCRIPTS) + "/jsb_prepare.js");
        writeFile("script/jsb_prepare.js", std::string(std::istreambuf_iterator<char>(prepare), {}));
        // Creates the array that main.js pushes onto. If main.js ran first, its push would throw
        // on an undefined bootOrder, so the joined text "boot,main" proves both scripts ran and in
        // which order.
        writeFile("script/jsb_boot.js", "var bootOrder = ['boot'];");
        // Calls the bridge at the top level, that is, during the launch itself: command 1's reply
        // is kept in versionAtBoot, and command 5 names collect as the receiver of notifications.
        // Later tests depend on that second call, because without it nothing would reach the
        // received array.
        writeFile("main.js",
                  "bootOrder.push('main'); var received = [];"
                  "function collect(json) { received.push(json); }"
                  "var bridge = new JavaScriptObjCBridge();"
                  "var versionAtBoot = bridge.callStaticMethod('ZODudovozi', 'jsCall:', '1');"
                  "bridge.callStaticMethod('ZODudovozi', 'jsCall:', '5#@$collect');");
        _app.setBootOnly(true);
        // Leaves a journal entry when the engine sends either event, which the background and
        // foreground rows expect between the engine's animation and audio entries. The lambda
        // copies the name pointer; it points at a string literal, so it stays valid after the loop
        // ends.
        for (const char* name : {"game_on_hide", "game_on_show"}) {
            auto* listener = EventListenerCustom::create(name, [name](EventCustom*) {
                pelu::ShellJournal::shared().record(std::string("listener: ") + name);
            });
            Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        }
        // The two steps that make and install the engine view are supplied by the test. They just
        // journal and report success, which lets the launch run without a real view and shows
        // where in the order each step is called: the first after the window, the second after the
        // root view controller.
        _controller = std::make_unique<pelu::AppController>(pelu::AppController::EngineViewSteps{
            [] {
                pelu::ShellJournal::shared().record("test: view made");
                return true;
            },
            [] {
                pelu::ShellJournal::shared().record("test: view installed");
                return true;
            }});
    }

    // The controller is destroyed while the director still exists. The listeners are removed
    // through the director's dispatcher, so that has to happen before shutDownDirector(), which
    // comes last.
    void TearDown() override {
        _controller.reset();
        Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
        LarkSound::SimpleAudioEngine::end();
        ShellTest::TearDown();
        shutDownDirector();
    }

    // True when `expected` appear in the journal in this order.
    static ::testing::AssertionResult inOrder(const std::vector<std::string>& actual,
                                              const std::vector<std::string>& expected) {
        // Looks for a subsequence, not equality: other entries may lie between the expected ones.
        // With the journal a, x, b, expecting a, b succeeds, while expecting b, a fails at a,
        // because the search for it starts after b.
        auto from = actual.begin();
        for (const std::string& entry : expected) {
            from = std::find(from, actual.end(), entry);
            if (from == actual.end()) {
                // The failure message carries the whole journal, one entry to a line, so a wrong
                // order can be read from the test output.
                std::string all;
                for (const std::string& line : actual) {
                    all += "\n  " + line;
                }
                return ::testing::AssertionFailure() << "missing or out of order: " << entry << all;
            }
            // Moving past the match means an entry expected twice has to be in the journal twice.
            ++from;
        }
        return ::testing::AssertionSuccess();
    }

    // Launches, runs the blocks the launch left on the main queue, then empties the journal so
    // that a test sees just the entries of its own events. A failed ASSERT_TRUE here returns from
    // this helper alone; the calling test carries on.
    void launch() {
        ASSERT_TRUE(_controller->didFinishLaunchingWithOptions({}));
        drainMain();
        pelu::ShellJournal::shared().clear();
    }

    // Declared before _controller and so destroyed after it. Tests read from it why main.js did
    // not complete.
    pelu::AppDelegate _app;
    std::unique_ptr<pelu::AppController> _controller;
};

// Checks the order with inOrder(), so further journal entries in between do not fail it. The
// bridge target has to be in place before the two scripts, because main.js already calls it.
TEST_F(LaunchLifecycleTest, LaunchRunsInItsOrderAndScriptsFindTheTarget) {
    ASSERT_TRUE(_controller->didFinishLaunchingWithOptions({}));
    EXPECT_TRUE(
        inOrder(journal(),
                {"launch: window", "test: view made", "launch: view", "launch: ops object",
                 "launch: root controller", "launch: bridge target", "ops: doBeforeInit",
                 "crashReport: start 0a1b2c3d4e", "launch: root view controller", "test: view installed",
                 "launch: engine view", "script: script/jsb_boot.js", "script: main.js",
                 "ops: didFinishLaunchingWithOptions", "publisher: rootViewController", "publisher: call 1",
                 "customerService: create 17 pub-7 ditch-9", "voice: initRecognizer xu-6"}));
    EXPECT_EQ(evalToString("bootOrder.join()"), "boot,main");
    // The reply was stored while main.js ran, so a proper value here shows the target was
    // reachable during the launch and not merely afterwards.
    EXPECT_EQ(evalToString("versionAtBoot"), "312");
    // Compared exactly, with no tolerance for rounding.
    EXPECT_EQ(Director::getInstance()->getAnimationInterval(), 1.0f / 60.0f);
    // Compares addresses: the keyboard object has to refer to this controller's own view, not to
    // an equal one.
    EXPECT_EQ(pelu::ZRKeyBoard2::ZRInstance().zrView(), &_controller->viewController()->view());
}

// Separates a main.js that was found but cut short from one that was not found, as each has its
// own failure text.
TEST_F(LaunchLifecycleTest, AMainJsStoppedWithoutAnErrorIsNotReportedAsMissing) {
    // The native function returns false with no exception pending, which SpiderMonkey treats as
    // uncatchable: the catch block does not run and neither does the last push. The array
    // therefore ends as boot,main without on.
    writeFile("main.js",
              "bootOrder.push('main');\ntry { stopWithoutAnError(); } catch (e) {}\nbootOrder.push('on');");
    // Has to be added before the launch, or main.js would meet an undefined name and raise an
    // ordinary, catchable ReferenceError instead.
    ScriptingCore::getInstance()->addRegistrationCallback(registerStopWithoutAnError);
    // The launch still reports success; the stopped script shows up in getBootFailure() alone.
    ASSERT_TRUE(_controller->didFinishLaunchingWithOptions({}));
    EXPECT_EQ(evalToString("bootOrder.join()"), "boot,main");
    EXPECT_EQ(_app.getBootFailure(),
              "main.js was found but stopped without a script error: a native function it called ended it "
              "uncatchably");
}

TEST_F(LaunchLifecycleTest, AMissingMainJsIsReportedAsNotFound) {
    // Removed after SetUp wrote it, so jsb_boot.js is still there and runs, leaving bootOrder as
    // boot.
    std::filesystem::remove(_dir / "main.js");
    // Drops remembered file lookups, so the launch cannot go by an earlier result for the file
    // just removed.
    FileUtils::getInstance()->purgeCachedEntries();
    ASSERT_TRUE(_controller->didFinishLaunchingWithOptions({}));
    EXPECT_EQ(evalToString("bootOrder.join()"), "boot");
    EXPECT_EQ(_app.getBootFailure(), "main.js was not found");
}

TEST_F(LaunchLifecycleTest, ServicesAreReadyOnceAfterOneAndAHalfSeconds) {
    launch();
    // Command 21 answers with an empty string at once; the real answer comes later as notification
    // 141.
    EXPECT_EQ(evalToString("bridge.callStaticMethod('ZODudovozi', 'jsCall:', '21')"), "");
    // Stops one millisecond short of the delay, at 1499 ms; the next step of 2 ms reaches 1501 ms.
    // The queue is drained after each step, since a notification reaches the script from the main
    // queue.
    advance(std::chrono::milliseconds(1499));
    drainMain();
    EXPECT_EQ(evalToString("received.length"), "0");
    advance(std::chrono::milliseconds(2));
    drainMain();
    // Five more seconds would expose a repeating timer: the list compared below must still hold a
    // single 141.
    advance(std::chrono::seconds(5));
    drainMain();
    EXPECT_EQ(received(), std::vector<std::string>{"{\"code\":\"141\",\"vals\":\"\"}"});
}

// Sends the events one after another to a single launched controller, so engine state carries over
// from row to row and the order of the rows matters.
TEST_F(LaunchLifecycleTest, EachEventGoesToChannelThenOperationsThenEngine) {
    launch();
    // One event: the label shown on failure, the call that sends it, and the complete journal it
    // must produce.
    struct Row {
        const char* name;
        std::function<void(pelu::AppController&)> send;
        std::vector<std::string> journal;
    };
    // Not every row follows the full path in the test's name: on becoming active the engine
    // resumes before the operations object is told, and the settings and plain remote rows have no
    // channel entry. The token row expects a length, 3 bytes for "tok", rather than the token
    // itself.
    const std::vector<Row> rows = {
        {"resign",
         [](pelu::AppController& c) { c.applicationWillResignActive(); },
         {"channel: applicationWillResignActive", "ops: applicationWillResignActive",
          "publisher: applicationWillResignActive", "engine: pause"}},
        {"active",
         [](pelu::AppController& c) { c.applicationDidBecomeActive(); },
         {"channel: applicationDidBecomeActive", "engine: resume", "ops: applicationDidBecomeActive",
          "publisher: applicationDidBecomeActive"}},
        {"background",
         [](pelu::AppController& c) { c.applicationDidEnterBackground(); },
         {"channel: applicationDidEnterBackground", "ops: applicationDidEnterBackground", "rootView: hidden",
          "publisher: applicationDidEnterBackground", "engine: stopAnimation", "listener: game_on_hide",
          "engine: audio paused"}},
        {"foreground",
         [](pelu::AppController& c) { c.applicationWillEnterForeground(); },
         {"channel: applicationWillEnterForeground", "ops: applicationWillEnterForeground",
          "application: badge 0", "rootView: shown", "publisher: applicationWillEnterForeground",
          "engine: startAnimation", "listener: game_on_show", "engine: audio resumed"}},
        {"terminate",
         [](pelu::AppController& c) { c.applicationWillTerminate(); },
         {"channel: applicationWillTerminate", "ops: applicationWillTerminate",
          "publisher: applicationWillTerminate"}},
        {"open URL",
         [](pelu::AppController& c) { EXPECT_TRUE(c.handleOpenURL("pelu://a")); },
         {"channel: openURL pelu://a", "ops: handleOpenURL", "publisher: handleOpenURL pelu://a"}},
        {"open URL from",
         [](pelu::AppController& c) { EXPECT_TRUE(c.openURL("pelu://b", "mail", "")); },
         {"channel: openURL pelu://b from mail", "ops: openURLWithSourceApplication",
          "publisher: openURL:sourceApplication pelu://b"}},
        {"open URL options",
         [](pelu::AppController& c) { EXPECT_TRUE(c.openURLWithOptions("pelu://c", {})); },
         {"channel: openURL pelu://c with options", "ops: openURLWithOptions",
          "publisher: openURL:options pelu://c"}},
        {"orientations",
         [](pelu::AppController& c) { EXPECT_EQ(c.supportedInterfaceOrientationsForWindow(), 30); },
         {"channel: supportedInterfaceOrientationsForWindow",
          "ops: supportedInterfaceOrientationsForWindow"}},
        {"token",
         [](pelu::AppController& c) { c.didRegisterForRemoteNotificationsWithDeviceToken("tok"); },
         {"channel: didRegisterForRemoteNotificationsWithDeviceToken",
          "ops: didRegisterForRemoteNotificationsWithDeviceToken",
          "publisher: didRegisterForRemoteNotificationsWithDeviceToken 3 bytes"}},
        {"token failed",
         [](pelu::AppController& c) { c.didFailToRegisterForRemoteNotificationsWithError("no"); },
         {"channel: didFailToRegisterForRemoteNotificationsWithError",
          "ops: didFailToRegisterForRemoteNotificationsWithError",
          "publisher: didFailToRegisterForRemoteNotificationsWithError"}},
        {"remote with handler",
         [](pelu::AppController& c) {
             // The handler ignores its argument; what matters is that the journal names the
             // variant with a handler.
             c.didReceiveRemoteNotificationWithCompletion({{"k", "v"}}, [](int) {});
         },
         {"channel: didReceiveRemoteNotification", "ops: didReceiveRemoteNotificationWithCompletion",
          "publisher: didReceiveRemoteNotification with handler"}},
        {"settings",
         [](pelu::AppController& c) { c.didRegisterUserNotificationSettings(); },
         {"ops: didRegisterUserNotificationSettings", "application: registerForRemoteNotifications"}},
        {"remote plain",
         [](pelu::AppController& c) { c.didReceiveRemoteNotification({}); },
         {"ops: didReceiveRemoteNotification", "publisher: didReceiveRemoteNotification"}},
        {"activity",
         [](pelu::AppController& c) { EXPECT_TRUE(c.continueUserActivity("handoff")); },
         {"channel: continueUserActivity handoff"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row because the comparison is for equality: an extra, missing or moved
        // entry fails.
        pelu::ShellJournal::shared().clear();
        row.send(*_controller);
        EXPECT_EQ(journal(), row.journal);
    }
    // The operations object's notifications reach the script afterwards:
    // 103, 101 and the termination's 102.
    drainMain();
    // Nothing was drained during the loop, so these three waited in the queue in the order they
    // were raised. Equality also shows that the other events sent the script nothing.
    EXPECT_EQ(received(), (std::vector<std::string>{"{\"code\":\"103\",\"vals\":\"\"}",
                                                    "{\"code\":\"101\",\"vals\":\"\"}",
                                                    "{\"code\":\"102\",\"vals\":\"\"}"}));
}

// Enters the foreground without having left it, then the background twice before a single return.
// Hiding must not be counted: one foreground event has to undo both background events, and the
// last activation has to undo the pause. Just the final state is checked.
TEST_F(LaunchLifecycleTest, EventsOutOfOrderLeaveTheEngineConsistent) {
    launch();
    _controller->applicationWillEnterForeground();
    _controller->applicationDidBecomeActive();
    _controller->applicationDidEnterBackground();
    _controller->applicationDidEnterBackground();
    _controller->applicationWillResignActive();
    _controller->applicationWillEnterForeground();
    _controller->applicationDidBecomeActive();
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_FALSE(_controller->viewController()->view().isHidden());
}

TEST_F(LaunchLifecycleTest, AudioSessionActivationAlwaysSucceedsAndChangesNothing) {
    auto& session = experimental::standin::AudioSession::shared();
    // The opposite of the current state is requested, so a call that did take effect would show:
    // if before is false, true is requested and false must remain.
    const bool before = session.isActive();
    // The session is shared, so earlier entries are dropped before checking that setActive() adds
    // none.
    session.clearJournal();
    EXPECT_TRUE(session.setActive(!before));
    EXPECT_EQ(session.isActive(), before);
    EXPECT_TRUE(session.journal().empty());
}

// Reads the list without running it. Equality pins the order and the number of entries, so adding,
// removing or moving a registration needs the same change here. In each pair, the generated-style
// name comes before its _manual partner.
TEST_F(LaunchLifecycleTest, RegistrationsRunInTheirListedOrder) {
    std::vector<std::string> names;
    for (const pelu::ShellRegistration& registration : pelu::shellRegistrations()) {
        names.push_back(registration.name);
    }
    const std::vector<std::string> expected = {"lark",           "lark_js_core",       "localstorage",
                                               "lark_extension", "extension",          "opengl",
                                               "larkbuilder",    "larkbuilder_manual", "lkui",
                                               "lkui_manual",    "larkstudio",         "larkstudio_manual",
                                               "skel",           "skeleton",           "xmlhttprequest",
                                               "websocket",      "socketio",           "audioengine",
                                               "zarel",          "zarel_manual",       "objc_bridge"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace test
}  // namespace lark
