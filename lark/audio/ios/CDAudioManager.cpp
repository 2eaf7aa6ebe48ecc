/*
 * Builds the one shared audio manager and carries its settings and system events to the sound
 * engine and the long-audio channels. The static functions create, find and end the instance,
 * sharing a state struct guarded by one mutex; the audio session, the notification centre and the
 * music channel then call back into the instance. The mode decides the session category and
 * whether music may start, and is applied again when the application becomes active. Interruption
 * and resigning are tracked by separate flags, so that each is undone only after it has begun.
 */
#include "lark/audio/ios/CDAudioManager.h"

#include <AL/alc.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "lark/audio/AudioEnginesEnd.h"
#include "lark/audio/ios/AudioLog.h"
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/ThreadStart.h"
#include "lark/platform/standin/MainThread.h"
#include "lark/platform/standin/NotificationCenter.h"

namespace lark {

const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

namespace {

const char* const kWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kWillTerminate = "UIApplicationWillTerminateNotification";

constexpr int kActivationRetries = 10;
constexpr auto kActivationRetryPause = std::chrono::milliseconds(500);

std::mutex& classLock() {
    static std::mutex lock;
    return lock;
}

// The process-wide state the class keeps, under classLock().
struct SharedState {
    CDAudioManager* manager = nullptr;
    bool configured = false;
    AudioManagerMode configuredMode = AudioManagerMode::EFFECTS_AND_MUSIC_UNLESS_OTHER_AUDIO;
    AudioManagerState state = AudioManagerState::NOT_INITIALISED;
    // Owned here: set by initAsynchronously, joined and deleted by end().
    std::thread* initialiser = nullptr;
};

SharedState& shared() {
    static SharedState state;
    return state;
}

// Runs `work` on the main thread: now when this is it, else at the next
// frame through the director's scheduler, if a director still runs then.
void onMainThread(std::function<void()> work) {
    if (standin::MainThread::isCurrent()) {
        work();
        return;
    }
    MainThreadQueue::post(std::move(work), "CDAudioManager");
}

// The queued work keeps only the pointer, so the name must outlive it, as a string literal does.
void postOnMainThread(const char* name) {
    onMainThread([name] { standin::NotificationCenter::getDefault()->postNotificationName(name); });
}

}  // namespace

// The instance is made while the lock is held, so two threads calling at once get the same one:
// the second waits, then takes the early return.
CDAudioManager* CDAudioManager::sharedManager() {
    CDAudioManager* created = nullptr;
    {
        std::lock_guard<std::mutex> guard(classLock());
        SharedState& state = shared();
        if (state.manager != nullptr) {
            return state.manager;
        }
        if (!state.configured) {
            state.configuredMode = AudioManagerMode::EFFECTS_AND_MUSIC_UNLESS_OTHER_AUDIO;
        }
        state.manager = new CDAudioManager(state.configuredMode);
        state.state = AudioManagerState::INITIALISED;
        created = state.manager;
    }
    // From here on the lock must be free: on the main thread observeBadContext runs its work at
    // once, and that calls existingManager, which takes the same non-recursive mutex.
    created->observeBadContext();
    if (standin::MainThread::isCurrent()) {
        // Made on the initialiser thread, it was registered when that started.
        AudioEnginesEnd::registerWithDirector();
    }
    postOnMainThread(kCDN_AudioManagerInitialised);
    return created;
}

CDAudioManager* CDAudioManager::existingManager() {
    std::lock_guard<std::mutex> guard(classLock());
    return shared().manager;
}

AudioManagerState CDAudioManager::sharedManagerState() {
    std::lock_guard<std::mutex> guard(classLock());
    return shared().state;
}

// The mode is read when a manager is created; one that already exists keeps its own until setMode.
void CDAudioManager::configure(AudioManagerMode mode) {
    std::lock_guard<std::mutex> guard(classLock());
    shared().configuredMode = mode;
    shared().configured = true;
}

void CDAudioManager::initAsynchronously(AudioManagerMode mode) {
    // Here, on the main thread: the manager may be made on the initialiser.
    AudioEnginesEnd::registerWithDirector();
    std::unique_lock<std::mutex> guard(classLock());
    SharedState& state = shared();
    if (state.state != AudioManagerState::NOT_INITIALISED) {
        return;
    }
    // Set before the thread starts, so a second call returns above instead of starting another.
    // The thread itself waits in sharedManager for the lock, which is held until its pointer has
    // been stored for end().
    state.state = AudioManagerState::INITIALISING;
    state.configuredMode = mode;
    state.configured = true;
    auto* initialiser = new std::thread();
    std::string cause;
    if (ThreadStart::start(
            *initialiser, "CDAudioManager", [] { sharedManager(); }, &cause)) {
        state.initialiser = initialiser;
        return;
    }
    delete initialiser;
    guard.unlock();
    // Made here instead, as sharedManager() would.
    LARK_SOUND_LOG("E", "CDAudioManager", "cannot start the initialising thread (%s); initialising now",
                   cause.c_str());
    sharedManager();
}

void CDAudioManager::end() {
    std::thread* initialiser = nullptr;
    {
        std::lock_guard<std::mutex> guard(classLock());
        initialiser = shared().initialiser;
        shared().initialiser = nullptr;
    }
    // A manager still being made is waited for, then ended like any other.
    if (initialiser != nullptr) {
        // Joined without the lock, because the thread needs it to get through sharedManager.
        initialiser->join();
        delete initialiser;
    }
    CDAudioManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> guard(classLock());
        manager = shared().manager;
        // Cleared before the delete, so existingManager answers null while the destructor runs,
        // and registration work still queued by observeBadContext finds itself outdated.
        shared().manager = nullptr;
        shared().state = AudioManagerState::NOT_INITIALISED;
    }
    delete manager;
}

