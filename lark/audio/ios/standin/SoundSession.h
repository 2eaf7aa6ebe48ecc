// The audio session as the sound classes see it (stand-in for the
// platform's shared session).
//
// It keeps a category and an active flag, answers whether other audio plays
// and what the audio route is, delivers interruptions to its delegate, and
// notes every call in a journal, so tests can see what the audio manager
// asked of it and drive interruptions and refusals. Any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace lark {
namespace standin {

extern const char* const kSoundSessionCategoryAmbient;
extern const char* const kSoundSessionCategorySoloAmbient;
extern const char* const kSoundSessionCategoryPlayback;
extern const char* const kSoundSessionCategoryPlayAndRecord;

class SoundSessionDelegate {
public:
    virtual ~SoundSessionDelegate() = default;
    virtual void beginInterruption() {}
    virtual void endInterruption() {}
};

class SoundSession {
public:
    static SoundSession* shared();

    bool setCategory(const std::string& category);
    std::string category() const;
    bool setActive(bool active);
    bool active() const;
    void setDelegate(SoundSessionDelegate* delegate);

    bool otherAudioIsPlaying() const;
    // Empty when there is no route (the device is muted).
    std::string audioRoute() const;

    // Test controls.
    void setOtherAudioIsPlaying(bool playing);
    void setAudioRoute(const std::string& route);
    // The next `count` activations fail.
    void failActivations(int count);
    void beginInterruption();
    void endInterruption();
    std::vector<std::string> journal() const;
    // Back to the first state: no category, inactive, no delegate, speaker route.
    void reset();

    SoundSession(const SoundSession&) = delete;
    SoundSession& operator=(const SoundSession&) = delete;

private:
    SoundSession() = default;
    void note(const std::string& entry);
    SoundSessionDelegate* currentDelegate() const;

    mutable std::mutex _lock;
    std::string _category;
    bool _active = false;
    bool _otherAudioIsPlaying = false;
    std::string _audioRoute = "Speaker";
    int _failingActivations = 0;
    SoundSessionDelegate* _delegate = nullptr;
    std::vector<std::string> _journal;
};

}  // namespace standin
}  // namespace lark
