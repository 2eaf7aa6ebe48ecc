// The platform-operations object the program uses: the defaults of
// BaseSDKFuncs with the publisher-level operations going to the closed
// services (publisher login, payment and reports; customer service; speech
// recognition) and the life-cycle events forwarded to the publisher.
// Main thread only (the customer service's handlers report through the
// bridge, which queues to the main thread).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/ios/services/CustomerServiceClient.h"
#include "app/ios/services/PublisherService.h"
#include "app/ios/shell/BaseSDKFuncs.h"

// Works in both directions: the overrides carry commands and events outwards, and doCallbackToGame
// receives what the publisher reports back. The bridge's command table names the BaseSDKFuncs
// methods, so an operation reaches this class only while its signature matches the virtual one in
// the base.
class IOSSDKFuncs : public BaseSDKFuncs, public pelu::PublisherDelegate {
public:
    // The publisher's dictionary in the information property list.
    static constexpr const char* kPublisherInfoKey = "ZRPublisher";
    // Notification 141 this long after the launch.
    static constexpr long long kReadyDelayNanoseconds = 1500000000LL;

    // The operations that read fields check the count themselves, because the list can be shorter
    // than the operation needs.
    Reply myBeginSDK(const Fields& fields) override;
    Reply showLoginPage(const Fields& fields) override;
    Reply pay(const Fields& fields) override;
    Reply sendData(const Fields& fields) override;
    Reply logout(const Fields& fields) override;
    Reply startSpeechVoice(const Fields& fields) override;
    Reply stopSpeechVoice(const Fields& fields) override;
    Reply pressCustomerService(const Fields& fields) override;
    Reply pressSVIP(const Fields& fields) override;
    Reply chkServerlist(const Fields& fields) override;
    Reply chkANTI(const Fields& fields) override;
    Reply showRrevent(const Fields& fields) override;
    Reply getAppValue(const Fields& fields) override;

    bool didFinishLaunchingWithOptions(const Options& options) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) override;
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;
    void didReceiveRemoteNotificationWithCompletion(const Options& userInfo,
                                                    const std::function<void(int)>& completion) override;
    void didReceiveRemoteNotification(const Options& userInfo) override;
    void didReceiveLocalNotification(const Options& userInfo) override;
    bool handleOpenURL(const std::string& url) override;
    bool openURLWithSourceApplication(const std::string& url, const std::string& sourceApplication) override;
    bool openURLWithOptions(const std::string& url, const Options& options) override;
    void applicationWillTerminate() override;
    void applicationDidBecomeActive() override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    int supportedInterfaceOrientationsForWindow() override;

    // Called by the publisher once the launch has registered this object. Only kind and extra are
    // used; the status and description have no effect.
    void doCallbackToGame(int kind, int status, const std::string& description,
                          const pelu::BridgeRecord& extra) override;

    // Creates the customer service client that the other click methods use. Without it they skip
    // their calls to the client instead of failing.
    void clickInitCallback();
    void clickCheckSwitchCallback();
    void clickEnterServerCallback();
    void clickQuesPageCallback();
    void clickSVIPPageCallback();
    void clickLogoutCallback();

    // True from the first step of the launch on, so it does not say that the services have
    // finished starting.
    bool inited() const { return _inited; }
    const std::optional<std::string>& userID() const { return _userID; }
    const std::optional<std::string>& roleID() const { return _roleID; }
    const std::optional<std::string>& userName() const { return _userName; }
    const std::optional<std::string>& billNoForJH() const { return _billNoForJH; }
    const std::optional<std::string>& playerNowDiamond() const { return _playerNowDiamond; }
    const std::optional<std::string>& playerAllChongZhi() const { return _playerAllChongZhi; }
    const std::optional<std::string>& playerAllXiaoFei() const { return _playerAllXiaoFei; }
    // Null until clickInitCallback has run. The object keeps its ownership, so callers should not
    // hold the pointer across another clickInitCallback or beyond this object's life.
    pelu::CustomerServiceClient* serviceDesk() const { return _serviceDesk.get(); }

    // The platform's legacy URL escaping of UTF-8 text.
    static std::string percentEscape(const std::string& text);

private:
    void loginSucceeded(const pelu::BridgeRecord& extra);
    void reportRole(const char* action);
    void loadPublisherConfiguration();

    bool _inited = false;
    // Set from "uid" in the login result, as _userName is from "sdk_uid"; null before a login, or
    // when the result lacks the entry.
    std::optional<std::string> _userID;
    // Comes from setPlayerInfo, not from the login, so it can still be null when the account
    // values are known.
    std::optional<std::string> _roleID;
    // Field 10 of the last payment that was long enough to be accepted.
    std::optional<std::string> _billNoForJH;
    std::optional<std::string> _userName;
    // This and the next two come from fields 5, 13 and 14 of setPlayerInfo; a shorter command
    // leaves the last two at their earlier values.
    std::optional<std::string> _playerNowDiamond;
    std::optional<std::string> _playerAllChongZhi;
    std::optional<std::string> _playerAllXiaoFei;
    // Shared so that a block queued on the main queue can watch the client through a weak pointer
    // without extending its life.
    std::shared_ptr<pelu::CustomerServiceClient> _serviceDesk;

    // Says that the load was tried, not that it found anything; the two ids below can be null
    // while this is true.
    bool _publisherLoaded = false;
    std::optional<std::string> _publisherAppId;
    std::optional<std::string> _publisherChannelId;
    std::optional<std::string> _loginToken;
    std::optional<std::string> _commonGameID;
};
