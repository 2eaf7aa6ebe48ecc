/*
 * Hands out one shared current centre and keeps pending and delivered lists separately in each
 * centre. Nothing here moves a request from pending to delivered or calls the delegate; the
 * delivered list is filled through its mutable accessor.
 */
#include "app/ios/device/UserNotificationCenter.h"

#include <algorithm>

#include "app/ios/shell/ShellJournal.h"

namespace pelu {

namespace {

// Returns a reference to the pointer itself, so that replaceCurrent can assign a new centre; the
// first one is made on first use.
std::shared_ptr<UserNotificationCenter>& notificationCenterSlot() {
    static std::shared_ptr<UserNotificationCenter> center = std::make_shared<UserNotificationCenter>();
    return center;
}

}  // namespace

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::current() {
    return notificationCenterSlot();
}

void UserNotificationCenter::replaceCurrent() {
    notificationCenterSlot() = std::make_shared<UserNotificationCenter>();
}

void UserNotificationCenter::requestAuthorization(int options, const std::function<void(bool)>& handler) {
    ShellJournal::shared().record("notificationCenter: requestAuthorization " + std::to_string(options));
    if (handler) {
        // Runs before requestAuthorization returns, so the answer must be set beforehand and the
        // caller's state must be ready.
        handler(_grant);
    }
}

void UserNotificationCenter::getNotificationSettings() {
    ShellJournal::shared().record("notificationCenter: getNotificationSettings");
}

void UserNotificationCenter::addRequest(const Request& request) {
    // A replaced request loses its place: with a and b pending, adding a again leaves b, a.
    // Identifiers therefore stay unique in the list.
    _pending.erase(std::remove_if(_pending.begin(), _pending.end(),
                                  [&request](const Request& pending) {
                                      return pending.identifier == request.identifier;
                                  }),
                   _pending.end());
    _pending.push_back(request);
    ShellJournal::shared().record("notificationCenter: add " + request.identifier + " badge " +
                                  std::to_string(request.badge));
}

void UserNotificationCenter::removeAllPendingRequests() {
    _pending.clear();
    ShellJournal::shared().record("notificationCenter: removeAllPendingRequests");
}

void UserNotificationCenter::removeAllDeliveredNotifications() {
    _delivered.clear();
    ShellJournal::shared().record("notificationCenter: removeAllDeliveredNotifications");
}

}  // namespace pelu
