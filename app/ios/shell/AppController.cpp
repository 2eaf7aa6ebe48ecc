/*
 * Runs the launch sequence and then passes system events on to the channel service, the operations
 * object and the engine. Launch creates the operations object and the root controller and
 * registers both with the bridge; later events look the target up again through bridgeTarget()
 * instead of using _target directly. An "ops:" line is written just before the target is called
 * and only when there is one, so the journal shows the true order of the hand-overs. The screen
 * size has to be set before launch, which is where it is read.
 */
#include "app/ios/shell/AppController.h"

#include <utility>

#include "app/ios/device/DeviceScreen.h"
#include "app/ios/services/ChannelService.h"
#include "app/ios/services/CrashReportService.h"
#include "app/ios/shell/BaseSDKFuncs.h"
#include "app/ios/shell/IOSSDKFuncs.h"
#include "app/ios/shell/RootViewController.h"
#include "app/ios/shell/SafeMarginMonitor.h"
#include "app/ios/shell/ShellJournal.h"
#include "app/ios/shell/ZODudovozi.h"
#include "app/ios/shell/ZODudovoziID.h"
#include "lark/audio/ios/standin/AudioSession.h"
#include "lark/base/Log.h"
#include "lark/scene/Director.h"
#include "lark/shell/ios/Application.h"

namespace pelu {

namespace {

void journalLaunch(const char* step) {
    ShellJournal::shared().record(std::string("launch: ") + step);
}

void journalOps(const std::string& event) {
    ShellJournal::shared().record("ops: " + event);
}

void journalEngine(const char* step) {
    ShellJournal::shared().record(std::string("engine: ") + step);
}

}  // namespace

std::unique_ptr<BaseSDKFuncs> BasePlatformID::getSDKfuncs() {
    // The one place that picks the concrete operations class; the rest of the controller works
    // through BaseSDKFuncs.
    return std::make_unique<IOSSDKFuncs>();
}

AppController::AppController(EngineViewSteps steps) : _steps(std::move(steps)) {
    // Every activation request in the process succeeds and changes nothing:
    // the closed services it links never switch the game's audio off.
    lark::experimental::standin::AudioSession::shared().ignoreActivation();
}

AppController::~AppController() {
    // The bridge keeps the first target for good; one that dies goes first.
    if (_target != nullptr && ZODudovozi::target(nullptr) == _target.get()) {
        ZODudovozi::reset();
    }
}

void AppController::setScreenSize(double width, double height) {
    // Only stored here: the screen bounds and the root controller take these values during launch,
    // so a later call does not resize them.
    _width = width;
    _height = height;
}

BaseSDKFuncs* AppController::bridgeTarget() const {
    // Offers this controller's object and returns the one the bridge holds. If another controller
    // registered first, events go to that controller's target; before launch _target is null and
    // this is a plain query.
    return ZODudovozi::target(_target.get());
}

bool AppController::didFinishLaunchingWithOptions(const Options& options) {
    // 1. The window over the main screen's bounds.
    DeviceScreen::setBoundsSize(_width, _height);
    journalLaunch("window");
    // 2. The GL view (RGBA8, 24-bit depth with 8-bit stencil, no retained
    // backing, no multisampling), multiple touches on.
    if (_steps.create && !_steps.create()) {
        lark::log("pelu: the GL view could not be created");
        return false;
    }
    journalLaunch("view");
    // 3. The platform-operations object.
    _target = BasePlatformID::getSDKfuncs();
    journalLaunch("ops object");
    // 4. The root view controller over the view.
    _viewController = std::make_unique<RootViewController>(_width, _height);
    journalLaunch("root controller");
    // 5. The bridge keeps the first target it is given.
    ZODudovozi::setUIViewController(_viewController.get(), _target.get());
    journalLaunch("bridge target");
    // 6. The overlay and the safe-margin monitor.
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("doBeforeInit");
        target->doBeforeInit();
    }
    // 7. Crash reports, with the id of the build's configuration.
    CrashReportService::start(ZODudovoziID::parameter("crashReportId").value_or(""));
    // 8, 9. The controller becomes the window's root (a subview below 6.0);
    // the window shows, the status bar hides.
    journalLaunch(systemVersionNumber() < 6.0 ? "root view as subview" : "root view controller");
    // 10. The view for the engine.
    if (_steps.install && !_steps.install()) {
        lark::log("pelu: the GL view could not be given to the engine");
        return false;
    }
    journalLaunch("engine view");
    // 11. The engine launches: the scripts start here.
    if (lark::Application* application = lark::Application::getInstance()) {
        // Runs before the publisher's start-up, so the scripts have been started by the time the
        // base target raises callback 104 in step 12.
        application->run();
    }
    // 12. The publisher's start-up.
    BaseSDKFuncs* target = bridgeTarget();
    if (target != nullptr) {
        journalOps("didFinishLaunchingWithOptions");
    }
    // The launch result is the target's own answer; without a target the launch reports false even
    // though the engine was started.
    return target != nullptr && target->didFinishLaunchingWithOptions(options);
}

