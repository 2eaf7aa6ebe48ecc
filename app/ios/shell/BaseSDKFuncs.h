// The platform-operations object: one operation per bridge command (each
// takes the command's fields, field 0 the number, and replies text or
// null), the operating system's life-cycle, URL and notification events,
// and the record of the player, role and last order that scripts report.
//
// These are the default bodies: device-level work done here (network
// state, host names, battery, brightness, vibration, clipboard, browser,
// the input overlay, screen margins, voice files), publisher-level
// operations harmless. IOSSDKFuncs replaces the publisher-level ones. An
// operation that needs more fields than it got does nothing and replies "".
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/ios/device/Reachability.h"
#include "app/ios/device/UserNotificationCenter.h"
#include "app/ios/shell/BridgeTypes.h"

class RootViewController;

class BaseSDKFuncs {
public:
    using Fields = pelu::BridgeFields;
    using Reply = pelu::BridgeReply;
    using Options = std::map<std::string, std::string>;

    // The record scripts fill through sendData: (and payments).
    struct PlayerRecord {
        std::optional<std::string> userId, nick, level, gold, serverId, serverName, uniteName, vipLevel,
            shortAccount, createRoleTime, levelUpTime, agentId, payType, game_order_id, game_pay_money,
            game_get_gold, game_channel, game_agent_id, game_is_inside, game_pay_type;
    };

    BaseSDKFuncs() = default;
    virtual ~BaseSDKFuncs() = default;
    BaseSDKFuncs(const BaseSDKFuncs&) = delete;
    BaseSDKFuncs& operator=(const BaseSDKFuncs&) = delete;

    void setUIViewController(RootViewController* controller) { _viewController = controller; }
    RootViewController* viewController() const { return _viewController; }
    const PlayerRecord& record() const { return _record; }
    const std::optional<std::string>& deviceTokenStr() const { return _deviceToken; }
    const Options& launchOption() const { return _launchOption; }
    // The internet-connection monitor, made on first use.
    pelu::Reachability& localReachbility();

    // --- commands ------------------------------------------------------
    virtual Reply chgHostToIP(const Fields& fields);
    virtual Reply doExit(const Fields& fields);
    virtual Reply getNetworkState(const Fields& fields);
    virtual Reply getWifi(const Fields& fields);
    virtual Reply getMonitorBatteryLevel(const Fields& fields);
    virtual Reply getBrightness(const Fields& fields);
    virtual Reply setBrightness(const Fields& fields);
    virtual Reply myBeginSDK(const Fields& fields);
    virtual Reply showLoginPage(const Fields& fields);
    virtual Reply enterSNSCenter(const Fields& fields);
    virtual Reply pay(const Fields& fields);
    virtual Reply sendData(const Fields& fields);
    virtual Reply logout(const Fields& fields);
    virtual Reply hasUserCenter(const Fields& fields);
    virtual Reply hasLoginOut(const Fields& fields);
    virtual Reply getChildChannel(const Fields& fields);
    virtual Reply confirmUserName(const Fields& fields);
    virtual Reply regNotify(const Fields& fields);
    virtual Reply unregNotify(const Fields& fields);
    virtual Reply notifyToken(const Fields& fields);
    virtual Reply setNotify(const Fields& fields);
    virtual Reply cleanNotify(const Fields& fields);
    virtual Reply setTag(const Fields& fields);
    virtual Reply delTag(const Fields& fields);
    virtual Reply notifyAppId(const Fields& fields);
    virtual Reply notifyAppKey(const Fields& fields);
    virtual Reply startVoice(const Fields& fields);
    virtual Reply stopVoice(const Fields& fields);
    virtual Reply playVoice(const Fields& fields);
    virtual Reply delFile(const Fields& fields);
    virtual Reply upload(const Fields& fields);
    virtual Reply download(const Fields& fields);
    virtual Reply startSpeechVoice(const Fields& fields);
    virtual Reply stopSpeechVoice(const Fields& fields);
    virtual Reply setVoiceVolume(const Fields& fields);
    virtual Reply playVoiceStop(const Fields& fields);
    virtual Reply pressCustomerService(const Fields& fields);
    virtual Reply pressSVIP(const Fields& fields);
    virtual Reply closeKeyBoard(const Fields& fields);
    virtual Reply chkServerlist(const Fields& fields);
    virtual Reply chkANTI(const Fields& fields);
    virtual Reply showRrevent(const Fields& fields);
    virtual Reply vibrate(const Fields& fields);
    virtual Reply isSupport(const Fields& fields);
    virtual Reply showKeyBoard(const Fields& fields);
    virtual Reply getScreenInfo(const Fields& fields);
    virtual Reply getAppValue(const Fields& fields);
    virtual Reply setClipBoard(const Fields& fields);
    virtual Reply getClipBoard(const Fields& fields);
    virtual Reply showBrowser(const Fields& fields);

