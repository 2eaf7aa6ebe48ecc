// The screen's idle timer and the system sound player, recorded instead of
// performed.
//
// There is no vibration motor here: each call is logged and noted, so that
// callers (and tests) can see what the engine asked for. In a window the
// idle timer also switches the desktop's screen saver. Main thread only.
#pragma once

#include <vector>

namespace lark {

class DeviceFeedback {
public:
    enum class SoundKind { System, Alert };

    struct PlayedSound {
        SoundKind kind;
        int soundId;
    };

    static DeviceFeedback* getInstance();

    // Forgets the recorded calls and enables the idle timer again.
    void reset();

    void setIdleTimerDisabled(bool disabled);
    bool isIdleTimerDisabled() const { return _idleTimerDisabled; }

    void playSystemSound(int soundId);
    void playAlertSound(int soundId);
    const std::vector<PlayedSound>& getPlayedSounds() const { return _playedSounds; }

    DeviceFeedback(const DeviceFeedback&) = delete;
    DeviceFeedback& operator=(const DeviceFeedback&) = delete;

private:
    DeviceFeedback() = default;

    bool _idleTimerDisabled = false;
    std::vector<PlayedSound> _playedSounds;
};

}  // namespace lark
