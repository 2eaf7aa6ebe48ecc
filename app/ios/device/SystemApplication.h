// What the program asks of the application object of the system
// (stand-in): the icon badge number, registration for remote
// notifications, the older scheduled local notifications and opening URLs
// (through AppServices, which uses the desktop's opener in a window). Every
// request is journaled. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace pelu {

class SystemApplication {
public:
    // A notification of the older interface.
    struct LocalNotification {
        std::string alertAction;
        std::string alertBody;
        long long fireDate = 0;  // seconds since 1970
        int repeatInterval = 0;  // calendar unit (16: a day)
        int badge = 0;
    };

    static int badgeNumber();
    static void setBadgeNumber(int number);

    static void registerForRemoteNotifications();
    // Types 7: badge, sound and alert.
    static void registerUserNotificationSettings(int types, const std::string& category);

    static void scheduleLocalNotification(const LocalNotification& notification);
    static void cancelAllLocalNotifications();
    static const std::vector<LocalNotification>& scheduledLocalNotifications();

    static bool openURL(const std::string& url);

    static void reset();
};

}  // namespace pelu
