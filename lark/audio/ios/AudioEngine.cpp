/*
 * Does the bookkeeping for playing sounds and leaves the playback itself to the back end. play2d
 * checks the limits, gets an id from the back end and enters it in the instance table, the list of
 * its path and the usage of its profile; stopping, forgetting or uncaching takes it out again. A
 * record begins as STARTING and becomes PLAYING through onInstanceStarted. Until then pause and
 * resume leave it alone, and the time calls give default answers. The end call tears everything
 * down and raises the generation, by which late notices are recognised.
 */
#include "lark/audio/ios/AudioEngine.h"

#include <algorithm>
#include <new>
#include <vector>

#include "lark/audio/AudioEnginesEnd.h"
#include "lark/audio/ios/AudioEngineImpl.h"
#include "lark/audio/ios/AudioTaskPool.h"
#include "lark/base/Log.h"
#include "lark/base/PlainNativeEnd.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Utils.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"

namespace lark {
namespace experimental {
namespace {

// Each instance needs a source of the back end, so the limit can never be set above their number.
constexpr int kMaxInstances = AudioEngineImpl::kSourceCount;
// Serves two tests in play2d: a minimum delay up to this value is no delay, and a last play time
// up to it means that nothing was played yet.
constexpr double kNoDelay = 0.0001;

float clampVolume(float volume) {
    if (volume < 0.0f) return 0.0f;
    if (volume > 1.0f) return 1.0f;
    return volume;
}

}  // namespace

// Filled only after lazyInit succeeded and cleared by end, so an id found here implies a back end
// and the calls below need no null test.
std::unordered_map<int, AudioEngine::InstanceRecord> AudioEngine::_instanceTable;
// Records point at the keys of this map, which stay in place when it rehashes. A path keeps its
// entry, with an empty list, after its last instance is forgotten.
std::unordered_map<std::string, std::list<int>> AudioEngine::_pathTable;
// Records point into this map as well; no entry is erased here, so those pointers stay good.
std::unordered_map<std::string, AudioEngine::ProfileUsage> AudioEngine::_profileTable;
// Null until getDefaultProfile is first called; until then a play without a profile meets only the
// global limit.
AudioEngine::ProfileUsage* AudioEngine::_defaultProfileUsage = nullptr;
int AudioEngine::_instanceLimit = kMaxInstances;
AudioEngineImpl* AudioEngine::_audioEngineImpl = nullptr;
AudioTaskPool* AudioEngine::_threadPool = nullptr;
unsigned int AudioEngine::_generation = 0;
std::vector<int> AudioEngine::_pausedForBackground;
unsigned int AudioEngine::_backgroundGeneration = 0;

// A back end that fails to start is deleted again, so the next call makes a new attempt. The
// result speaks for the back end alone; runInBackground tests the pool itself.
bool AudioEngine::lazyInit() {
    if (_audioEngineImpl == nullptr) {
        _audioEngineImpl = new (std::nothrow) AudioEngineImpl();
        if (_audioEngineImpl == nullptr || !_audioEngineImpl->init()) {
            delete _audioEngineImpl;
            _audioEngineImpl = nullptr;
            return false;
        }
        // Its players poll on the director's scheduler: they end before it.
        AudioEnginesEnd::registerWithDirector();
    }
    if (_threadPool == nullptr) _threadPool = new (std::nothrow) AudioTaskPool(4);
    return true;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile) {
    if (!lazyInit()) return NO_INSTANCE;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        UnloadableFiles::notFound("AudioEngine", filePath);
        return NO_INSTANCE;
    }

