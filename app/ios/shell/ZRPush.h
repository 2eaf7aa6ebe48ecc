// Local and push notifications: a thin wrapper that picks the older or the
// newer local-notification interface by the system version (DeviceProfile)
// and passes remote-push calls to the push-notification service. It is the
// notification centre's delegate and hands the centre's calls to its own
// delegate, the platform-operations object. Main thread, except the push
// service's handlers, which may run anywhere.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/ios/device/UserNotificationCenter.h"

class BaseSDKFuncs;

namespace pelu {

class ZRPush : public UserNotificationCenter::Delegate {
public:
    using Handler = std::function<void()>;
    // Every request of the newer interface carries this identifier, so a
    // new one replaces the one pending.
    static constexpr const char* kRequestIdentifier = "default";
    // Badge, sound and alert.
    static constexpr int kAlertOptions = 7;

    static ZRPush& shareInstance();

    void setDelegate(BaseSDKFuncs* delegate) { _delegate = delegate; }
    BaseSDKFuncs* delegate() const { return _delegate; }

    static void zrRegisterLocalNotify();
    static void zrSendLocalNotifyWithTitle(const std::string& title, const std::string& body,
                                           std::time_t date, int badge);
    static void zrCleanAllLocalNotify();
    static void zrRegisterRemoteNotifyWithAppID(int appId, const std::string& appKey);
    static std::string zrRemoteRegisterDevice(const std::optional<std::string>& token,
                                              const std::optional<std::string>& account, Handler success,
                                              Handler failure);
    static void zrRemoteUnRegisterDevice(Handler success, Handler failure);
    static void zrRemoteSetTag(const std::string& tag, Handler success, Handler failure);
    static void zrRemoteDelTag(const std::string& tag, Handler success, Handler failure);
    static void zrRemoteSetAccount(const std::string& account, Handler success, Handler failure);
    static void zrRemoteDelAccount(Handler success, Handler failure);
    static void zrRemoteHandleLaunching(const std::map<std::string, std::string>& options, Handler success,
                                        Handler failure);
    static void zrRemoteHandleReceiveNotification(const std::map<std::string, std::string>& userInfo,
                                                  Handler success, Handler failure);

    // The centre the newer scheduling path recorded (null when none is
    // alive).
    std::shared_ptr<UserNotificationCenter> getNotifyCenter() const { return _center10.lock(); }

    // Notification-centre delegate.
    void willPresent(UserNotificationCenter& center, const UserNotificationCenter::Request& request,
                     std::function<void(int options)> completion) override;
    void didReceiveResponse(UserNotificationCenter& center, const UserNotificationCenter::Request& request,
                            std::function<void()> completion) override;

    void reset();

private:
    ZRPush() = default;

    BaseSDKFuncs* _delegate = nullptr;
    std::weak_ptr<UserNotificationCenter> _center10;
};

}  // namespace pelu
