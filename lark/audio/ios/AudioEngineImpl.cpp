/*
 * Plays sounds by joining three things per instance: a free OpenAL source, a player and the cache
 * of the file. startInstance enters the player in _players and queues a callback on the cache;
 * once the data has settled, a decoding thread comes through _play2d to start the source. From
 * then on the main thread works on the player by id, until pollPlayers finds it ended or marked
 * for removal, deletes it and frees its source. _players is changed on the main thread under
 * _playersMutex and read by decoding threads under the same lock, so lookups on the main thread
 * can do without it.
 */
#include "lark/audio/ios/AudioEngineImpl.h"

#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "lark/audio/ios/AudioEngine.h"
#include "lark/audio/ios/AudioLog.h"
#include "lark/audio/ios/AudioPlayer.h"
#include "lark/audio/ios/SharedOpenALContext.h"
#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"

namespace lark {
namespace experimental {
namespace {

// A keyed timer, so that a start can ask the scheduler whether it is still
// scheduled: a restart of the director unschedules every timer, this one
// among them, while players may still wait for their poll.
constexpr const char* kPollKey = "AudioEngineImpl::pollPlayers";

}  // namespace

AudioEngineImpl::AudioEngineImpl() = default;

AudioEngineImpl::~AudioEngineImpl() {
    *_alive = false;
    // The timer's function holds a bare pointer to this object, so it must go before anything else
    // is torn down. The scheduler is null when init did not get that far.
    if (_scheduler != nullptr) {
        _scheduler->unschedule(kPollKey, this);
    }
    {
        // Players, caches and sources are OpenAL objects of the shared
        // context, which the other engine may keep open after this one.
        SharedOpenALContext::CurrentScope current;
        // Players first: each waits for its cache's decoding and joins its
        // stream thread. Then the caches, whose tasks may still look players
        // up.
        for (auto& entry : _players) entry.second->shutdown();
        _caches.clear();
        std::vector<AudioPlayer*> players;
        {
            // The table is emptied under the lock and the players are deleted outside it. A
            // _play2d that comes later finds no entry and leaves the player alone.
            std::lock_guard<std::mutex> guard(_playersMutex);
            for (auto& entry : _players) players.push_back(entry.second);
            _players.clear();
        }
        for (AudioPlayer* player : players) delete player;
        // A failed init fills the array with zeros, so a zero in the first place means that there
        // are no sources to delete.
        if (_holdsContext && _sources[0] != 0) alDeleteSources(kSourceCount, _sources.data());
    }
    // The hold goes last, after the scope above has closed, because players, caches and sources
    // need the context for their own cleanup.
    if (_holdsContext) SharedOpenALContext::release();
    _holdsContext = false;
    _sessionHandler.reset();
    // Balances the retain in init.
    if (_scheduler != nullptr) _scheduler->release();
}

// Takes the context first, then the sources, then the scheduler. When generating the sources fails
// the hold on the context stays, and the destructor gives it back.
bool AudioEngineImpl::init() {
    // This engine has no mixer rate of its own: the device keeps its rate.
    ALCenum contextError = ALC_NO_ERROR;
    switch (SharedOpenALContext::acquire(std::nullopt, &contextError)) {
        case SharedOpenALContext::Result::NO_DEVICE:
            return false;
        case SharedOpenALContext::Result::NO_CONTEXT:
            audioLog("E/AudioEngine-inl (180): %s:creating a context failed! error = %x\n",
                     "bool lark::experimental::AudioEngineImpl::init()", contextError);
            return false;
        case SharedOpenALContext::Result::READY:
            break;
    }
    _holdsContext = true;
    _sessionHandler = std::make_unique<AudioEngineSessionHandler>(SharedOpenALContext::context());

    // Clears an error left by earlier calls, so that the one read below belongs to alGenSources.
    alGetError();
    alGenSources(kSourceCount, _sources.data());
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        audioLog("E/AudioEngine-inl (188): %s:generating sources failed! error = %x\n",
                 "bool lark::experimental::AudioEngineImpl::init()", error);
        _sources.fill(0);
        return false;
    }
    for (ALuint source : _sources) _sourceInUse[source] = false;

    // The first buffer is made on the main thread, before any decoding
    // thread makes its own.
    ALuint warmUp = 0;
    alGenBuffers(1, &warmUp);
    alDeleteBuffers(1, &warmUp);

