// Loads a list of files into the sound engine's buffers off the main
// thread, moving the engine's asynchLoadProgress from 0 to 1 in equal steps
// and then posting "kCDN_AsynchLoadComplete" on the main thread. Single
// failures are not reported; the progress still advances.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace lark {

class CDSoundEngine;

struct CDBufferLoadRequest {
    CDBufferLoadRequest(int soundId, std::string filePath)
        : filePath(std::move(filePath)), soundId(soundId) {}

    std::string filePath;
    int soundId;
};

class CDAsynchBufferLoader {
public:
    // The completion reaches the main thread through the director's
    // scheduler of the moment (MainThreadQueue), if a director still runs.
    CDAsynchBufferLoader(std::vector<CDBufferLoadRequest> loadRequests, CDSoundEngine* soundEngine);

    // Runs the list; stops early once `cancelled` is raised (the engine
    // going away), without the completion notice.
    void main(const std::atomic<bool>& cancelled);

private:
    std::vector<CDBufferLoadRequest> _loadRequests;
    CDSoundEngine* _soundEngine;
};

}  // namespace lark
