// The user-notification centre of the newer interface (stand-in): pending
// requests by identifier (a new request replaces the pending one of the
// same identifier), delivered notifications, authorisation with an answer
// tests script, and the delegate that hears will-present and
// did-receive-response. Several centres may exist: current() is the one
// the system hands out now, and tests may replace it (a centre recorded
// earlier then differs from the current one). Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelu {

class UserNotificationCenter {
public:
    struct DateComponents {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
    };
    struct Request {
        std::string identifier;
        std::string title;
        std::string body;
        int badge = 0;
        DateComponents trigger;
        bool repeats = false;
        std::map<std::string, std::string> userInfo;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        // `completion` takes the presentation options.
        virtual void willPresent(UserNotificationCenter& center, const Request& request,
                                 std::function<void(int options)> completion) = 0;
        virtual void didReceiveResponse(UserNotificationCenter& center, const Request& request,
                                        std::function<void()> completion) = 0;
    };

    static std::shared_ptr<UserNotificationCenter> current();
    // Tests: a new current centre (the old one lives on while held).
    static void replaceCurrent();

    void setDelegate(Delegate* delegate) { _delegate = delegate; }
    Delegate* delegate() const { return _delegate; }

    // Calls `handler` with the answer tests set (granted by default).
    void requestAuthorization(int options, const std::function<void(bool granted)>& handler);
    void setAuthorizationAnswer(bool granted) { _grant = granted; }
    void getNotificationSettings();

    void addRequest(const Request& request);
    void removeAllPendingRequests();
    void removeAllDeliveredNotifications();
    const std::vector<Request>& pendingRequests() const { return _pending; }
    std::vector<Request>& deliveredNotifications() { return _delivered; }

private:
    Delegate* _delegate = nullptr;
    bool _grant = true;
    std::vector<Request> _pending;
    std::vector<Request> _delivered;
};

}  // namespace pelu
