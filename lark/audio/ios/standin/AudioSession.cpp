/*
 * Answers audio session requests from memory, keeping a journal of them, the last category and
 * activation that succeeded, and one pending failure, all under one mutex.
 */
#include "lark/audio/ios/standin/AudioSession.h"

namespace lark {
namespace experimental {
namespace standin {

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

// Takes no lock itself: callers already hold _lock, which is not recursive. The pending failure is
// used up by this one request.
bool AudioSession::record(const std::string& entry) {
    _journal.push_back(entry);
    const bool ok = !_failNext;
    _failNext = false;
    return ok;
}

bool AudioSession::setCategory(const std::string& category) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!record("category " + category)) return false;
    _category = category;
    return true;
}

bool AudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> guard(_lock);
    // Returns before record(), so an ignored request leaves no journal entry and a pending failure
    // waits for the next recorded one.
    if (_activationIgnored) {
        return true;
    }
    if (!record(active ? "active 1" : "active 0")) return false;
    _active = active;
    return true;
}

std::string AudioSession::category() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _category;
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _active;
}

std::vector<std::string> AudioSession::journal() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _journal;
}

void AudioSession::clearJournal() {
    std::lock_guard<std::mutex> guard(_lock);
    _journal.clear();
}

void AudioSession::failNextRequest() {
    std::lock_guard<std::mutex> guard(_lock);
    _failNext = true;
}

}  // namespace standin
}  // namespace experimental
}  // namespace lark
