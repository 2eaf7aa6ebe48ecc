/*
 * Plays sounds from numbered buffers on a limited set of OpenAL sources. A load fills a buffer
 * slot; playSound() then asks a source group for a source, attaches the buffer and starts it,
 * while soundSourceForSound() reserves a source for a handle. One recursive mutex guards sources,
 * buffers and groups, because methods that hold it call one another. The constructor opens the
 * shared OpenAL context, and a later load tries again if no device could be opened. The destructor
 * waits for loading threads, then frees sources before buffers and gives the context back last.
 */
#include "lark/audio/ios/CDSoundEngine.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "lark/audio/ios/AudioLog.h"
#include "lark/audio/ios/CDAsynchBufferLoader.h"
#include "lark/audio/ios/CDSoundSource.h"
#include "lark/audio/ios/CDUtilities.h"
#include "lark/audio/ios/SharedOpenALContext.h"
#include "lark/audio/ios/SoundDataReader.h"
#include "lark/audio/ios/SoundMemory.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/ThreadStart.h"
#include "lark/platform/standin/MainThread.h"
#include "lark/platform/standin/NotificationCenter.h"

namespace lark {

const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

namespace {

std::atomic<double> mixerOutputRate{0.0};
// Tells a rate that was set from the initial 0.0; until it is true, initOpenAL() uses the default
// rate.
std::atomic<bool> mixerOutputRateSet{false};

using MixerOutputRateProc = ALvoid(AL_APIENTRY*)(const ALdouble);

// Looked up once and kept. The result is null where the platform lacks the call, and initOpenAL()
// then skips it.
MixerOutputRateProc mixerOutputRateFunction() {
    static const MixerOutputRateProc function =
        reinterpret_cast<MixerOutputRateProc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    return function;
}

using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace

// The rate is stored before the flag, so a thread that sees the flag also sees the rate. It is
// read only in initOpenAL(), so set it before creating the engine.
void CDSoundEngine::setMixerSampleRate(double rate) {
    mixerOutputRate.store(rate);
    mixerOutputRateSet.store(true);
}

CDSoundEngine::CDSoundEngine() {
    Lock guard(_mutexBufferLoad);
    _asynchLoadProgress.store(0.0f);
    _bufferTotal = CD_BUFFERS_START;
    // The slots must exist before lazyInitOpenAL(), since generateBuffers() writes into them by
    // index.
    _buffers.resize(_bufferTotal);
    lazyInitOpenAL();
}

CDSoundEngine::~CDSoundEngine() {
    // Loaders load through this engine: they finish (or give up) first.
    _stopLoading.store(true);
    // Joined before the mutex is taken: a loader needs that mutex in loadBufferFromData(), so
    // waiting for it while holding the mutex would never end.
    joinLoaders();
    Lock guard(_mutexBufferLoad);
    // Handles are reference counted and can outlive the engine, so those still registered are told
    // before their sources are deleted.
    for (CDSoundSource* handle : _handles) {
        handle->_engineGone();
    }
    _handles.clear();
    // Without a context there is nothing to delete, and the release below must match only an
    // acquire that was READY.
    if (_context == nullptr) {
        return;
    }
    {
        // The sources and buffers belong to the context shared with the
        // audio engine, which may outlive this engine.
        SharedOpenALContext::CurrentScope current;
        stopAllSounds();
        _sourceGroups.clear();
        for (CDSourceInfo& source : _sources) {
            if (source.usable) {
                // OpenAL refuses to delete a buffer that a source still holds, so the sources drop
                // their buffers and go first.
                alSourcei(source.sourceId, AL_BUFFER, 0);
                alDeleteSources(1, &source.sourceId);
                noteError();
            }
        }
        for (CDBufferInfo& buffer : _buffers) {
            releaseHeldBytes(buffer);
            alDeleteBuffers(1, &buffer.bufferId);
        }
        _buffers.clear();
    }
    _context = nullptr;
    SharedOpenALContext::release();
}

void CDSoundEngine::joinLoaders() {
    std::vector<std::thread> loaders;
    {
        std::lock_guard<std::mutex> guard(_loadersLock);
        // Swapped out so that the list lock is not held during the joins, which can take as long
        // as a load.
        loaders.swap(_loaders);
    }
    for (std::thread& loader : loaders) {
        loader.join();
    }
}

// Does nothing once the engine works. After a failure the working flag stays false, so the next
// loadBufferFromData() tries again. On success all sources form one group, number 0, until the
// caller defines others.
void CDSoundEngine::lazyInitOpenAL() {
    if (_functioning.load()) {
        return;
    }
    if (!initOpenAL()) {
        return;
    }
    const int all[] = {_sourceTotal};
    setUpSourceGroups(all, 1);
    _masterGain = 1.0f;
    _preMuteGain = _masterGain;
    _mute = false;
    _enabled = true;
    testGetGain();
    _functioning.store(true);
}

bool CDSoundEngine::initOpenAL() {
    _context = nullptr;
    const double rate = mixerOutputRateSet.load() ? mixerOutputRate.load() : CD_SAMPLE_RATE_DEFAULT;
    if (MixerOutputRateProc setRate = mixerOutputRateFunction()) {
        setRate(rate);
    }
    // Without the platform's rate call the rate goes to the context (when
    // this engine is the one that opens it).
    ALCenum contextError = ALC_NO_ERROR;
    switch (SharedOpenALContext::acquire(static_cast<int>(rate), &contextError)) {
        case SharedOpenALContext::Result::NO_DEVICE:
            LARK_SOUND_LOG("E", "CDSoundEngine", "no audio device could be opened");
            return false;
        case SharedOpenALContext::Result::NO_CONTEXT:
            LARK_SOUND_LOG("E", "CDSoundEngine", "no OpenAL context on the device: %x", contextError);
            return true;
        case SharedOpenALContext::Result::READY:
            break;
    }
    _context = SharedOpenALContext::context();
    generateBuffers(0, _bufferTotal - 1);
    generateSources();
    alGetError();
    return true;
}

// Both indexes are inclusive. A slot whose OpenAL name could not be made is marked CD_BS_FAILED; a
// later load into it goes through unloadBufferLocked(), which asks for a new name.
void CDSoundEngine::generateBuffers(int startIndex, int endIndex) {
    for (int i = startIndex; i <= endIndex; ++i) {
        CDBufferInfo& buffer = _buffers[i];
        alGenBuffers(1, &buffer.bufferId);
        buffer.bufferData = nullptr;
        buffer.bufferState = alGetError() == AL_NO_ERROR ? CD_BS_EMPTY : CD_BS_FAILED;
    }
}

// Finds out how many sources OpenAL will give by creating them until one fails or CD_MAX_SOURCES
// is reached. The usable ones therefore fill indexes 0 to _sourceTotal - 1 without gaps, which the
// loops over _sourceTotal rely on.
void CDSoundEngine::generateSources() {
    _sourceTotal = 0;
    for (CDSourceInfo& source : _sources) {
        source = CDSourceInfo();
    }
    while (_sourceTotal < CD_MAX_SOURCES) {
        CDSourceInfo& source = _sources[_sourceTotal];
        alGenSources(1, &source.sourceId);
        if (alGetError() != AL_NO_ERROR) {
            break;
        }
        alSourcei(source.sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &source.sourceId);
            break;
        }
        source.usable = true;
        source.attachedBufferId = 0;
        ++_sourceTotal;
    }
}

// Writes two different gains and reads the second back; only an exact 0.7f counts as working, so a
// getter that leaves the variable at 0 is found out. Source 0 is used, so there must be at least
// one.
void CDSoundEngine::testGetGain() {
    if (_sourceTotal == 0) {
        _getGainWorks = false;
        return;
    }
    const ALuint source = _sources[0].sourceId;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    float gain = 0.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    _getGainWorks = gain == 0.7f;
    _sourceGains[0] = gain;
}

// Deals out source indexes in order, one run per group. Each status holds the index shifted left
// by one, with bit 0 as the lock: sizes {2, 3} give statuses 0, 2 for group 0 and 4, 6, 8 for
// group 1. Negative sizes count as 0. Groups may ask for more sources than exist; the search later
// skips the surplus.
void CDSoundEngine::setUpSourceGroups(const int* definitions, int total) {
    _sourceGroups.assign(std::max(total, 0), CDSourceGroup());
    int first = 0;
    for (int i = 0; i < total; ++i) {
        CDSourceGroup& group = _sourceGroups[i];
        group.totalSources = std::max(definitions[i], 0);
        for (int j = 0; j < group.totalSources; ++j) {
            group.sourceStatuses.push_back((first + j) << 1);
        }
        first += group.totalSources;
    }
    if (first > _sourceTotal) {
        LARK_SOUND_LOG("W", "CDSoundEngine",
                       "source groups ask for %d sources, %d exist: the rest stay silent", first,
                       _sourceTotal);
    }
}

void CDSoundEngine::redefineSourceGroups(const int* definitions, int total) {
    Lock guard(_mutexBufferLoad);
    if (!_sourceGroups.empty()) {
        // Sounds are stopped while the old groups still exist, so none plays on under a new
        // grouping.
        stopAllSounds();
        _sourceGroups.clear();
    }
    setUpSourceGroups(definitions, total);
}

void CDSoundEngine::defineSourceGroups(const std::vector<int>& sourcesPerGroup) {
    redefineSourceGroups(sourcesPerGroup.data(), static_cast<int>(sourcesPerGroup.size()));
}

void CDSoundEngine::defineSourceGroups(const int* definitions, int total) {
    if (definitions == nullptr && total > 0) {
        LARK_SOUND_LOG("E", "CDSoundEngine", "defineSourceGroups: no definitions for %d groups", total);
        return;
    }
    redefineSourceGroups(definitions, total);
}

int CDSoundEngine::sourceGroupTotal() const {
    Lock guard(_mutexBufferLoad);
    return static_cast<int>(_sourceGroups.size());
}

bool CDSoundEngine::validGroup(int sourceGroupId) const {
    return sourceGroupId >= 0 && sourceGroupId < static_cast<int>(_sourceGroups.size());
}

// Walks the group once in a circle from startIndex and takes the first source that is unlocked and
// usable. In a group of 3 with startIndex 2 it tries positions 2, 0, 1; if 2 is taken, the next
// search starts at 0. An interruptible group may yield a source that is still playing, which the
// caller then stops; a non-interruptible one skips it. An empty group or an unknown id gives
// NO_SOURCE_ID.
int CDSoundEngine::sourceIndexForSourceGroup(int sourceGroupId) {
    if (!validGroup(sourceGroupId)) {
        return static_cast<int>(NO_SOURCE_ID);
    }
    CDSourceGroup& group = _sourceGroups[sourceGroupId];
    const int count = group.totalSources;
    int position = group.startIndex;
    for (int walked = 0; walked < count; ++walked, position = (position + 1) % count) {
        const int status = group.sourceStatuses[position];
        const int sourceIndex = status >> 1;
        // The bound is tested before the array is read, because a group may list indexes beyond
        // the source array.
        if ((status & 1) != 0 || sourceIndex >= CD_MAX_SOURCES || !_sources[sourceIndex].usable) {
            continue;
        }
        if (group.nonInterruptible) {
            ALint state = 0;
            alGetSourcei(_sources[sourceIndex].sourceId, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) {
                continue;
            }
        }
        group.currentIndex = position;
        group.startIndex = position + 1 >= count ? 0 : position + 1;
        return sourceIndex;
    }
    return static_cast<int>(NO_SOURCE_ID);
}

// The caller must hold _mutexBufferLoad; the public validateBufferId() takes it first.
bool CDSoundEngine::validBufferLocked(int soundId) const {
    return soundId >= 0 && soundId < _bufferTotal && _buffers[soundId].bufferState == CD_BS_LOADED;
}

void CDSoundEngine::noteError() {
    _lastErrorCode.store(alGetError());
}

// Observers are told on the main thread: at once if this is it, otherwise through the main thread
// queue, since playSound() may run elsewhere.
void CDSoundEngine::postBadContextIfNoneCurrent() {
    if (alcGetCurrentContext() != nullptr) {
        return;
    }
    auto post = [] { standin::NotificationCenter::getDefault()->postNotificationName(kCDN_BadAlContext); };
    if (standin::MainThread::isCurrent()) {
        post();
    } else {
        MainThreadQueue::post(post, "CDSoundEngine");
    }
}

// Returns the OpenAL source id for use with stopSound() and its relatives, or a marker.
// MUTED_SOUND_ID means the sound was not tried: engine disabled or not working, buffer not loaded,
// or group blocked. NO_SOURCE_ID means that no source was free or that starting failed.
ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                bool loop) {
    Lock guard(_mutexBufferLoad);
    if (!_enabled || !_functioning.load() || !validBufferLocked(soundId)) {
        return MUTED_SOUND_ID;
    }
    if (validGroup(sourceGroupId) && _sourceGroups[sourceGroupId].blocked) {
        return MUTED_SOUND_ID;
    }
    const int sourceIndex = sourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(NO_SOURCE_ID)) {
        return NO_SOURCE_ID;
    }
    CDSourceInfo& source = _sources[sourceIndex];
    alGetError();
    ALint state = 0;
    alGetSourcei(source.sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        // OpenAL rejects a new buffer on a source that is playing, so the old sound is cut off
        // first.
        alSourceStop(source.sourceId);
    }
    alSourcei(source.sourceId, AL_BUFFER, static_cast<ALint>(_buffers[soundId].bufferId));
    alSourcef(source.sourceId, AL_PITCH, pitch);
    alSourcei(source.sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Stored without the master gain, so applyMasterGain() can work out the product afresh when
    // the master changes.
    _sourceGains[sourceIndex] = gain;
    alSourcef(source.sourceId, AL_GAIN, gain * _masterGain);
    alSource3f(source.sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    // Clears errors from the settings above, so the check below judges only the start itself.
    alGetError();
    alSourcePlay(source.sourceId);
    const ALenum error = alGetError();
    _lastErrorCode.store(error);
    if (error == AL_NO_ERROR) {
        // unloadBufferLocked() uses this record to find the sources it must detach.
        source.attachedBufferId = _buffers[soundId].bufferId;
        return source.sourceId;
    }
    LARK_SOUND_LOG("E", "CDSoundEngine", "playSound: starting sound %d failed: %x", soundId, error);
    postBadContextIfNoneCurrent();
    return NO_SOURCE_ID;
}

// Guards calls that take an id from outside: the OpenAL context is shared, so a valid id could
// belong to someone else.
bool CDSoundEngine::ownsSource(ALuint sourceId) const {
    for (int i = 0; i < _sourceTotal; ++i) {
        if (_sources[i].usable && _sources[i].sourceId == sourceId) {
            return true;
        }
    }
    return false;
}

namespace {

// Markers stand for "nothing played": acting on them is quietly nothing.
bool isMarker(ALuint sourceId) {
    return sourceId == MUTED_SOUND_ID || sourceId == NO_SOURCE_ID;
}

}  // namespace

void CDSoundEngine::stopSound(ALuint sourceId) {
    Lock guard(_mutexBufferLoad);
    if (!_functioning.load()) {
        return;
    }
    if (!ownsSource(sourceId)) {
        if (!isMarker(sourceId)) {
            LARK_SOUND_LOG("W", "CDSoundEngine", "stopSound: %u is not a source of this engine", sourceId);
        }
        return;
    }
    alSourceStop(sourceId);
    // Read and dropped, so that a later check does not take this error for its own.
    alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId) {
    Lock guard(_mutexBufferLoad);
    if (!_functioning.load()) {
        return;
    }
    if (!ownsSource(sourceId)) {
        if (!isMarker(sourceId)) {
            LARK_SOUND_LOG("W", "CDSoundEngine", "pauseSound: %u is not a source of this engine", sourceId);
        }
        return;
    }
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId) {
    Lock guard(_mutexBufferLoad);
    if (!_functioning.load()) {
        return;
    }
    if (!ownsSource(sourceId)) {
        if (!isMarker(sourceId)) {
            LARK_SOUND_LOG("W", "CDSoundEngine", "resumeSound: %u is not a source of this engine", sourceId);
        }
        return;
    }
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused source is started: OpenAL would restart a playing one from the beginning and
    // set a stopped one going again.
    if (state == AL_PAUSED) {
        alSourcePlay(sourceId);
    }
    alGetError();
}

// Needs no check that the engine works, since with no sources the loop does nothing. Sources
// locked by handles are stopped too.
void CDSoundEngine::stopAllSounds() {
    Lock guard(_mutexBufferLoad);
    for (int i = 0; i < _sourceTotal; ++i) {
        alSourceStop(_sources[i].sourceId);
    }
    alGetError();
}

// pauseSound() takes the same mutex again, which works only because it is recursive.
void CDSoundEngine::pauseAllSounds() {
    Lock guard(_mutexBufferLoad);
    for (int i = 0; i < _sourceTotal; ++i) {
        pauseSound(_sources[i].sourceId);
    }
    alGetError();
}

// Restarts every paused source of the engine, including those paused one by one through
// pauseSound().
void CDSoundEngine::resumeAllSounds() {
    Lock guard(_mutexBufferLoad);
    for (int i = 0; i < _sourceTotal; ++i) {
        resumeSound(_sources[i].sourceId);
    }
    alGetError();
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    Lock guard(_mutexBufferLoad);
    if (!_functioning.load() || !validGroup(sourceGroupId)) {
        return;
    }
    for (const int status : _sourceGroups[sourceGroupId].sourceStatuses) {
        // The shift drops the lock bit, so sources reserved for handles are stopped as well.
        // Indexes beyond the existing sources are passed over.
        const int sourceIndex = status >> 1;
        if (sourceIndex < _sourceTotal) {
            alSourceStop(_sources[sourceIndex].sourceId);
        }
    }
    alGetError();
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    Lock guard(_mutexBufferLoad);
    if (validGroup(sourceGroupId)) {
        _sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
    }
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    Lock guard(_mutexBufferLoad);
    if (!validGroup(sourceGroupId)) {
        return;
    }
    _sourceGroups[sourceGroupId].blocked = enabled;
    if (enabled) {
        stopSourceGroup(sourceGroupId);
    }
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    Lock guard(_mutexBufferLoad);
    if (!validGroup(sourceGroupId)) {
        LARK_SOUND_LOG("E", "CDSoundEngine", "sourceGroupEnabled: no source group %d", sourceGroupId);
        return false;
    }
    return _sourceGroups[sourceGroupId].blocked;
}

// Growing the vector may move its slots, so references to a CDBufferInfo taken earlier are no
// longer valid. Old slots keep their OpenAL names; only the added range gets new ones.
bool CDSoundEngine::resizeBuffers(int increment) {
    const int oldTotal = _bufferTotal;
    _buffers.resize(static_cast<size_t>(oldTotal) + increment);
    _bufferTotal = oldTotal + increment;
    generateBuffers(oldTotal, _bufferTotal - 1);
    return true;
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq) {
    return loadBufferFromData(soundId, soundData, format, size, freq, "sound " + std::to_string(soundId));
}

// Fills a slot in a fixed order: set up OpenAL if needed, grow the table, empty a used slot,
// reserve memory, then copy. The slot becomes CD_BS_LOADED only after OpenAL has accepted the
// samples, and playSound() plays nothing from it before that.
bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq, const std::string& name) {
    Lock guard(_mutexBufferLoad);
    lazyInitOpenAL();
    if (soundId < 0 || !_functioning.load()) {
        return false;
    }
    if (soundId >= _bufferTotal) {
        // Growth in whole steps; computed wide so a huge id cannot wrap.
        const int64_t needed = int64_t{soundId} + 1 - _bufferTotal;
        // Rounds up to whole steps: if the step were 32 and the total 64, id 70 would need 7 more
        // slots, giving (7 + 31) / 32 = 1 step and a total of 96.
        const int64_t steps = (needed + CD_BUFFERS_INCREMENT - 1) / CD_BUFFERS_INCREMENT;
        const int64_t increment = steps * CD_BUFFERS_INCREMENT;
        constexpr int64_t kMaxBuffers = 1 << 20;
        if (_bufferTotal + increment > kMaxBuffers || !resizeBuffers(static_cast<int>(increment))) {
            LARK_SOUND_LOG("E", "CDSoundEngine", "loadBufferFromData: sound id %d is out of reach", soundId);
            return false;
        }
    }
    // Taken after the growth above, which may have moved the slots.
    CDBufferInfo& buffer = _buffers[soundId];
    if (soundData == nullptr) {
        buffer.bufferState = CD_BS_FAILED;
        return false;
    }
    // A slot that was loaded or has failed is emptied first, which also stops sources using it and
    // gives it a fresh OpenAL name.
    if (buffer.bufferState != CD_BS_EMPTY && !unloadBufferLocked(soundId)) {
        return false;
    }
    // OpenAL keeps a copy of the samples as long as the buffer lives.
    const uint64_t held = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (!SoundMemory::reserve(held, name)) {
        buffer.bufferState = CD_BS_FAILED;
        return false;
    }
    alBufferData(buffer.bufferId, format, soundData, size, freq);
    const ALenum error = alGetError();
    _lastErrorCode.store(error);
    if (error != AL_NO_ERROR) {
        // The reservation is undone because heldBytes is not set yet, so no later unload would
        // return these bytes.
        SoundMemory::release(held);
        LARK_SOUND_LOG("E", "CDSoundEngine", "loadBufferFromData: OpenAL refused sound %d: %x", soundId,
                       error);
        buffer.bufferState = CD_BS_FAILED;
        return false;
    }
    buffer.heldBytes = held;
    buffer.format = format;
    buffer.sizeInBytes = size;
    buffer.frequencyInHertz = freq;
    buffer.bufferState = CD_BS_LOADED;
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    Lock guard(_mutexBufferLoad);
    return unloadBufferLocked(soundId);
}