    _scheduler = Director::getInstance()->getScheduler();
    _scheduler->retain();
    audioLog("I/AudioEngine-inl (260): OpenAL was initialized successfully!");
    return true;
}

// Returns an id before anything is heard: the sound starts later, in _play2d. A 25th instance gets
// NO_INSTANCE while all 24 sources are taken. The source is marked as used only after the last
// early return, so a refused start leaves nothing to undo.
int AudioEngineImpl::startInstance(const std::string& path, bool loop, float volume) {
    if (!_holdsContext) return AudioEngine::NO_INSTANCE;
    ALuint source = 0;
    bool found = false;
    for (ALuint candidate : _sources) {
        if (!_sourceInUse[candidate]) {
            source = candidate;
            found = true;
            break;
        }
    }
    if (!found) return AudioEngine::NO_INSTANCE;

    auto* player = new (std::nothrow) AudioPlayer();
    if (player == nullptr) return AudioEngine::NO_INSTANCE;
    player->alSource = source;
    player->loop = loop;
    player->volume = volume;

    AudioCache* cache = preload(path, nullptr);
    if (cache == nullptr) {
        delete player;
        return AudioEngine::NO_INSTANCE;
    }
    player->cache = cache;
    const int audioId = _nextAudioId;
    {
        // The player must be in the table before the callback is queued, since _play2d finds it
        // there by id.
        std::lock_guard<std::mutex> guard(_playersMutex);
        _players.emplace(audioId, player);
    }
    _sourceInUse[source] = true;
    // The callback carries the id and not the player: if the player is gone when the cache
    // settles, the lookup fails and nothing is touched.
    cache->queuePlayCallback([this, cache, audioId] { _play2d(cache, audioId); });

    // The timer lives only as long as there are players. pollPlayers removes it when the table is
    // empty, and the next start puts it back.
    if (!_scheduler->isScheduled(kPollKey, this)) {
        _scheduler->schedule([this](float elapsed) { pollPlayers(elapsed); }, this, kPollInterval,
                             kRepeatForever, 0.0f, false, kPollKey);
    }
    ++_nextAudioId;
    return audioId;
}

// Holds _playersMutex through the whole start, so the poll cannot take and delete the player
// meanwhile. A start that fails inside play2d marks the player itself; a cache that is destroyed
// or not ready is handled at the end. Both ways the next poll cleans up on the main thread.
void AudioEngineImpl::_play2d(AudioCache* cache, int audioId) {
    if (!cache->isDestroyed() && cache->state() == AudioCache::State::READY) {
        std::lock_guard<std::mutex> guard(_playersMutex);
        auto it = _players.find(audioId);
        if (it != _players.end() && it->second->play2d()) {
            // The generation is read now, when the sound starts, and travels with the id, because
            // the notice runs later on the main thread.
            const unsigned int generation = AudioEngine::generation();
            _scheduler->performFunctionInMainThread(
                [generation, audioId] { AudioEngine::onInstanceStarted(generation, audioId); });
        }
        return;
    }
    audioLog("D/AudioEngine-inl (369): AudioEngineImpl::_play2d, cache was destroyed or not ready!");
    std::lock_guard<std::mutex> guard(_playersMutex);
    auto it = _players.find(audioId);
    if (it != _players.end()) it->second->removeRequested = true;
}

// Takes no lock, so it is for the main thread only, where the table is changed. The function name
// serves the log line alone.
AudioPlayer* AudioEngineImpl::playerOf(int audioId, const char* function) {
    auto it = _players.find(audioId);
    if (it == _players.end()) {
        audioLog("W/AudioEngine-inl (380): %s: audio id = %d isn't playing\n", function, audioId);
        return nullptr;
    }
    return it->second;
}

void AudioEngineImpl::setVolume(int audioId, float volume) {
    const char* function = "void lark::experimental::AudioEngineImpl::setVolume(int, float)";
    AudioPlayer* player = playerOf(audioId, function);
    if (player == nullptr) return;
    // Kept even before the player is ready: AudioPlayer::start applies it as the gain of the
    // source.
    player->volume = volume;
    if (player->ready) {
        alSourcef(player->alSource, AL_GAIN, volume);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            audioLog("E/AudioEngine-inl (388): %s: audio id = %d, error = %x\n", function, audioId, error);
        }
    }
}