    // The default usage serves plays without a profile and plays that pass the default profile
    // itself. Another profile is copied into the entry of its name, whose ids and last play time
    // stay, so the limits count per name and not per object.
    ProfileUsage* usage = _defaultProfileUsage;
    if (profile != nullptr && (usage == nullptr || profile != &usage->profile)) {
        usage = &_profileTable[profile->name];
        usage->profile = *profile;
    }
    // Paused and starting instances count too, since they have records.
    if (static_cast<int>(_instanceTable.size()) >= _instanceLimit) {
        lark::log("Fail to play %s cause by limited max instance of AudioEngine",
                  printableName(filePath).c_str());
        return NO_INSTANCE;
    }
    if (usage != nullptr) {
        // With maxInstances 2 and two live ids, a third play is refused until one of them is
        // removed.
        if (usage->profile.maxInstances != 0 && usage->audioIds.size() >= usage->profile.maxInstances) {
            lark::log("Fail to play %s cause by limited max instance of AudioProfile",
                      printableName(filePath).c_str());
            return NO_INSTANCE;
        }
        if (usage->profile.minDelay > kNoDelay) {
            const double now = utils::gettime();
            // With a minDelay of 0.5 and a last play at 10.0, a play at 10.3 is refused and one at
            // 10.6 goes through.
            if (usage->lastPlayTime > kNoDelay && now - usage->lastPlayTime <= usage->profile.minDelay) {
                lark::log("Fail to play %s cause by limited minimum delay", printableName(filePath).c_str());
                return NO_INSTANCE;
            }
        }
    }
    volume = clampVolume(volume);
    // Nothing is entered before the back end gives an id, so a failed start neither uses up a
    // limit nor begins a new delay.
    const int audioId = _audioEngineImpl->startInstance(filePath, loop, volume);
    if (audioId == NO_INSTANCE) return NO_INSTANCE;

    // Finds the existing list of the path or makes an empty one; the record below keeps the
    // address of the key, not a copy of the path.
    auto path = _pathTable.try_emplace(filePath).first;
    path->second.push_back(audioId);
    InstanceRecord& record = _instanceTable[audioId];
    record = InstanceRecord();
    record.filePath = &path->first;
    record.volume = volume;
    record.loop = loop;
    if (usage != nullptr) {
        usage->lastPlayTime = utils::gettime();
        usage->audioIds.push_back(audioId);
    }
    record.profileUsage = usage;
    return audioId;
}

void AudioEngine::setLoop(int audioId, bool loop) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end() || it->second.loop == loop) return;
    _audioEngineImpl->setLoop(audioId, loop);
    it->second.loop = loop;
}

bool AudioEngine::isLoop(int audioId) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end()) {
        lark::log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioId);
        return false;
    }
    return it->second.loop;
}

// Clamping comes before the comparison, so asking for 1.5 on a sound at 1.0 does not reach the
// back end.
void AudioEngine::setVolume(int audioId, float volume) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end()) return;
    volume = clampVolume(volume);
    if (it->second.volume != volume) {
        _audioEngineImpl->setVolume(audioId, volume);
        it->second.volume = volume;
    }
}

float AudioEngine::getVolume(int audioId) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end()) {
        lark::log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioId);
        return 0.0f;
    }
    return it->second.volume;
}

void AudioEngine::switchPaused(int audioId, InstanceRecord& record, bool paused) {
    // Only the exact opposite state is switched, so pausing twice calls the back end once and a
    // STARTING record is left alone.
    const InstanceState from = paused ? InstanceState::PLAYING : InstanceState::PAUSED;
    if (record.state != from) return;
    // The record follows the request whatever the back end answered.
    if (paused) {
        _audioEngineImpl->pause(audioId);
    } else {
        _audioEngineImpl->resume(audioId);
    }
    record.state = paused ? InstanceState::PAUSED : InstanceState::PLAYING;
}

void AudioEngine::pause(int audioId) {
    auto it = _instanceTable.find(audioId);
    if (it != _instanceTable.end()) switchPaused(audioId, it->second, true);
}

void AudioEngine::pauseAll() {
    for (auto& entry : _instanceTable) switchPaused(entry.first, entry.second, true);
}

void AudioEngine::resume(int audioId) {
    auto it = _instanceTable.find(audioId);
    if (it != _instanceTable.end()) switchPaused(audioId, it->second, false);
}

void AudioEngine::resumeAll() {
    for (auto& entry : _instanceTable) switchPaused(entry.first, entry.second, false);
}

