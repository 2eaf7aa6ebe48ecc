/*
 * Holds the state of one process-wide audio session under a single mutex: what callers request,
 * the answers a test plants, and a journal of the category and activation requests. Interruptions
 * go the other way, from the session to its delegate, and are delivered with the mutex released.
 */
#include "lark/audio/ios/standin/SoundSession.h"

namespace lark {
namespace standin {

const char* const kSoundSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const kSoundSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const kSoundSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const kSoundSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

SoundSession* SoundSession::shared() {
    static SoundSession session;
    return &session;
}

// Takes no lock itself: the caller must hold _lock, which is not recursive, so locking again here
// would deadlock.
void SoundSession::note(const std::string& entry) {
    _journal.push_back(entry);
}

bool SoundSession::setCategory(const std::string& category) {
    std::lock_guard<std::mutex> guard(_lock);
    note("setCategory " + category);
    _category = category;
    return true;
}

std::string SoundSession::category() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _category;
}

bool SoundSession::setActive(bool active) {
    std::lock_guard<std::mutex> guard(_lock);
    note(active ? "setActive YES" : "setActive NO");
    // The request is already in the journal when it is refused. After failActivations(2), two
    // setActive(true) calls return false and leave _active as it was, and the third succeeds;
    // setActive(false) uses up no refusal.
    if (active && _failingActivations > 0) {
        --_failingActivations;
        return false;
    }
    _active = active;
    return true;
}

bool SoundSession::active() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _active;
}

void SoundSession::setDelegate(SoundSessionDelegate* delegate) {
    std::lock_guard<std::mutex> guard(_lock);
    _delegate = delegate;
}

SoundSessionDelegate* SoundSession::currentDelegate() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _delegate;
}

bool SoundSession::otherAudioIsPlaying() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _otherAudioIsPlaying;
}

std::string SoundSession::audioRoute() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _audioRoute;
}

void SoundSession::setOtherAudioIsPlaying(bool playing) {
    std::lock_guard<std::mutex> guard(_lock);
    _otherAudioIsPlaying = playing;
}

void SoundSession::setAudioRoute(const std::string& route) {
    std::lock_guard<std::mutex> guard(_lock);
    _audioRoute = route;
}

void SoundSession::failActivations(int count) {
    std::lock_guard<std::mutex> guard(_lock);
    _failingActivations = count;
}

void SoundSession::beginInterruption() {
    // currentDelegate() has let go of the lock before the delegate runs, so the delegate may call
    // back into the session.
    if (SoundSessionDelegate* delegate = currentDelegate()) {
        delegate->beginInterruption();
    }
}

void SoundSession::endInterruption() {
    if (SoundSessionDelegate* delegate = currentDelegate()) {
        delegate->endInterruption();
    }
}

std::vector<std::string> SoundSession::journal() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _journal;
}

// Repeats the initial values from the class; a new field needs a line here too, or its value
// carries over.
void SoundSession::reset() {
    std::lock_guard<std::mutex> guard(_lock);
    _category.clear();
    _active = false;
    _otherAudioIsPlaying = false;
    _audioRoute = "Speaker";
    _failingActivations = 0;
    _delegate = nullptr;
    _journal.clear();
}

}  // namespace standin
}  // namespace lark