void AppController::applicationWillResignActive() {
    ChannelService::notify("applicationWillResignActive");
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("applicationWillResignActive");
        target->applicationWillResignActive();
    }
    // Pausing comes last, so the target handles the event while the director is still running;
    // applicationDidBecomeActive() mirrors this by resuming first.
    lark::Director::getInstance()->pause();
    journalEngine("pause");
}

void AppController::applicationDidBecomeActive() {
    ChannelService::notify("applicationDidBecomeActive");
    // The engine runs again before the operations object hears of it.
    lark::Director::getInstance()->resume();
    journalEngine("resume");
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("applicationDidBecomeActive");
        target->applicationDidBecomeActive();
    }
}

void AppController::applicationDidEnterBackground() {
    ChannelService::notify("applicationDidEnterBackground");
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("applicationDidEnterBackground");
        target->applicationDidEnterBackground();
    }
    // The target goes first: the base one hides the root view, then the engine's application
    // object stops the frames and pauses the audio. Without an application object only that last
    // part is skipped.
    if (lark::Application* application = lark::Application::getInstance()) {
        application->applicationDidEnterBackground();
    }
}

void AppController::applicationWillEnterForeground() {
    ChannelService::notify("applicationWillEnterForeground");
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("applicationWillEnterForeground");
        target->applicationWillEnterForeground();
    }
    if (lark::Application* application = lark::Application::getInstance()) {
        application->applicationWillEnterForeground();
    }
}

// The engine gets no call of its own here; the base target raises callback 102.
void AppController::applicationWillTerminate() {
    ChannelService::notify("applicationWillTerminate");
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("applicationWillTerminate");
        target->applicationWillTerminate();
    }
}

bool AppController::handleOpenURL(const std::string& url) {
    ChannelService::notify("openURL " + url);
    BaseSDKFuncs* target = bridgeTarget();
    if (target != nullptr) {
        journalOps("handleOpenURL");
    }
    // Without a target the URL is reported as not handled. The two openURL variants below follow
    // the same rule.
    return target != nullptr && target->handleOpenURL(url);
}

// The third argument, the annotation, is accepted to fit the system's call but goes neither to the
// channel service nor to the target.
bool AppController::openURL(const std::string& url, const std::string& sourceApplication,
                            const std::string&) {
    ChannelService::notify("openURL " + url + " from " + sourceApplication);
    BaseSDKFuncs* target = bridgeTarget();
    if (target != nullptr) {
        journalOps("openURLWithSourceApplication");
    }
    return target != nullptr && target->openURLWithSourceApplication(url, sourceApplication);
}

bool AppController::openURLWithOptions(const std::string& url, const Options& options) {
    ChannelService::notify("openURL " + url + " with options");
    BaseSDKFuncs* target = bridgeTarget();
    if (target != nullptr) {
        journalOps("openURLWithOptions");
    }
    return target != nullptr && target->openURLWithOptions(url, options);
}

int AppController::supportedInterfaceOrientationsForWindow() {
    ChannelService::notify("supportedInterfaceOrientationsForWindow");
    BaseSDKFuncs* target = bridgeTarget();
    if (target != nullptr) {
        journalOps("supportedInterfaceOrientationsForWindow");
    }
    // The fallback is the same mask that the base target returns, so the answer does not change
    // between having no target and having the base one.
    return target != nullptr ? target->supportedInterfaceOrientationsForWindow() : 24;
}

void AppController::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) {
    ChannelService::notify("didRegisterForRemoteNotificationsWithDeviceToken");
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("didRegisterForRemoteNotificationsWithDeviceToken");
        target->didRegisterForRemoteNotificationsWithDeviceToken(token);
    }
}

void AppController::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    ChannelService::notify("didFailToRegisterForRemoteNotificationsWithError");
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("didFailToRegisterForRemoteNotificationsWithError");
        target->didFailToRegisterForRemoteNotificationsWithError(error);
    }
}

// Unlike most events this one is not announced to the channel service; the same holds for
// didReceiveRemoteNotification() below.
void AppController::didRegisterUserNotificationSettings() {
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("didRegisterUserNotificationSettings");
        target->didRegisterUserNotificationSettings();
    }
}

void AppController::didReceiveRemoteNotification(const Options& userInfo) {
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("didReceiveRemoteNotification");
        target->didReceiveRemoteNotification(userInfo);
    }
}

void AppController::didReceiveRemoteNotificationWithCompletion(const Options& userInfo,
                                                               const std::function<void(int)>& completion) {
    // The channel service hears the plain event, without the handler.
    ChannelService::notify("didReceiveRemoteNotification");
    if (BaseSDKFuncs* target = bridgeTarget()) {
        journalOps("didReceiveRemoteNotificationWithCompletion");
        // The completion handler is handed to the target, which is then responsible for calling
        // it.
        target->didReceiveRemoteNotificationWithCompletion(userInfo, completion);
    }
}

// Ends at the channel service: the target is not told, and the activity is reported as handled in
// every case.
bool AppController::continueUserActivity(const std::string& activity) {
    ChannelService::notify("continueUserActivity " + activity);
    return true;
}

}  // namespace pelu