// The caller holds the mutex. Empties a slot but keeps it usable: sources attached to it are
// stopped and detached, its memory count is returned, and its OpenAL buffer is replaced by a new
// empty one. An id outside the table gives false.
bool CDSoundEngine::unloadBufferLocked(int soundId) {
    if (soundId < 0 || soundId >= _bufferTotal) {
        return false;
    }
    CDBufferInfo& buffer = _buffers[soundId];
    for (int i = 0; i < _sourceTotal; ++i) {
        CDSourceInfo& source = _sources[i];
        if (source.attachedBufferId == buffer.bufferId) {
            alSourceStop(source.sourceId);
            // Buffer 0 detaches the source; the delete below would fail while a source still held
            // this buffer.
            alSourcei(source.sourceId, AL_BUFFER, 0);
            if (alGetError() == AL_NO_ERROR) {
                source.attachedBufferId = 0;
            }
        }
    }
    releaseHeldBytes(buffer);
    alDeleteBuffers(1, &buffer.bufferId);
    ALenum error = alGetError();
    _lastErrorCode.store(error);
    if (error != AL_NO_ERROR) {
        buffer.bufferState = CD_BS_FAILED;
        return false;
    }
    alGenBuffers(1, &buffer.bufferId);
    error = alGetError();
    _lastErrorCode.store(error);
    if (error != AL_NO_ERROR) {
        buffer.bufferState = CD_BS_FAILED;
        return false;
    }
    buffer.bufferState = CD_BS_EMPTY;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId) const {
    Lock guard(_mutexBufferLoad);
    return validBufferLocked(soundId);
}

