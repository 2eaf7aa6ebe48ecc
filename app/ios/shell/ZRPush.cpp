/*
 * Splits notification work between two back ends. Local notifications go to UserNotificationCenter
 * from system version 10 and to SystemApplication below that, with the version read again on each
 * call; remote ones go to PushService::shared(). The one ZRPush instance makes itself the centre's
 * delegate while registering, and passes what the centre then reports to _delegate, or answers it
 * itself when there is none. The other shared state is _center10, which scheduling records and
 * clearing looks up.
 */
#include "app/ios/shell/ZRPush.h"

#include <utility>

#include "app/ios/device/SystemApplication.h"
#include "app/ios/services/PushService.h"
#include "app/ios/shell/BaseSDKFuncs.h"
#include "app/ios/shell/SafeMarginMonitor.h"
#include "lark/base/Log.h"
#include "lark/platform/standin/ApplicationState.h"

namespace pelu {

// Built on the first call and kept until the process exits, so the address handed to the centre as
// its delegate stays valid.
ZRPush& ZRPush::shareInstance() {
    static ZRPush push;
    return push;
}

void ZRPush::zrRegisterLocalNotify() {
    const double version = systemVersionNumber();
    if (version >= 10) {
        std::shared_ptr<UserNotificationCenter> center = UserNotificationCenter::current();
        center->setDelegate(&shareInstance());
        center->requestAuthorization(kAlertOptions, [](bool granted) {
            if (granted) {
                lark::log("iOS10本地授权成功");
            }
        });
        center->getNotificationSettings();
    } else if (version >= 8) {
        SystemApplication::registerUserNotificationSettings(kAlertOptions, "");
    }
}

// Schedules one notification for the given time; below version 8 the call has no effect.
void ZRPush::zrSendLocalNotifyWithTitle(const std::string& title, const std::string& body, std::time_t date,
                                        int badge) {
    const double version = systemVersionNumber();
    if (version >= 10) {
        std::tm local{};
        localtime_r(&date, &local);
        UserNotificationCenter::Request request;
        // Each request sent from here carries this same identifier, so two of them cannot be told
        // apart by it.
        request.identifier = kRequestIdentifier;
        request.title = title;
        request.body = body;
        request.badge = badge;
        // tm counts years from 1900 and months from 0: 5 March 2024, 09:07:45 local time has
        // tm_year 124 and tm_mon 2, and becomes {2024, 3, 5, 9, 7}. The seconds are dropped.
        request.trigger = UserNotificationCenter::DateComponents{local.tm_year + 1900, local.tm_mon + 1,
                                                                 local.tm_mday, local.tm_hour, local.tm_min};
        request.repeats = true;
        std::shared_ptr<UserNotificationCenter> center = UserNotificationCenter::current();
        center->addRequest(request);
        // Recorded so that zrCleanAllLocalNotify clears the same centre the request went to.
        shareInstance()._center10 = center;
    } else if (version >= 8) {
        SystemApplication::LocalNotification notification;
        notification.alertAction = title;
        notification.alertBody = body;
        // The whole time in seconds, not cut to the minute as in the branch above.
        notification.fireDate = static_cast<long long>(date);
        notification.repeatInterval = 16;
        notification.badge = badge;
        SystemApplication::scheduleLocalNotification(notification);
    }
}

// The lower branch starts at 7, not 8 as in the scheduling method, so version 7 can still cancel.
void ZRPush::zrCleanAllLocalNotify() {
    const double version = systemVersionNumber();
    if (version >= 10) {
        // Nothing scheduled since start leaves no recorded centre: the
        // current one still holds what earlier runs scheduled.
        std::shared_ptr<UserNotificationCenter> center = shareInstance().getNotifyCenter();
        if (!center) {
            center = UserNotificationCenter::current();
        }
        // Waiting requests and notifications already shown are removed by separate calls; both are
        // needed to leave none.
        center->removeAllPendingRequests();
        center->removeAllDeliveredNotifications();
    } else if (version >= 7) {
        SystemApplication::cancelAllLocalNotifications();
    }
}

void ZRPush::zrRegisterRemoteNotifyWithAppID(int appId, const std::string& appKey) {
    PushService& service = PushService::shared();
    service.start(appId, appKey);
    service.queryPushOn([](bool on) { lark::log("###ZRPush Push Is %s", on ? "ON" : "OFF"); });
    // A device the service does not report as unregistered stops here, so the centre's delegate is
    // not set on this path; only zrRegisterLocalNotify sets it then.
    if (!service.isUnregistered()) {
        return;
    }
    const double version = systemVersionNumber();
    if (version >= 10) {
        std::shared_ptr<UserNotificationCenter> center = UserNotificationCenter::current();
        center->setDelegate(&shareInstance());
        // The answer is ignored: remote registration is requested next whether or not the user
        // allows alerts.
        center->requestAuthorization(kAlertOptions, [](bool) {});
        SystemApplication::registerForRemoteNotifications();
    } else if (version >= 8) {
        SystemApplication::registerUserNotificationSettings(kAlertOptions, "INVITE_CATEGORY");
        SystemApplication::registerForRemoteNotifications();
    }
}

std::string ZRPush::zrRemoteRegisterDevice(const std::optional<std::string>& token,
                                           const std::optional<std::string>& account, Handler success,
                                           Handler failure) {
    return PushService::shared().registerDevice(token, account, std::move(success), std::move(failure));
}

void ZRPush::zrRemoteUnRegisterDevice(Handler success, Handler failure) {
    PushService::shared().unregisterDevice(std::move(success), std::move(failure));
}

void ZRPush::zrRemoteSetTag(const std::string& tag, Handler success, Handler failure) {
    PushService::shared().setTag(tag, std::move(success), std::move(failure));
}

void ZRPush::zrRemoteDelTag(const std::string& tag, Handler success, Handler failure) {
    PushService::shared().delTag(tag, std::move(success), std::move(failure));
}

// While the service reports the device unregistered, this only logs and returns, and neither
// handler is called. Callers must not wait for one.
void ZRPush::zrRemoteSetAccount(const std::string& account, Handler success, Handler failure) {
    if (PushService::shared().isUnregistered()) {
        lark::log("###ZRPush set account error , device unRegister");
        return;
    }
    PushService::shared().setAccount(account, std::move(success), std::move(failure));
}

// Has the same precondition as zrRemoteSetAccount: on an unregistered device neither handler runs.
void ZRPush::zrRemoteDelAccount(Handler success, Handler failure) {
    if (PushService::shared().isUnregistered()) {
        lark::log("###ZRPush del account error , device unRegister");
        return;
    }
    PushService::shared().delAccount(std::move(success), std::move(failure));
}

void ZRPush::zrRemoteHandleLaunching(const std::map<std::string, std::string>& options, Handler success,
                                     Handler failure) {
    PushService::shared().handleLaunching(options, std::move(success), std::move(failure));
}

void ZRPush::zrRemoteHandleReceiveNotification(const std::map<std::string, std::string>& userInfo,
                                               Handler success, Handler failure) {
    // One notification read: the badge goes down by one, never below 0.
    const int badge = SystemApplication::badgeNumber();
    SystemApplication::setBadgeNumber(badge > 0 ? badge - 1 : 0);
    // The badge has already been lowered by now and is not put back, whichever handler the service
    // calls.
    PushService::shared().handleReceiveNotification(userInfo, std::move(success), std::move(failure));
}

void ZRPush::willPresent(UserNotificationCenter& center, const UserNotificationCenter::Request& request,
                         std::function<void(int options)> completion) {
    if (lark::standin::ApplicationState::isActive()) {
        lark::log("程序处于激活状态，不允许推送");
        // Not shown while active; the centre still waits for its answer.
        if (completion) {
            completion(0);
        }
        return;
    }
    if (_delegate != nullptr) {
        // The completion goes along unanswered, so the delegate has to call it; it may be empty,
        // as it is not checked on this path.
        _delegate->zrLocalUserNotificationCenterWillPresent(center, request, completion);
    } else if (completion) {
        completion(0);
    }
}

// Unlike willPresent, this does not look at whether the application is active: a response is
// forwarded in either state, or completed here when no delegate is set.
void ZRPush::didReceiveResponse(UserNotificationCenter& center,
                                const UserNotificationCenter::Request& request,
                                std::function<void()> completion) {
    if (_delegate != nullptr) {
        _delegate->zrLocalUserNotificationCenterDidReceiveResponse(center, request, completion);
    } else if (completion) {
        completion();
    }
}

// Clears only this object's own state; the centre keeps ZRPush as its delegate. Until a new
// _delegate is set, willPresent answers 0, and clearing falls back to the current centre.
void ZRPush::reset() {
    _delegate = nullptr;
    _center10.reset();
}

}  // namespace pelu
