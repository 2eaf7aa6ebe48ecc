#include "lark/platform/standin/DeviceFeedback.h"

#include "lark/base/Log.h"

namespace lark {

DeviceFeedback* DeviceFeedback::getInstance() {
    static DeviceFeedback feedback;
    return &feedback;
}

void DeviceFeedback::reset() {
    _idleTimerDisabled = false;
    _playedSounds.clear();
}

void DeviceFeedback::setIdleTimerDisabled(bool disabled) {
    _idleTimerDisabled = disabled;
    log("idle timer %s", disabled ? "disabled" : "enabled");
}

void DeviceFeedback::playSystemSound(int soundId) {
    _playedSounds.push_back({SoundKind::System, soundId});
    log("system sound %d", soundId);
}

void DeviceFeedback::playAlertSound(int soundId) {
    _playedSounds.push_back({SoundKind::Alert, soundId});
    log("alert sound %d", soundId);
}

}  // namespace lark