// Bytes times seconds-per-byte factor over rate, where the factor is one over the bytes in a
// sample frame. For 16-bit stereo at 44100 Hz, 176400 bytes give 0.25 * 176400 / 44100 = 1 second.
// A format not listed gives 0, and a sound that is not loaded gives -1.
float CDSoundEngine::bufferDurationInSeconds(int soundId) const {
    Lock guard(_mutexBufferLoad);
    if (!validBufferLocked(soundId)) {
        return -1.0f;
    }
    const CDBufferInfo& buffer = _buffers[soundId];
    float factor = 0.0f;
    switch (buffer.format) {
        case AL_FORMAT_MONO8:
            factor = 1.0f;
            break;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8:
            factor = 0.5f;
            break;
        case AL_FORMAT_STEREO16:
            factor = 0.25f;
            break;
        default:
            break;
    }
    return factor * buffer.sizeInBytes / buffer.frequencyInHertz;
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) const {
    Lock guard(_mutexBufferLoad);
    return validBufferLocked(soundId) ? _buffers[soundId].sizeInBytes : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) const {
    Lock guard(_mutexBufferLoad);
    return validBufferLocked(soundId) ? _buffers[soundId].frequencyInHertz : -1;
}

int CDSoundEngine::bufferTotal() const {
    Lock guard(_mutexBufferLoad);
    return _bufferTotal;
}

