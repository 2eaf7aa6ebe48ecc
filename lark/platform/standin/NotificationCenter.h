// The default notification centre (stand-in for the platform's).
//
// Observers register a callback for a notification name; posting a
// notification calls every observer of its name, in registration order, on
// the posting thread. A notification carries its name, an object (the
// sender, opaque) and a user-info record of named values. An observer
// removed while a notification is being delivered is not called any more.
// Registering the same observer twice for a name delivers twice, as the
// platform does. Main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lark {
namespace standin {

struct Notification {
    std::string name;
    void* object = nullptr;
    std::map<std::string, std::any> userInfo;

    // The user-info value under `key` when it holds a T; null otherwise.
    template <typename T>
    const T* find(const std::string& key) const {
        const auto it = userInfo.find(key);
        return it != userInfo.end() ? std::any_cast<T>(&it->second) : nullptr;
    }
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter* getDefault();

    // `observer` identifies the registration for removal; it is never
    // dereferenced.
    void addObserver(const void* observer, const std::string& name, Callback callback);
    // Every registration of `observer`, or only those for `name`.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void post(const Notification& notification);
    void postNotificationName(const std::string& name, void* object = nullptr,
                              std::map<std::string, std::any> userInfo = {});

    std::size_t getObserverCount(const std::string& name) const;

    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    NotificationCenter() = default;

    struct Registration {
        uint64_t serial;
        const void* observer;
        std::string name;
        Callback callback;
    };
    bool isRegistered(uint64_t serial) const;
    template <typename Predicate>
    void removeRegistrations(Predicate matches);

    std::vector<Registration> _registrations;
    uint64_t _nextSerial = 1;
};

}  // namespace standin
}  // namespace lark
