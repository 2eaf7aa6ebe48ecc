/*
 * Keeps the wanted volume, mute, loop count and pause flags in the object and passes them to a
 * sound file player that load() creates for each new file. The setters store the value even with
 * no player, and load() applies volume and loops to whichever player is then in place. The paused
 * and stopped flags steer resume(), which does nothing after stop() until play() or rewind()
 * clears the stop. Player callbacks arrive through the delegate interface and are passed on or
 * answered here.
 */
#include "lark/audio/ios/CDLongAudioSource.h"

#include "lark/audio/ios/AudioLog.h"
#include "lark/audio/ios/CDAudioManager.h"
#include "lark/audio/ios/CDUtilities.h"

namespace lark {

CDLongAudioSource::CDLongAudioSource() = default;

CDLongAudioSource::~CDLongAudioSource() = default;

void CDLongAudioSource::load(const std::string& filePath) {
    if (_state == LongAudioState::LOADED && filePath == _audioSourceFilePath) {
        pause();
        rewind();
    } else {
        // The old player is destroyed before the new one is built, so two files are not open
        // through this object at once.
        _audioSourcePlayer.reset();
        _audioSourceFilePath = filePath;
        const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
        std::string error;
        _audioSourcePlayer = std::make_unique<standin::SoundFilePlayer>(path, &error);
        if (error.empty()) {
            _audioSourcePlayer->prepareToPlay();
            _audioSourcePlayer->setDelegate(this);
            if (_delegate != nullptr) {
                // The delegate hears of the change before volume and loop count reach the new
                // player.
                _delegate->cdAudioSourceFileDidChange(this);
            }
        } else {
            LARK_SOUND_LOG("E", "CDLongAudioSource", "load: %s", error.c_str());
        }
    }
    _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
    _audioSourcePlayer->setNumberOfLoops(static_cast<long>(_numberOfLoops));
    _state = LongAudioState::LOADED;
}

void CDLongAudioSource::play() {
    if (!_enabled || !_audioSourcePlayer) {
        return;
    }
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    _audioSourcePlayer->play();
}

// Keeps the play position; the stopped flag is what makes a later resume() do nothing.
void CDLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->stop();
    }
}

void CDLongAudioSource::pause() {
    _paused = true;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->pause();
    }
}

// Starts playing from the beginning even after a pause or stop, which is how load() restarts a
// file it already holds.
void CDLongAudioSource::rewind() {
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setCurrentTime(0.0);
        _audioSourcePlayer->play();
    }
    _stopped = false;
}

void CDLongAudioSource::resume() {
    if (_stopped) {
        return;
    }
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->play();
    }
}

bool CDLongAudioSource::isPlaying() const {
    return _state != LongAudioState::EMPTY && _audioSourcePlayer && _audioSourcePlayer->isPlaying();
}

void CDLongAudioSource::setVolume(float volume) {
    _volume = volume;
    // While muted the volume is only stored: setVolume(0.3) leaves the player at 0, and
    // setMute(false) then sends it 0.3.
    if (_state == LongAudioState::LOADED && !_mute && _audioSourcePlayer) {
        _audioSourcePlayer->setVolume(volume);
    }
}

void CDLongAudioSource::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setVolume(mute ? 0.0f : _volume);
    }
    _mute = mute;
}

void CDLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (!enabled) {
        // Back to the start, silent: a rewind would set it playing again.
        pause();
        // pause() has just set this flag; clearing both leaves the source looking neither paused
        // nor stopped.
        _paused = false;
        _stopped = false;
        if (_audioSourcePlayer) {
            _audioSourcePlayer->setCurrentTime(0.0);
        }
    }
}

void CDLongAudioSource::setNumberOfLoops(int64_t loops) {
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setNumberOfLoops(static_cast<long>(loops));
    }
    _numberOfLoops = loops;
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(standin::SoundFilePlayer*, bool) {
    if (_delegate != nullptr) {
        _delegate->cdAudioSourceDidFinishPlaying(this);
    }
}

void CDLongAudioSource::audioPlayerBeginInterruption(standin::SoundFilePlayer*) {}

// Background music asks an existing manager first and stays silent if it will not play music;
// other sources, or music with no manager, play again at once.
void CDLongAudioSource::audioPlayerEndInterruption(standin::SoundFilePlayer* player) {
    if (_backgroundMusic) {
        CDAudioManager* manager = CDAudioManager::existingManager();
        if (manager != nullptr && !manager->willPlayBackgroundMusic()) {
            return;
        }
    }
    player->play();
}

}  // namespace lark