// Reads the file before any lock is taken, so playing is not held up by slow reading;
// loadBufferFromData() locks for the copy alone. Without a path the slot is left as it was.
bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) {
        LARK_SOUND_LOG("E", "CDSoundEngine", "loadBuffer: no file for sound %d", soundId);
        return false;
    }
    std::optional<OpenALAudioData> data = readAudioDataForOpenAL(path);
    if (!data) {
        // Null data makes loadBufferFromData() mark the slot as failed.
        return loadBufferFromData(soundId, nullptr, 0, 0, 0);
    }
    return loadBufferFromData(soundId, data->bytes.data(), data->format, data->size(), data->frequency, path);
}

void CDSoundEngine::releaseHeldBytes(CDBufferInfo& buffer) {
    SoundMemory::release(buffer.heldBytes);
    // Zeroed so that a second call for the same slot gives nothing back twice.
    buffer.heldBytes = 0;
}

// Starts one thread per call. The lambda shares ownership of the loader, so it lives until the
// thread is done, but holds the engine as a bare pointer; that holds good because the destructor
// sets _stopLoading and joins the threads in _loaders.
void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& loadRequests) {
    setAsynchLoadProgress(0.0f);
    auto loader = std::make_shared<CDAsynchBufferLoader>(loadRequests, this);
    std::thread thread;
    std::string cause;
    if (!ThreadStart::start(
            thread, "CDSoundEngine", [loader, this] { loader->main(_stopLoading); }, &cause)) {
        // Loaded here instead; the completion still arrives in a later frame.
        LARK_SOUND_LOG("E", "CDSoundEngine", "cannot start a loading thread (%s); loading on this thread",
                       cause.c_str());
        loader->main(_stopLoading);
        return;
    }
    std::lock_guard<std::mutex> guard(_loadersLock);
    _loaders.push_back(std::move(thread));
}