// The sound engine is made before the channels, whose players need its OpenAL context. The session
// category is chosen before either of them.
CDAudioManager::CDAudioManager(AudioManagerMode mode) : _mode(mode) {
    standin::SoundSession::shared()->setDelegate(this);
    setMode(mode);
    _soundEngine = new CDSoundEngine();
    for (int channel = 0; channel < kCDLongAudioChannels; ++channel) {
        _audioSourceChannels[channel] = new CDLongAudioSource();
    }
    _audioSourceChannels[0]->setBackgroundMusic(true);
    _backgroundMusic = _audioSourceChannels[0];
    _backgroundMusic->setDelegate(this);
}

void CDAudioManager::observeBadContext() {
    // Observers are registered on the main thread, where notifications go.
    onMainThread([this] {
        // Queued work can run after end() has deleted the manager; the pointer is only compared
        // until it proves to be the current one.
        if (existingManager() != this) {
            return;
        }
        standin::NotificationCenter::getDefault()->addObserver(
            this, kCDN_BadAlContext, [this](const standin::Notification&) { badAlContextHandler(); });
    });
}

CDAudioManager::~CDAudioManager() {
    stopBackgroundMusic();
    // The channels' players live in the sound engine's OpenAL context: they
    // go first, while it exists.
    for (CDLongAudioSource*& channel : _audioSourceChannels) {
        // Someone else may still hold a channel: it must not call back here.
        channel->setDelegate(nullptr);
        channel->release();
        channel = nullptr;
    }
    _backgroundMusic = nullptr;
    _soundEngine->release();
    _soundEngine = nullptr;
    if (standin::MainThread::isCurrent()) {
        standin::NotificationCenter::getDefault()->removeObserver(this);
    }
    // The session must hold no pointer to this object once it is gone. The delegate is cleared
    // before the deactivation, so that call has no way back into a half-destroyed manager.
    standin::SoundSession::shared()->setDelegate(nullptr);
    audioSessionSetActive(false);
}

