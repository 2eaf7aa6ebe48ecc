// The push-notification service (stand-in for a closed service): started
// with an integer app id and a text key; answers whether push is on;
// reports whether the device is unregistered; registers the device (with a
// token and an account) and unregisters it; sets and deletes tags and the
// account; takes the launch options and received notifications. Every call
// is journaled ("push: ..."). The handlers of the asynchronous calls are
// kept until tests fire them (from any thread, as the service would), or
// are answered at once when tests set an immediate outcome.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelu {

class PushService {
public:
    using Handler = std::function<void()>;
    enum class Outcome { kPending, kSuccess, kFailure };

    struct PendingCall {
        std::string name;
        Handler success;
        Handler failure;
    };

    static PushService& shared();

    void start(int appId, const std::string& appKey);
    void queryPushOn(std::function<void(bool on)> handler);
    bool isUnregistered() const;
    // Returns the value the service answers (only logged by callers).
    std::string registerDevice(const std::optional<std::string>& token,
                               const std::optional<std::string>& account, Handler success, Handler failure);
    void unregisterDevice(Handler success, Handler failure);
    void setTag(const std::string& tag, Handler success, Handler failure);
    void delTag(const std::string& tag, Handler success, Handler failure);
    void setAccount(const std::string& account, Handler success, Handler failure);
    void delAccount(Handler success, Handler failure);
    void handleLaunching(const std::map<std::string, std::string>& options, Handler success, Handler failure);
    void handleReceiveNotification(const std::map<std::string, std::string>& userInfo, Handler success,
                                   Handler failure);

    // Tests.
    void setUnregistered(bool unregistered);
    void setOutcome(Outcome outcome);
    void setPushOn(bool on);
    std::vector<PendingCall> takePending();
    void reset();

private:
    PushService() = default;
    void answer(const std::string& name, Handler success, Handler failure);

    mutable std::mutex _mutex;
    bool _unregistered = true;
    bool _pushOn = false;
    Outcome _outcome = Outcome::kPending;
    std::vector<PendingCall> _pending;
};

}  // namespace pelu
