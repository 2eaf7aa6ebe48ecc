// The application delegate: builds everything at launch, in a fixed order
// (window, GL view, platform-operations object, root view controller,
// bridge target, overlay and safe margins, crash reports, engine view,
// scripts, publisher start-up), then forwards every life-cycle, URL and
// notification event of the system first to the channel service, then to
// the platform-operations object, then to the engine. Each step and each
// hand-over is journaled. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class BaseSDKFuncs;
class RootViewController;

namespace pelu {

// Creates the platform-operations object of this program (an IOSSDKFuncs).
class BasePlatformID {
public:
    static std::unique_ptr<BaseSDKFuncs> getSDKfuncs();
};

class AppController {
public:
    using Options = std::map<std::string, std::string>;

    // How the GL view comes to be: made at launch step 2, placed, wrapped
    // and given to the director at step 10. Either may be empty (tests that
    // bring their own director).
    struct EngineViewSteps {
        std::function<bool()> create;
        std::function<bool()> install;
    };

    explicit AppController(EngineViewSteps steps = {});
    ~AppController();

    // Window and screen size in points.
    void setScreenSize(double width, double height);

    bool didFinishLaunchingWithOptions(const Options& options);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    bool handleOpenURL(const std::string& url);
    bool openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation);
    bool openURLWithOptions(const std::string& url, const Options& options);
    int supportedInterfaceOrientationsForWindow();
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
    void didRegisterUserNotificationSettings();
    void didReceiveRemoteNotification(const Options& userInfo);
    void didReceiveRemoteNotificationWithCompletion(const Options& userInfo,
                                                    const std::function<void(int fetchResult)>& completion);
    bool continueUserActivity(const std::string& activity);
    void applicationDidReceiveMemoryWarning() {}

    RootViewController* viewController() const { return _viewController.get(); }
    BaseSDKFuncs* target() const { return _target.get(); }

private:
    BaseSDKFuncs* bridgeTarget() const;

    EngineViewSteps _steps;
    double _width = 960;
    double _height = 640;
    std::unique_ptr<RootViewController> _viewController;
    std::unique_ptr<BaseSDKFuncs> _target;
};

}  // namespace pelu