void CDAudioManager::setMode(AudioManagerMode mode) {
    _mode = mode;
    switch (mode) {
        case AudioManagerMode::EFFECTS_ONLY:
            _audioSessionCategory = standin::kSoundSessionCategoryAmbient;
            _willPlayBackgroundMusic = false;
            break;
        case AudioManagerMode::EFFECTS_AND_MUSIC:
            _audioSessionCategory = standin::kSoundSessionCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
            break;
        case AudioManagerMode::MEDIA_PLAYBACK:
            _audioSessionCategory = standin::kSoundSessionCategoryPlayback;
            _willPlayBackgroundMusic = true;
            break;
        case AudioManagerMode::PLAY_AND_RECORD:
            _audioSessionCategory = standin::kSoundSessionCategoryPlayAndRecord;
            _willPlayBackgroundMusic = true;
            break;
        // EFFECTS_AND_MUSIC_UNLESS_OTHER_AUDIO lands here and depends on the moment: with other
        // audio playing it takes the ambient category and bars music, otherwise it takes solo
        // ambient and allows music.
        default: {
            const bool other = isOtherAudioPlaying();
            _audioSessionCategory =
                other ? standin::kSoundSessionCategoryAmbient : standin::kSoundSessionCategorySoloAmbient;
            _willPlayBackgroundMusic = !other;
            break;
        }
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool CDAudioManager::audioSessionSetActive(bool active) {
    if (!standin::SoundSession::shared()->setActive(active)) {
        return false;
    }
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return standin::SoundSession::shared()->setCategory(category);
}

bool CDAudioManager::isOtherAudioPlaying() const {
    return standin::SoundSession::shared()->otherAudioIsPlaying();
}

bool CDAudioManager::isDeviceMuted() const {
    return standin::SoundSession::shared()->audioRoute().empty();
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) {
    if (channel < 0 || channel >= kCDLongAudioChannels) {
        LARK_SOUND_LOG("E", "CDAudioManager", "audioSourceForChannel: no channel %d", channel);
        return nullptr;
    }
    return _audioSourceChannels[channel];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source != nullptr) {
        source->load(filePath);
    }
    return source;
}

void CDAudioManager::setMute(bool mute) {
    // Nothing is passed on when the value is unchanged, so a channel muted on its own stays as it
    // is until the manager's value really changes.
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    _soundEngine->setMute(mute);
    for (CDLongAudioSource* channel : _audioSourceChannels) {
        channel->setMute(mute);
    }
}

void CDAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    _soundEngine->setEnabled(_enabled);
    for (CDLongAudioSource* channel : _audioSourceChannels) {
        channel->setEnabled(_enabled);
    }
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    _backgroundMusic->load(filePath);
}

// The file is loaded and its loop count set even when the mode or mute forbids playing; only
// play() is then left out. The count is -1 for a looping track and 0 for a single pass.
void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) {
        _backgroundMusic->play();
    }
}

void CDAudioManager::stopBackgroundMusic() {
    _backgroundMusic->stop();
}

void CDAudioManager::pauseBackgroundMusic() {
    _backgroundMusic->pause();
}

void CDAudioManager::resumeBackgroundMusic() {
    if (!_willPlayBackgroundMusic || _mute || !_backgroundMusic->paused()) {
        return;
    }
    _backgroundMusic->resume();
}

void CDAudioManager::rewindBackgroundMusic() {
    _backgroundMusic->rewind();
}

bool CDAudioManager::isBackgroundMusicPlaying() const {
    return _backgroundMusic->isPlaying();
}

void CDAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    _backgroundMusicCompletionListener = std::move(listener);
}

// The source goes unchecked, since the constructor makes the manager the delegate of the music
// channel alone.
void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {
    if (_backgroundMusicCompletionListener) {
        _backgroundMusicCompletionListener();
    }
}

// The observers are registered at most once. A later call with autoHandle false changes the
// behaviour but leaves them in place, so the events keep arriving.
void CDAudioManager::setResignBehavior(ResignBehavior behavior, bool autoHandle) {
    if (!_isObservingAppEvents && autoHandle) {
        auto* center = standin::NotificationCenter::getDefault();
        center->addObserver(this, kWillResignActive,
                            [this](const standin::Notification&) { applicationWillResignActive(); });
        center->addObserver(this, kDidBecomeActive,
                            [this](const standin::Notification&) { applicationDidBecomeActive(); });
        center->addObserver(this, kWillTerminate,
                            [this](const standin::Notification&) { applicationWillTerminate(); });
        _isObservingAppEvents = true;
    }
    _resignBehavior = behavior;
}

