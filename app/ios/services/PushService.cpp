/*
 * Journals push requests and settles their callbacks by a configurable outcome. Requests that take
 * a success and a failure handler go through answer(), which either parks the pair in _pending or
 * runs one of the two at once on the calling thread. The flags, the outcome and the parked calls
 * live in one process-wide object and are guarded by _mutex, which is released before a handler
 * runs. An outcome has to be set before the request it is to settle, because changing it later
 * leaves parked calls parked.
 */
#include "app/ios/services/PushService.h"

#include <utility>

#include "app/ios/shell/ShellJournal.h"

namespace pelu {

PushService& PushService::shared() {
    // Built on first use and kept for the whole process, so flags and parked calls carry over from
    // one user to the next until reset() is called.
    static PushService service;
    return service;
}

void PushService::start(int appId, const std::string& appKey) {
    ShellJournal::shared().record("push: start " + std::to_string(appId) + " key " +
                                  std::to_string(appKey.size()) + " bytes");
}

void PushService::queryPushOn(std::function<void(bool)> handler) {
    bool on = false;
    {
        // The flag is copied in its own scope so that the lock is gone when the handler runs; a
        // handler that calls setPushOn() would otherwise deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(_mutex);
        on = _pushOn;
    }
    ShellJournal::shared().record("push: queryPushOn");
    if (handler) {
        handler(on);
    }
}

bool PushService::isUnregistered() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _unregistered;
}

void PushService::answer(const std::string& name, Handler success, Handler failure) {
    Outcome outcome;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        outcome = _outcome;
        // Reading the outcome and parking the call happen under one lock, so takePending() or
        // reset() cannot slip in between the two.
        if (outcome == Outcome::kPending) {
            _pending.push_back(PendingCall{name, std::move(success), std::move(failure)});
            return;
        }
    }
    // Reached only for an immediate outcome and without the lock, so the handler may issue further
    // requests. An empty handler is skipped.
    Handler& chosen = outcome == Outcome::kSuccess ? success : failure;
    if (chosen) {
        chosen();
    }
}

std::string PushService::registerDevice(const std::optional<std::string>& token,
                                        const std::optional<std::string>& account, Handler success,
                                        Handler failure) {
    ShellJournal::shared().record(std::string("push: registerDevice ") + (token ? "token" : "no token") +
                                  " account " + (account ? *account : std::string("(null)")));
    // With an immediate outcome the handler has already run by the time the token text is returned
    // to the caller.
    answer("registerDevice", std::move(success), std::move(failure));
    return token ? *token : std::string("(null)");
}

void PushService::unregisterDevice(Handler success, Handler failure) {
    ShellJournal::shared().record("push: unregisterDevice");
    answer("unregisterDevice", std::move(success), std::move(failure));
}

void PushService::setTag(const std::string& tag, Handler success, Handler failure) {
    ShellJournal::shared().record("push: setTag " + tag);
    answer("setTag", std::move(success), std::move(failure));
}

void PushService::delTag(const std::string& tag, Handler success, Handler failure) {
    ShellJournal::shared().record("push: delTag " + tag);
    answer("delTag", std::move(success), std::move(failure));
}

void PushService::setAccount(const std::string& account, Handler success, Handler failure) {
    ShellJournal::shared().record("push: setAccount " + account);
    answer("setAccount", std::move(success), std::move(failure));
}

void PushService::delAccount(Handler success, Handler failure) {
    ShellJournal::shared().record("push: delAccount");
    answer("delAccount", std::move(success), std::move(failure));
}

void PushService::handleLaunching(const std::map<std::string, std::string>& options, Handler success,
                                  Handler failure) {
    ShellJournal::shared().record("push: handleLaunching " + std::to_string(options.size()));
    answer("handleLaunching", std::move(success), std::move(failure));
}

void PushService::handleReceiveNotification(const std::map<std::string, std::string>& userInfo,
                                            Handler success, Handler failure) {
    ShellJournal::shared().record("push: handleReceiveNotification " + std::to_string(userInfo.size()));
    answer("handleReceiveNotification", std::move(success), std::move(failure));
}

void PushService::setUnregistered(bool unregistered) {
    std::lock_guard<std::mutex> lock(_mutex);
    _unregistered = unregistered;
}

void PushService::setOutcome(Outcome outcome) {
    std::lock_guard<std::mutex> lock(_mutex);
    _outcome = outcome;
}

void PushService::setPushOn(bool on) {
    std::lock_guard<std::mutex> lock(_mutex);
    _pushOn = on;
}

std::vector<PushService::PendingCall> PushService::takePending() {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<PendingCall> taken;
    // Swapping empties the list and hands it over in one step, so a parked call is taken once and
    // its handlers can be fired outside the lock.
    taken.swap(_pending);
    return taken;
}

void PushService::reset() {
    // Declared before the lock so that it is destroyed after the unlock: the dropped handlers, and
    // whatever they captured, are then destroyed without the mutex held.
    std::vector<PendingCall> dropped;
    std::lock_guard<std::mutex> lock(_mutex);
    _unregistered = true;
    _pushOn = false;
    _outcome = Outcome::kPending;
    dropped.swap(_pending);
}

}  // namespace pelu