    // --- operations without a command ------------------------------------
    // Publisher-level operations no script reaches: each does nothing and
    // replies "".
    virtual Reply showTip(const Fields&) { return std::string(); }
    virtual Reply pressBack(const Fields&) { return std::string(); }
    virtual Reply doDestroy(const Fields&) { return std::string(); }
    virtual Reply shareFacebook(const Fields&) { return std::string(); }
    virtual Reply inviteFacebook(const Fields&) { return std::string(); }
    virtual Reply inviteLine(const Fields&) { return std::string(); }
    virtual Reply oneKeyReg(const Fields&) { return std::string(); }
    virtual Reply normalReg(const Fields&) { return std::string(); }
    // Opens the store's review page of the application (its id left
    // empty); replies "".
    virtual Reply updateApp(const Fields& fields);
    std::optional<std::string> getSDKID() const;
    std::optional<std::string> getSDKSuffix() const;
    std::optional<std::string> getPushParams(const Fields& fields) const;
    // The numeric address of a host: the last of the preferred family
    // (IPv6 when any), "" when neither was seen, null when it fails.
    static std::optional<std::string> getIPWithHostName(const std::string& host);
    void doBeforeInit();
    void pushInit();
    // The screen-information notification 221.
    static void reportScreenInfo(long orientation, double top, double left, double bottom, double right,
                                 double width, double height);

    // --- life cycle --------------------------------------------------------
    virtual bool didFinishLaunchingWithOptions(const Options& options);
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    virtual void didRegisterUserNotificationSettings();
    virtual void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
    virtual void didReceiveRemoteNotificationWithCompletion(
        const Options& userInfo, const std::function<void(int fetchResult)>& completion);
    virtual void didReceiveRemoteNotification(const Options& userInfo);
    virtual void didReceiveLocalNotification(const Options& userInfo);
    virtual bool handleOpenURL(const std::string& url);
    virtual bool openURLWithSourceApplication(const std::string& url, const std::string& sourceApplication);
    virtual bool openURLWithOptions(const std::string& url, const Options& options);
    virtual void applicationWillTerminate();
    virtual void applicationDidBecomeActive();
    virtual void applicationWillResignActive();
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();
    virtual int supportedInterfaceOrientationsForWindow();

    // --- notification-centre delegate (through ZRPush) -----------------------
    void zrLocalUserNotificationCenterDidReceiveResponse(pelu::UserNotificationCenter& center,
                                                         const pelu::UserNotificationCenter::Request& request,
                                                         const std::function<void()>& completion);
    void zrLocalUserNotificationCenterWillPresent(pelu::UserNotificationCenter& center,
                                                  const pelu::UserNotificationCenter::Request& request,
                                                  const std::function<void(int)>& completion);

protected:
    PlayerRecord _record;

private:
    RootViewController* _viewController = nullptr;
    std::optional<std::string> _deviceToken;
    Options _launchOption;
    std::unique_ptr<pelu::Reachability> _localReachbility;
};
