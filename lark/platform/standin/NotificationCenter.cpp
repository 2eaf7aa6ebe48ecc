/*
 * Keeps a flat list of callbacks filed under an observer pointer and a name, and hands a posted
 * notification to those whose name matches. Adding appends and removing erases in place, so the
 * order of the list is the order of delivery. Posting works on a copy of the matching callbacks
 * and uses the serial given at registration to see whether each one still stands. The one instance
 * is made on the first getDefault().
 */
#include "lark/platform/standin/NotificationCenter.h"

#include <algorithm>
#include <utility>

namespace lark {
namespace standin {

NotificationCenter* NotificationCenter::getDefault() {
    // Never destroyed: observers that go during static destruction (views
    // of the window hierarchy) still remove themselves.
    static NotificationCenter* center = new NotificationCenter();
    return center;
}

// An empty callback is dropped here, because calling an empty std::function in post would throw
// std::bad_function_call. Duplicates are kept, each under its own serial.
void NotificationCenter::addObserver(const void* observer, const std::string& name, Callback callback) {
    if (!callback) {
        return;
    }
    _registrations.push_back({_nextSerial++, observer, name, std::move(callback)});
}

template <typename Predicate>
void NotificationCenter::removeRegistrations(Predicate matches) {
    _registrations.erase(std::remove_if(_registrations.begin(), _registrations.end(), matches),
                         _registrations.end());
}

void NotificationCenter::removeObserver(const void* observer) {
    removeRegistrations([observer](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    removeRegistrations(
        [observer, &name](const Registration& r) { return r.observer == observer && r.name == name; });
}

bool NotificationCenter::isRegistered(uint64_t serial) const {
    return std::any_of(_registrations.begin(), _registrations.end(),
                       [serial](const Registration& r) { return r.serial == serial; });
}

// With serials 1 and 2 under one name, a first callback that removes the second leaves serial 2 in
// the copy, but isRegistered(2) is then false and it is skipped. An observer that removes itself
// and registers again gets serial 3, which is not in the copy, so it first hears the next post.
void NotificationCenter::post(const Notification& notification) {
    // Observers may add or remove registrations while they are called: the
    // callbacks of this post are taken first, and each is checked again
    // right before its call.
    std::vector<std::pair<uint64_t, Callback>> targets;
    for (const Registration& r : _registrations) {
        if (r.name == notification.name) {
            // Copying the callback keeps it alive while it runs, even if it removes its own
            // registration, and growth of the list cannot invalidate it.
            targets.emplace_back(r.serial, r.callback);
        }
    }
    for (const auto& target : targets) {
        if (isRegistered(target.first)) {
            target.second(notification);
        }
    }
}

void NotificationCenter::postNotificationName(const std::string& name, void* object,
                                              std::map<std::string, std::any> userInfo) {
    Notification notification;
    notification.name = name;
    notification.object = object;
    notification.userInfo = std::move(userInfo);
    post(notification);
}

std::size_t NotificationCenter::getObserverCount(const std::string& name) const {
    return static_cast<std::size_t>(std::count_if(_registrations.begin(), _registrations.end(),
                                                  [&name](const Registration& r) { return r.name == name; }));
}

}  // namespace standin
}  // namespace lark