// While muted this reports the gain that unmuting will bring back, not the 0 in force.
float CDSoundEngine::masterGain() const {
    return _mute ? _preMuteGain : _masterGain;
}

void CDSoundEngine::setMasterGain(float gain) {
    if (_mute) {
        _preMuteGain = gain;
    } else {
        _masterGain = gain;
        applyMasterGain();
    }
}

// Mute works by setting the master gain to 0 and keeping the old one aside: with a master of 0.6,
// muting stores 0.6 and applies 0, and unmuting applies 0.6 again. The early return matters, since
// muting twice would store 0 as the gain to restore.
void CDSoundEngine::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (mute) {
        _preMuteGain = _masterGain;
        _masterGain = 0.0f;
        _mute = true;
    } else {
        _mute = false;
        _masterGain = _preMuteGain;
    }
    applyMasterGain();
}

// Each source gets its own gain times the master: 0.8 under a master of 0.5 sounds at 0.4. The
// stored source gains stay unchanged, so lowering the master to 0 loses nothing.
void CDSoundEngine::applyMasterGain() {
    Lock guard(_mutexBufferLoad);
    for (int i = 0; i < _sourceTotal; ++i) {
        if (_sources[i].usable) {
            alSourcef(_sources[i].sourceId, AL_GAIN, _sourceGains[i] * _masterGain);
        }
    }
    noteError();
}

