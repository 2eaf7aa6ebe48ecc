// The static facade through which scripts play sound files. Each successful
// start yields an id; the facade keeps one record per live id, enforces the
// global instance limit and the per-profile limits (maximum instances,
// minimum delay between starts) and forwards the rest to the OpenAL back
// end, which it creates with a pool of four decoding threads on first use.
// Main thread only; the back end reports starts and ends on the main
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/PlainNative.h"

namespace lark {
namespace experimental {

class AudioEngineImpl;
class AudioTaskPool;

// Scripts hold profiles the facade hands out (getDefaultProfile, getProfile):
// a profile announces its death (end deletes the default one).
struct AudioProfile : public PlainNative {
    std::string name;
    // 0: no limit.
    uint32_t maxInstances = 0;
    // Seconds; a value not above 0.0001 means no delay.
    double minDelay = 0.0;
};

class AudioEngine {
public:
    enum class InstanceState : int {
        INVALID = -1,
        STARTING = 0,
        PLAYING = 1,
        PAUSED = 2,
    };

    static constexpr int NO_INSTANCE = -1;
    static constexpr float TIME_UNSET = -1.0f;

    static bool lazyInit();
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);
    static void setLoop(int audioId, bool loop);
    static bool isLoop(int audioId);
    static void setVolume(int audioId, float volume);
    static float getVolume(int audioId);
    static void pause(int audioId);
    static void pauseAll();
    static void resume(int audioId);
    static void resumeAll();
    static void stop(int audioId);
    static void stopAll();
    static bool setCurrentTime(int audioId, float seconds);
    static float getCurrentTime(int audioId);
    static float getDuration(int audioId);
    static InstanceState getState(int audioId);
    static void setFinishCallback(int audioId, const std::function<void(int, const std::string&)>& callback);
    static bool setMaxAudioInstance(int maxInstances);
    static int getMaxAudioInstance();
    static AudioProfile* getProfile(int audioId);
    static AudioProfile* getProfile(const std::string& profileName);
    static AudioProfile* getDefaultProfile();
    static void preload(const std::string& filePath, std::function<void(bool)> callback = nullptr);
    static void uncache(const std::string& filePath);
    static void uncacheAll();
    // Stops every instance, joins every thread and drops every pending
    // callback; the next use starts afresh.
    static void end();
    static void runInBackground(const std::function<void()>& task);
    // The application entering the background and returning: every sound
    // that plays (or has been started and not yet reported playing) pauses,
    // and only those resume; what the game paused itself stays paused.
    // Nothing happens before the engine's first use (it is not started for
    // this).
    static void pauseForBackground();
    static void resumeFromBackground();
    static void forgetInstance(int audioId);

private:
    friend class AudioEngineImpl;

    struct ProfileUsage {
        AudioProfile profile;
        std::list<int> audioIds;
        double lastPlayTime = 0.0;
    };

    struct InstanceRecord {
        const std::string* filePath = nullptr;
        ProfileUsage* profileUsage = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = TIME_UNSET;
        InstanceState state = InstanceState::STARTING;
    };

    // The back end's notice that an id really started; ids of an engine
    // that has ended since are ignored.
    static void onInstanceStarted(unsigned int generation, int audioId);
    static unsigned int generation();
    static void removeFromUsage(InstanceRecord& record, int audioId);
    // PLAYING to PAUSED (or back); any other state stays.
    static void switchPaused(int audioId, InstanceRecord& record, bool paused);

    static std::unordered_map<int, InstanceRecord> _instanceTable;
    static std::unordered_map<std::string, std::list<int>> _pathTable;
    static std::unordered_map<std::string, ProfileUsage> _profileTable;
    static ProfileUsage* _defaultProfileUsage;
    static int _instanceLimit;
    static AudioEngineImpl* _audioEngineImpl;
    static AudioTaskPool* _threadPool;
    static unsigned int _generation;
    // What pauseForBackground paused, with the generation of the engine
    // it paused them in.
    static std::vector<int> _pausedForBackground;
    static unsigned int _backgroundGeneration;
};

}  // namespace experimental
}  // namespace lark