// Starts a fresh list each time, so ids from an earlier background phase are not resumed by
// mistake.
void AudioEngine::pauseForBackground() {
    _pausedForBackground.clear();
    _backgroundGeneration = _generation;
    if (_audioEngineImpl == nullptr) return;
    for (auto& entry : _instanceTable) {
        if (entry.second.state == InstanceState::PLAYING) {
            switchPaused(entry.first, entry.second, true);
        } else if (entry.second.state == InstanceState::STARTING) {
            // Its source may already sound: its started notice waits for
            // the frames the background stops.
            _audioEngineImpl->pause(entry.first);
        } else {
            continue;
        }
        // A sound the game had already paused was skipped above and so is not resumed later.
        _pausedForBackground.push_back(entry.first);
    }
}

void AudioEngine::resumeFromBackground() {
    std::vector<int> paused;
    // Taking the list out empties it on every path, so a second call resumes nothing.
    paused.swap(_pausedForBackground);
    // An engine ended meanwhile has no such ids (new ones may reuse them).
    if (_audioEngineImpl == nullptr || _backgroundGeneration != _generation) return;
    for (int audioId : paused) {
        auto it = _instanceTable.find(audioId);
        if (it == _instanceTable.end()) continue;
        if (it->second.state == InstanceState::PAUSED) {
            switchPaused(audioId, it->second, false);
        } else if (it->second.state == InstanceState::STARTING && _audioEngineImpl->isSourcePaused(audioId)) {
            // The record does not show that a starting source was paused, which is why the back
            // end was asked. The state stays STARTING until the started notice arrives.
            _audioEngineImpl->resume(audioId);
        }
    }
}

void AudioEngine::stop(int audioId) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end()) return;
    _audioEngineImpl->stopInstance(audioId);
    // Looks the id up anew instead of using the iterator from before the back end call, and does
    // nothing if the record is already gone.
    forgetInstance(audioId);
}

void AudioEngine::removeFromUsage(InstanceRecord& record, int audioId) {
    if (record.profileUsage != nullptr) record.profileUsage->audioIds.remove(audioId);
}

void AudioEngine::forgetInstance(int audioId) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end()) return;
    removeFromUsage(it->second, audioId);
    // The path is read through the record, so this must come before the erase.
    auto path = _pathTable.find(*it->second.filePath);
    if (path != _pathTable.end()) path->second.remove(audioId);
    _instanceTable.erase(it);
}

void AudioEngine::stopAll() {
    if (_audioEngineImpl == nullptr) return;
    _audioEngineImpl->stopAllInstances();
    // Usages outlive the records, so each id has to be taken out of its list; otherwise stopped
    // sounds would still count against maxInstances. The last play times stay, so a minimum delay
    // still holds after stopAll.
    for (auto& entry : _instanceTable) removeFromUsage(entry.second, entry.first);
    _pathTable.clear();
    _instanceTable.clear();
}

void AudioEngine::uncache(const std::string& filePath) {
    auto path = _pathTable.find(filePath);
    if (path != _pathTable.end()) {
        // A copy, so that the loop does not depend on the list staying unchanged while instances
        // are stopped.
        const std::vector<int> ids(path->second.begin(), path->second.end());
        for (int audioId : ids) {
            _audioEngineImpl->stopInstance(audioId);
            auto record = _instanceTable.find(audioId);
            if (record != _instanceTable.end()) {
                removeFromUsage(record->second, audioId);
                _instanceTable.erase(record);
            }
        }
        // The records that pointed at this key are gone by now.
        _pathTable.erase(filePath);
    }
    // Runs even when no instance used the path, as a preloaded file can have a cache without ever
    // being played.
    if (_audioEngineImpl != nullptr) _audioEngineImpl->dropCache(filePath);
}

void AudioEngine::uncacheAll() {
    if (_audioEngineImpl == nullptr) return;
    stopAll();
    _audioEngineImpl->dropAllCaches();
}

float AudioEngine::getDuration(int audioId) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end() || it->second.state == InstanceState::STARTING) return TIME_UNSET;
    // The back end is asked until it gives a value other than TIME_UNSET, which is then kept in
    // the record.
    if (it->second.duration == TIME_UNSET) it->second.duration = _audioEngineImpl->instanceDuration(audioId);
    return it->second.duration;
}

