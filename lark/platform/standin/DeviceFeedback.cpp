/*
 * Notes idle timer and sound requests in one shared object and logs them; the idle timer setting
 * is also passed on to the desktop.
 */
#include "lark/platform/standin/DeviceFeedback.h"

#include "lark/base/Log.h"
#include "lark/platform/standin/DesktopClipboard.h"

namespace lark {

DeviceFeedback* DeviceFeedback::getInstance() {
    static DeviceFeedback feedback;
    return &feedback;
}

void DeviceFeedback::reset() {
    _idleTimerDisabled = false;
    _playedSounds.clear();
}

// The flag is inverted on its way to the desktop, because disabling the idle timer means disabling
// the screen saver.
void DeviceFeedback::setIdleTimerDisabled(bool disabled) {
    _idleTimerDisabled = disabled;
    log("idle timer %s", disabled ? "disabled" : "enabled");
    // In a window the desktop's screen saver is the idle timer.
    standin::DesktopClipboard::setScreenSaverEnabled(!disabled);
}

void DeviceFeedback::playSystemSound(int soundId) {
    // The list keeps call order and repeats, and grows until reset() empties it.
    _playedSounds.push_back({SoundKind::System, soundId});
    log("system sound %d", soundId);
}

void DeviceFeedback::playAlertSound(int soundId) {
    _playedSounds.push_back({SoundKind::Alert, soundId});
    log("alert sound %d", soundId);
}

}  // namespace lark