// Returns the gain as it was set, without the master gain; an index out of range gives 0.
float CDSoundEngine::sourceGain(int sourceIndex) const {
    Lock guard(_mutexBufferLoad);
    return sourceIndex >= 0 && sourceIndex < _sourceTotal ? _sourceGains[sourceIndex] : 0.0f;
}

void CDSoundEngine::setSourceGain(int sourceIndex, float gain) {
    Lock guard(_mutexBufferLoad);
    if (sourceIndex < 0 || sourceIndex >= _sourceTotal || !_sources[sourceIndex].usable) {
        return;
    }
    _sourceGains[sourceIndex] = gain;
    // The caller reads the OpenAL error.
    alSourcef(_sources[sourceIndex].sourceId, AL_GAIN, gain * _masterGain);
}

// Disabling stops what is playing, and playSound() then returns MUTED_SOUND_ID; enabling does not
// bring the stopped sounds back.
void CDSoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (!enabled) {
        stopAllSounds();
    }
}

// Reserves a source for one handle, so that group searches pass it over until the handle is
// released. Returns null when the engine does not work, no source is free or the buffer cannot be
// attached. The handle is autoreleased, so a caller that keeps it must retain it.
CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    Lock guard(_mutexBufferLoad);
    if (!_functioning.load()) {
        return nullptr;
    }
    const int sourceIndex = sourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(NO_SOURCE_ID)) {
        return nullptr;
    }
    auto* handle = new CDSoundSource(_sources[sourceIndex].sourceId, sourceIndex, this);
    _handles.insert(handle);
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(handle, soundId)) {
        handle->release();
        return nullptr;
    }
    handle->setPitch(1.0f);
    handle->setPan(0.0f);
    handle->setGain(1.0f);
    handle->setLooping(false);
    handle->autorelease();
    return handle;
}