bool AudioEngine::setCurrentTime(int audioId, float seconds) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end() || it->second.state == InstanceState::STARTING) return false;
    return _audioEngineImpl->setCurrentTime(audioId, seconds);
}

float AudioEngine::getCurrentTime(int audioId) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end() || it->second.state == InstanceState::STARTING) return 0.0f;
    return _audioEngineImpl->getCurrentTime(audioId);
}

void AudioEngine::setFinishCallback(int audioId,
                                    const std::function<void(int, const std::string&)>& callback) {
    if (_instanceTable.find(audioId) == _instanceTable.end()) return;
    _audioEngineImpl->setInstanceFinishCallback(audioId, callback);
}

// A lower limit stops nothing: with 10 live instances and a new limit of 5, plays are refused
// until fewer than 5 are left.
bool AudioEngine::setMaxAudioInstance(int maxInstances) {
    if (maxInstances < 1 || maxInstances > kMaxInstances) return false;
    _instanceLimit = maxInstances;
    return true;
}

int AudioEngine::getMaxAudioInstance() {
    return _instanceLimit;
}

AudioEngine::InstanceState AudioEngine::getState(int audioId) {
    auto it = _instanceTable.find(audioId);
    return it == _instanceTable.end() ? InstanceState::INVALID : it->second.state;
}

// Points at the stored profile, so changes made through it apply to later limit checks.
AudioProfile* AudioEngine::getProfile(int audioId) {
    auto it = _instanceTable.find(audioId);
    if (it == _instanceTable.end() || it->second.profileUsage == nullptr) return nullptr;
    return &it->second.profileUsage->profile;
}

AudioProfile* AudioEngine::getDefaultProfile() {
    if (_defaultProfileUsage == nullptr) _defaultProfileUsage = new ProfileUsage();
    return &_defaultProfileUsage->profile;
}

// A name is known only once a play2d call has got as far as storing its profile.
AudioProfile* AudioEngine::getProfile(const std::string& profileName) {
    auto it = _profileTable.find(profileName);
    return it == _profileTable.end() ? nullptr : &it->second.profile;
}

void AudioEngine::preload(const std::string& filePath, std::function<void(bool)> callback) {
    lazyInit();
    if (_audioEngineImpl == nullptr) return;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        UnloadableFiles::notFound("AudioEngine", filePath);
        // The answer comes before preload returns, not in a later frame.
        if (callback) callback(false);
        return;
    }
    _audioEngineImpl->preload(filePath, callback);
}

void AudioEngine::end() {
    // The pool first: its workers finish the task they run, and tasks still
    // queued are dropped (their caches are marked skipped).
    delete _threadPool;
    _threadPool = nullptr;
    delete _audioEngineImpl;
    _audioEngineImpl = nullptr;
    // No record may outlive the back end or the default profile usage; a
    // started notice still queued for the main thread is ignored.
    for (auto& entry : _instanceTable) removeFromUsage(entry.second, entry.first);
    // The named profiles and the instance limit are kept for the next engine.
    _instanceTable.clear();
    _pathTable.clear();
    // Its profile is a plain native a binding may be using right now: stale
    // for scripts at once, deleted when no binding can be using it.
    if (_defaultProfileUsage != nullptr) {
        lark::announcePlainNativeEnd(&_defaultProfileUsage->profile);
        lark::deletePlainNative(_defaultProfileUsage);
        _defaultProfileUsage = nullptr;
    }
    // A new engine may give out the same ids, so the id alone could not tell an old notice from a
    // new one.
    ++_generation;
}

void AudioEngine::runInBackground(const std::function<void()>& task) {
    lazyInit();
    // Without a back end or a pool the task is dropped and never runs.
    if (_audioEngineImpl != nullptr && _threadPool != nullptr) _threadPool->addTask(task);
}

unsigned int AudioEngine::generation() {
    return _generation;
}

// An id that was stopped before its notice came is no longer in the table and is passed over.
void AudioEngine::onInstanceStarted(unsigned int generation, int audioId) {
    if (generation != _generation) return;
    auto it = _instanceTable.find(audioId);
    if (it != _instanceTable.end()) it->second.state = InstanceState::PLAYING;
}

}  // namespace experimental
}  // namespace lark
