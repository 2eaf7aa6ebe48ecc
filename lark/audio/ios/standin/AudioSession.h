// The platform's audio session, stood in by an object that records what it
// is asked: the category and activation. There is no other audio on this
// machine to share with, so every request succeeds unless a test makes the
// next one fail.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace lark {
namespace experimental {
namespace standin {

class AudioSession {
public:
    static constexpr const char* kCategoryAmbient = "AVAudioSessionCategoryAmbient";

    static AudioSession& shared();

    bool setCategory(const std::string& category);
    bool setActive(bool active);
    std::string category() const;
    bool isActive() const;

    // The calls so far, as "category <name>" and "active 1"/"active 0".
    std::vector<std::string> journal() const;
    void clearJournal();
    // The next request fails (and is still recorded).
    void failNextRequest();
    // From now on activation requests succeed without touching the session
    // (the client keeps services it links from switching its audio off).
    void ignoreActivation() {
        std::lock_guard<std::mutex> guard(_lock);
        _activationIgnored = true;
    }

private:
    bool record(const std::string& entry);

    mutable std::mutex _lock;
    std::string _category;
    bool _active = false;
    bool _failNext = false;
    bool _activationIgnored = false;
    std::vector<std::string> _journal;
};

}  // namespace standin
}  // namespace experimental
}  // namespace lark