// Puts another buffer on the source a handle already holds. The handle's sound id and the source's
// buffer record change only on success, so after a refusal both still describe the earlier
// attachment.
bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    Lock guard(_mutexBufferLoad);
    if (soundId < 0 || soundId >= _bufferTotal) {
        LARK_SOUND_LOG("E", "CDSoundEngine", "attaching sound %d: no such buffer", soundId);
        return false;
    }
    CDSourceInfo& source = _sources[soundSource->_sourceIndex];
    ALint state = 0;
    alGetSourcei(source.sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourceStop(source.sourceId);
    }
    alGetError();
    alSourcei(source.sourceId, AL_BUFFER, static_cast<ALint>(_buffers[soundId].bufferId));
    const ALenum error = alGetError();
    _lastErrorCode.store(error);
    if (error != AL_NO_ERROR) {
        return false;
    }
    source.attachedBufferId = _buffers[soundId].bufferId;
    soundSource->_soundId = soundId;
    return true;
}

// Undoes what soundSourceForSound() set up: the source is open to group searches again, and the
// destructor no longer notifies this handle.
void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    Lock guard(_mutexBufferLoad);
    _lockSource(soundSource->_sourceIndex, false);
    _handles.erase(soundSource);
}

// Changes bit 0 of the status and leaves the index alone: source 3 is stored as 6 when free and 7
// when locked. Stops at the first match, as the groups share no source; an index in no group
// changes nothing.
void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    Lock guard(_mutexBufferLoad);
    for (CDSourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

}  // namespace lark
