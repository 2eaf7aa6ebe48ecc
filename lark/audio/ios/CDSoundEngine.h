// Short effects on OpenAL: the sound engine of the simple audio engine.
//
// It holds the OpenAL context it shares with the audio engine
// (SharedOpenALContext), up to 32 sources divided into
// source groups, and a growable table of OpenAL buffers addressed by small
// sound ids (handed out by CDBufferManager). Playing picks the next source
// of the group in cyclic order, stopping what played there unless the group
// is non-interruptible, and answers the OpenAL source name as the effect id,
// or MUTED_SOUND_ID / NO_SOURCE_ID. Master volume scales the gain of this
// engine's own sources (the listener belongs to the shared context, so to
// the audio engine too), with a mute that remembers it.
//
// Threads: playback runs on the main thread; buffers may also be loaded on
// the asynchronous loader's thread. One lock serialises everything that
// touches the buffer and source tables, so a load that grows the table never
// pulls it from under a playing call. Failures answer markers, false or -1,
// set lastErrorCode and log one line; a failed start with no current context
// posts "kCDN_BadAlContext" on the main thread.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lark/audio/ios/CDAudioInterruptProtocol.h"
#include "lark/base/Ref.h"

namespace lark {

class CDSoundSource;
struct CDBufferLoadRequest;

// Effect ids that name no source: nothing played (disabled, not working,
// no buffer, blocked group) and no source to be had (or the start failed).
constexpr ALuint MUTED_SOUND_ID = 0xFEEDBAB;
constexpr ALuint NO_SOURCE_ID = 0xFEEDFAC;

constexpr int CD_MAX_SOURCES = 32;
constexpr int CD_BUFFERS_START = 64;
constexpr int CD_BUFFERS_INCREMENT = 16;
constexpr double CD_SAMPLE_RATE_DEFAULT = 44100.0;

extern const char* const kCDN_BadAlContext;
extern const char* const kCDN_AsynchLoadComplete;

enum CDBufferState { CD_BS_EMPTY = 0, CD_BS_LOADED = 1, CD_BS_FAILED = 2 };

struct CDBufferInfo {
    ALuint bufferId = 0;
    int bufferState = CD_BS_EMPTY;
    void* bufferData = nullptr;
    ALenum format = 0;
    int sizeInBytes = 0;
    int frequencyInHertz = 0;
    // What the buffer's samples hold against the sound memory limits.
    uint64_t heldBytes = 0;
};

struct CDSourceInfo {
    bool usable = false;
    ALuint sourceId = 0;
    ALuint attachedBufferId = 0;
};

struct CDSourceGroup {
    int startIndex = 0;
    int currentIndex = 0;
    int totalSources = 0;
    bool blocked = false;
    bool nonInterruptible = false;
    // Source index << 1; bit 0 set while a sound-source handle holds it.
    std::vector<int> sourceStatuses;
};

class CDSoundEngine : public Ref, public CDAudioInterruptProtocol {
public:
    // The rate asked of the next OpenAL initialisation.
    static void setMixerSampleRate(double rate);

    CDSoundEngine();
    ~CDSoundEngine() override;
    CDSoundEngine(const CDSoundEngine&) = delete;
    CDSoundEngine& operator=(const CDSoundEngine&) = delete;

    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    // Sources per group; a non-number entry counts as 0. Stops every sound.
    void defineSourceGroups(const std::vector<int>& sourcesPerGroup);
    void defineSourceGroups(const int* definitions, int total);
    int sourceGroupTotal() const;
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // YES blocks the group (and stops it): starts on it answer MUTED_SOUND_ID.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    // The group's blocked flag; false (logged) for an unknown group.
    bool sourceGroupEnabled(int sourceGroupId) const;

    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    // The same, naming the sound (its file) in a refusal of the sound
    // memory limits.
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq,
                            const std::string& name);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    ALsizei bufferSizeInBytes(int soundId) const;
    ALsizei bufferFrequencyInHertz(int soundId) const;

    // Reads, decodes and loads a file (relative names through the bundle).
    bool loadBuffer(int soundId, const std::string& filePath);
    // Loads on a thread of its own; progress in asynchLoadProgress, then
    // "kCDN_AsynchLoadComplete" on the main thread.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& loadRequests);

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    ALCcontext* openALContext() const { return _context; }
    ALenum lastErrorCode() const { return _lastErrorCode.load(); }
    bool functioning() const { return _functioning.load(); }
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }
    int bufferTotal() const;
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }

    // A handle on a source of the group with the sound's buffer attached;
    // autoreleased, or null.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    void _lockSource(int sourceIndex, bool lock);
    void _dumpSourceGroupsInfo() const {}

    // A source's own gain, before the master gain scales it; the handles'
    // gain. Unknown indexes read 0 and are not set.
    float sourceGain(int sourceIndex) const;
    void setSourceGain(int sourceIndex, float gain);

    // Whether sourceId names one of this engine's sources.
    bool ownsSource(ALuint sourceId) const;

private:
    void lazyInitOpenAL();
    bool initOpenAL();
    void generateBuffers(int startIndex, int endIndex);
    void generateSources();
    void testGetGain();
    void applyMasterGain();
    void setUpSourceGroups(const int* definitions, int total);
    void redefineSourceGroups(const int* definitions, int total);
    bool resizeBuffers(int increment);
    int sourceIndexForSourceGroup(int sourceGroupId);
    bool validGroup(int sourceGroupId) const;
    bool validBufferLocked(int soundId) const;
    bool unloadBufferLocked(int soundId);
    // Gives back what a buffer held against the sound memory limits.
    static void releaseHeldBytes(CDBufferInfo& buffer);
    void noteError();
    void postBadContextIfNoneCurrent();
    void joinLoaders();

    std::vector<CDBufferInfo> _buffers;
    CDSourceInfo _sources[CD_MAX_SOURCES];
    std::vector<CDSourceGroup> _sourceGroups;
    // The shared context while this engine holds it.
    ALCcontext* _context = nullptr;
    // The gain every source's own gain is multiplied by (0 while muted).
    float _masterGain = 1.0f;
    float _preMuteGain = 1.0f;
    float _sourceGains[CD_MAX_SOURCES] = {};
    mutable std::recursive_mutex _mutexBufferLoad;
    bool _mute = false;
    bool _enabled = false;
    std::atomic<ALenum> _lastErrorCode{AL_NO_ERROR};
    std::atomic<bool> _functioning{false};
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;
    int _bufferTotal = 0;

    std::set<CDSoundSource*> _handles;
    std::mutex _loadersLock;
    std::vector<std::thread> _loaders;
    std::atomic<bool> _stopLoading{false};
};

}  // namespace lark