// Where the flag goes depends on the player. Before it is ready the value is stored for start to
// read; a stream takes it up at its next refill; a sound held in one buffer loops through the
// source itself.
void AudioEngineImpl::setLoop(int audioId, bool loop) {
    const char* function = "void lark::experimental::AudioEngineImpl::setLoop(int, bool)";
    AudioPlayer* player = playerOf(audioId, function);
    if (player == nullptr) return;
    if (!player->ready) {
        player->loop = loop;
    } else if (player->streaming) {
        player->setStreamLoop(loop);
    } else {
        alSourcei(player->alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            audioLog("E/AudioEngine-inl (409): %s: audio id = %d, error = %x\n", function, audioId, error);
        }
    }
}

bool AudioEngineImpl::pause(int audioId) {
    return switchSource(audioId, true);
}

bool AudioEngineImpl::resume(int audioId) {
    return switchSource(audioId, false);
}

bool AudioEngineImpl::isSourcePaused(int audioId) {
    std::lock_guard<std::mutex> guard(_playersMutex);
    auto it = _players.find(audioId);
    if (it == _players.end()) return false;
    ALint state = AL_INITIAL;
    alGetSourcei(it->second->alSource, AL_SOURCE_STATE, &state);
    return alGetError() == AL_NO_ERROR && state == AL_PAUSED;
}

// alSourcePlay continues a paused source where it stood, but restarts one that is already playing.
// A paused stream needs no extra step, because its thread refills only while the source plays.
bool AudioEngineImpl::switchSource(int audioId, bool pause) {
    const char* function = pause ? "bool lark::experimental::AudioEngineImpl::pause(int)"
                                 : "bool lark::experimental::AudioEngineImpl::resume(int)";
    AudioPlayer* player = playerOf(audioId, function);
    if (player == nullptr) return false;
    if (pause) {
        alSourcePause(player->alSource);
    } else {
        alSourcePlay(player->alSource);
    }
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        audioLog(pause ? "E/AudioEngine-inl (426): %s: audio id = %d, error = %x\n"
                       : "E/AudioEngine-inl (440): %s: audio id = %d, error = %x\n",
                 function, audioId, error);
        return false;
    }
    return true;
}

// Silences the player at once but leaves it in the table, marked for removal. The next poll
// deletes it and frees the source, without calling the finish callback. The call can block while
// the cache is still decoding.
void AudioEngineImpl::stopInstance(int audioId) {
    AudioPlayer* player = playerOf(audioId, "void lark::experimental::AudioEngineImpl::stopInstance(int)");
    if (player != nullptr) player->shutdown();
}

void AudioEngineImpl::stopAllInstances() {
    // Runs without _playersMutex on purpose: shutdown waits for decoding and for a start under
    // way, and a decoding thread in _play2d needs that lock to get on.
    for (auto& entry : _players) entry.second->shutdown();
}

float AudioEngineImpl::instanceDuration(int audioId) {
    AudioPlayer* player =
        playerOf(audioId, "float lark::experimental::AudioEngineImpl::instanceDuration(int)");
    if (player == nullptr || !player->ready) return AudioEngine::TIME_UNSET;
    return player->cache->duration;
}

float AudioEngineImpl::getCurrentTime(int audioId) {
    const char* function = "float lark::experimental::AudioEngineImpl::getCurrentTime(int)";
    AudioPlayer* player = playerOf(audioId, function);
    if (player == nullptr || !player->ready) return 0.0f;
    // The offset of a source counts from its queued buffers and not from the start of the file, so
    // a stream keeps its own position.
    if (player->streaming) return player->streamPosition();
    float seconds = 0.0f;
    alGetSourcef(player->alSource, AL_SEC_OFFSET, &seconds);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        audioLog("E/AudioEngine-inl (491): %s, audio id:%d,error code:%x\n", function, audioId, error);
    return seconds;
}

bool AudioEngineImpl::setCurrentTime(int audioId, float seconds) {
    const char* function = "bool lark::experimental::AudioEngineImpl::setCurrentTime(int, float)";
    AudioPlayer* player = playerOf(audioId, function);
    if (player == nullptr || !player->ready) return false;
    if (player->streaming) return player->seekStream(seconds);
    AudioCache* cache = player->cache;
    // While decoding is still running, only the part already read can be reached. With 88200 of
    // 441000 frames read at 44100 Hz, 1.5 s is frame 66150 and passes, while 3 s is frame 132300
    // and is refused. The product is taken in double because float cannot hold each frame number
    // above 16777216.
    if (cache->framesRead != cache->totalFrames &&
        static_cast<double>(seconds) * cache->sampleRate > static_cast<double>(cache->framesRead)) {
        audioLog("E/AudioEngine-inl (516): %s: audio id = %d\n", function, audioId);
        return false;
    }
    alSourcef(player->alSource, AL_SEC_OFFSET, seconds);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        audioLog("E/AudioEngine-inl (524): %s: audio id = %d, error = %x\n", function, audioId, error);
    return true;
}