void CDAudioManager::applicationWillResignActive() {
    _resigned = true;
    audioSessionSetCategory(standin::kSoundSessionCategoryAmbient);
    switch (_resignBehavior) {
        case ResignBehavior::STOP_ALL:
            for (CDLongAudioSource* channel : _audioSourceChannels) {
                channel->stop();
            }
            break;
        case ResignBehavior::PAUSE_AND_RESUME:
            for (CDLongAudioSource* channel : _audioSourceChannels) {
                // Without this skip, a second resign before the resume would find the channel not
                // playing, clear its mark and stop it, and it would not be resumed.
                if (channel->systemPaused()) {
                    continue;
                }
                if (channel->isPlaying()) {
                    channel->setSystemPaused(true);
                    standin::SoundFilePlayer* player = channel->audioSourcePlayer();
                    channel->setSystemPauseLocation(player != nullptr ? player->currentTime() : 0.0);
                    channel->pause();
                } else {
                    // A channel that was not playing, such as one the game paused itself, is
                    // stopped and left unmarked, so becoming active does not start it.
                    channel->setSystemPaused(false);
                    channel->stop();
                }
            }
            break;
        case ResignBehavior::DO_NOTHING:
            break;
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    if (!_resigned) {
        return;
    }
    _resigned = false;
    // Resigning switched the category to ambient, so the mode's own is put back. In
    // EFFECTS_AND_MUSIC_UNLESS_OTHER_AUDIO this also asks again about other audio: if some started
    // meanwhile, music is barred and the channels below stay system-paused until a later
    // activation allows it.
    setMode(_mode);
    if (_resignBehavior == ResignBehavior::PAUSE_AND_RESUME && _willPlayBackgroundMusic) {
        for (CDLongAudioSource* channel : _audioSourceChannels) {
            if (channel->systemPaused()) {
                channel->resume();
                channel->setSystemPaused(false);
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate() {
    stopBackgroundMusic();
}

void CDAudioManager::beginInterruption() {
    audioSessionInterrupted();
}

void CDAudioManager::endInterruption() {
    audioSessionResumed();
}

void CDAudioManager::audioSessionInterrupted() {
    if (_interrupted) {
        return;
    }
    _interrupted = true;
    // The session is deactivated first, then the context is detached. The sound engine still hands
    // it out through openALContext, from where audioSessionResumed makes it current again.
    audioSessionSetActive(false);
    if (alcGetCurrentContext() != nullptr) {
        alcMakeContextCurrent(nullptr);
    }
}

void CDAudioManager::audioSessionResumed() {
    if (!_interrupted) {
        return;
    }
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // After the first try come up to 10 retries, 500 ms apart: at worst 11 attempts and 5 seconds
    // of pauses, during which the calling thread sleeps.
    for (int retry = 0; !active && retry < kActivationRetries; ++retry) {
        std::this_thread::sleep_for(kActivationRetryPause);
        active = audioSessionSetActive(true);
    }
    if (!active) {
        LARK_SOUND_LOG("E", "CDAudioManager", "the audio session could not be activated again");
    }
    // Done even when the session stayed inactive. A context that is already current is left alone.
    if (alcGetCurrentContext() == nullptr) {
        alcMakeContextCurrent(_soundEngine->openALContext());
    }
}

// Treats a bad-context notice that arrives during an interruption, with no context current, as the
// interruption's end. audioSessionResumed clears the flag, so a later endInterruption does
// nothing.
void CDAudioManager::badAlContextHandler() {
    if (_interrupted && alcGetCurrentContext() == nullptr) {
        audioSessionResumed();
    }
}

}  // namespace lark
