// The audio facade's back end on OpenAL: a hold on the OpenAL context it
// shares with the sound engine, 24 sources, one cache per path and one player per playing id. It starts
// instances on free sources, forwards volume, loop, pause, resume and seek
// to the players, and polls them every 0.05 s on the main thread to free
// the sources of finished or failed instances and call their finish
// callbacks.
//
// Every operation runs on the main thread except _play2d, which a decoding
// thread calls when a cache settles. An id the back end does not know is
// logged and ignored.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "lark/audio/ios/AudioCache.h"
#include "lark/audio/ios/AudioEngineSessionHandler.h"
#include "lark/base/Ref.h"

namespace lark {
class Scheduler;

namespace experimental {

class AudioPlayer;

class AudioEngineImpl : public Ref {
public:
    static constexpr int kSourceCount = 24;
    static constexpr float kPollInterval = 0.05f;

    AudioEngineImpl();
    // Stops every player (joining stream threads), waits for every cache's
    // decoding, unschedules the poll, then gives back its hold on the
    // shared OpenAL context.
    ~AudioEngineImpl() override;

    bool init();
    int startInstance(const std::string& path, bool loop, float volume);
    void _play2d(AudioCache* cache, int audioId);
    void setVolume(int audioId, float volume);
    void setLoop(int audioId, bool loop);
    bool pause(int audioId);
    bool resume(int audioId);
    // Whether the id's source stands paused (silently false for an id
    // without a player).
    bool isSourcePaused(int audioId);
    void stopInstance(int audioId);
    void stopAllInstances();
    float instanceDuration(int audioId);
    float getCurrentTime(int audioId);
    bool setCurrentTime(int audioId, float seconds);
    void setInstanceFinishCallback(int audioId, const std::function<void(int, const std::string&)>& callback);
    AudioCache* preload(const std::string& path, const std::function<void(bool)>& callback);
    void dropCache(const std::string& path);
    void dropAllCaches();
    void pollPlayers(float elapsed);

    // The session handler that keeps the context in step with interruptions.
    AudioEngineSessionHandler* sessionHandler() { return _sessionHandler.get(); }

private:
    AudioPlayer* playerOf(int audioId, const char* function);
    // Pauses or plays the id's source; false on an OpenAL error.
    bool switchSource(int audioId, bool pause);
    // Takes the first finished or failed player out of the table; null when
    // there is none. The bool tells whether it finished by itself.
    AudioPlayer* takeDonePlayer(int* audioId, bool* finished);

    std::array<ALuint, kSourceCount> _sources{};
    std::unordered_map<ALuint, bool> _sourceInUse;
    std::unordered_map<std::string, AudioCache> _caches;
    std::unordered_map<int, AudioPlayer*> _players;
    std::mutex _playersMutex;
    int _nextAudioId = 0;
    Scheduler* _scheduler = nullptr;
    std::unique_ptr<AudioEngineSessionHandler> _sessionHandler;
    // Whether init took a hold on the shared OpenAL context.
    bool _holdsContext = false;
    // Cleared first thing in the destructor: a finish callback that ends the
    // engine must not leave the poll walking a deleted object.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace experimental
}  // namespace lark