void AudioEngineImpl::setInstanceFinishCallback(
    int audioId, const std::function<void(int, const std::string&)>& callback) {
    AudioPlayer* player =
        playerOf(audioId,
                 "void lark::experimental::AudioEngineImpl::setInstanceFinishCallback(int, const "
                 "std::function<void (int, const std::string &)> &)");
    if (player != nullptr) player->finishCallback = callback;
}

// One cache serves all instances of a path; the first request creates it and starts the decoding,
// later ones get the same object. The returned pointer stays good while other paths are added,
// since an unordered_map does not move its elements, and ends when the entry is dropped.
AudioCache* AudioEngineImpl::preload(const std::string& path, const std::function<void(bool)>& callback) {
    auto found = _caches.find(path);
    AudioCache* cache = nullptr;
    if (found != _caches.end()) {
        cache = &found->second;
    } else {
        cache = &_caches.try_emplace(path).first->second;
        // The full path and the scheduler are set before the decoding task is made and handed to a
        // background thread.
        cache->fileFullPath = FileUtils::getInstance()->fullPathForFilename(path);
        cache->scheduler = _scheduler;
        AudioEngine::runInBackground(cache->makeDecodingTask());
    }
    if (callback) cache->queueLoadCallback(callback);
    return cache;
}

// Destroys the cache in place. Players keep a bare pointer to it, so those of this path must be
// shut down first; after that they no longer use it.
void AudioEngineImpl::dropCache(const std::string& path) {
    _caches.erase(path);
}

void AudioEngineImpl::dropAllCaches() {
    _caches.clear();
}

// Hands over one player per call, already out of the table, and the caller must delete it. A
// request for removal wins over a natural end, so a stopped instance reports finished as false.
AudioPlayer* AudioEngineImpl::takeDonePlayer(int* audioId, bool* finished) {
    std::lock_guard<std::mutex> guard(_playersMutex);
    for (auto it = _players.begin(); it != _players.end(); ++it) {
        AudioPlayer* player = it->second;
        ALint state = 0;
        alGetSourcei(player->alSource, AL_SOURCE_STATE, &state);
        const bool removal = player->removeRequested;
        // A source used before can still read AL_STOPPED from its last sound. Asking for ready as
        // well keeps a new player that waits for its cache from being taken as finished.
        const bool ended = !removal && player->ready && state == AL_STOPPED;
        if (removal || ended) {
            *audioId = it->first;
            *finished = ended;
            _players.erase(it);
            return player;
        }
    }
    return nullptr;
}

// Searches the table afresh on each round, because a finish callback may start or stop instances
// and so change it.
void AudioEngineImpl::pollPlayers(float /*elapsed*/) {
    // This copy keeps the flag itself alive when a callback deletes the engine.
    std::shared_ptr<bool> alive = _alive;
    int audioId = 0;
    bool finished = false;
    while (AudioPlayer* player = takeDonePlayer(&audioId, &finished)) {
        // The player goes (its source stopped and detached) before the
        // source is free again, so that a finish callback that starts a new
        // instance on it is never stopped by this one's destruction.
        const ALuint source = player->alSource;
        // Moved out first, since deleting the player would destroy the callback with it.
        auto callback = std::move(player->finishCallback);
        delete player;
        _sourceInUse[source] = false;
        if (finished && callback) {
            // The path is copied before the call, so that it stays valid whatever the callback
            // does to the instance table. The record is forgotten only afterwards, so the callback
            // can still ask about its id.
            const auto record = AudioEngine::_instanceTable.find(audioId);
            const std::string path = record != AudioEngine::_instanceTable.end() && record->second.filePath
                                         ? *record->second.filePath
                                         : std::string();
            callback(audioId, path);
            // Leaves before any member is touched again, as the object may be gone.
            if (!*alive) return;
        }
        AudioEngine::forgetInstance(audioId);
    }
    // A callback may have started a new instance; the table is then not empty and the timer stays.
    if (_players.empty()) {
        _scheduler->unschedule(kPollKey, this);
    }
}

}  // namespace experimental
}  // namespace lark
