/*
 * Keeps the badge number and the scheduled notifications in process-wide variables and journals
 * the requests made of it, while plain reads and reset leave no entry. Nothing here acts on a fire
 * date: a scheduled notification stays in the list until it is cancelled or reset. Only openURL
 * hands its request on, to AppServices.
 */
#include "app/ios/device/SystemApplication.h"

#include "app/ios/shell/ShellJournal.h"
#include "lark/platform/standin/AppServices.h"

namespace pelu {

namespace {

int s_badgeNumber = 0;
std::vector<SystemApplication::LocalNotification> s_scheduledNotifications;

}  // namespace

int SystemApplication::badgeNumber() {
    return s_badgeNumber;
}

void SystemApplication::setBadgeNumber(int number) {
    s_badgeNumber = number;
    ShellJournal::shared().record("application: badge " + std::to_string(number));
}

void SystemApplication::registerForRemoteNotifications() {
    ShellJournal::shared().record("application: registerForRemoteNotifications");
}

void SystemApplication::registerUserNotificationSettings(int types, const std::string& category) {
    // An empty category adds no trailing space: types 7 ends the entry with "7", and category
    // "daily" makes it "7 daily".
    ShellJournal::shared().record("application: registerUserNotificationSettings " + std::to_string(types) +
                                  (category.empty() ? std::string() : " " + category));
}

void SystemApplication::scheduleLocalNotification(const LocalNotification& notification) {
    s_scheduledNotifications.push_back(notification);
    ShellJournal::shared().record("application: scheduleLocalNotification badge " +
                                  std::to_string(notification.badge));
}

void SystemApplication::cancelAllLocalNotifications() {
    s_scheduledNotifications.clear();
    ShellJournal::shared().record("application: cancelAllLocalNotifications");
}

// Returns the live list, so a later schedule, cancel or reset changes what the caller sees and can
// invalidate its iterators.
const std::vector<SystemApplication::LocalNotification>& SystemApplication::scheduledLocalNotifications() {
    return s_scheduledNotifications;
}

bool SystemApplication::openURL(const std::string& url) {
    ShellJournal::shared().record("application: openURL " + url);
    return lark::standin::AppServices::getInstance()->openURL(url);
}

void SystemApplication::reset() {
    s_badgeNumber = 0;
    s_scheduledNotifications.clear();
}

}  // namespace pelu
