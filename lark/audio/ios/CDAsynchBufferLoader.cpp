/*
 * Works through the request list on the thread that calls main, handing one file at a time to the
 * sound engine; the cancel flag is read between files, so a load already begun runs to its end.
 */
#include "lark/audio/ios/CDAsynchBufferLoader.h"

#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/platform/standin/NotificationCenter.h"

namespace lark {

CDAsynchBufferLoader::CDAsynchBufferLoader(std::vector<CDBufferLoadRequest> loadRequests,
                                           CDSoundEngine* soundEngine)
    : _loadRequests(std::move(loadRequests)), _soundEngine(soundEngine) {}

void CDAsynchBufferLoader::main(const std::atomic<bool>& cancelled) {
    _soundEngine->setAsynchLoadProgress(0.0f);
    const size_t total = _loadRequests.size();
    for (const CDBufferLoadRequest& request : _loadRequests) {
        if (cancelled.load()) {
            return;
        }
        _soundEngine->loadBuffer(request.soundId, request.filePath);
        _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + 1.0f / total);
    }
    // Repeated additions of a rounded step can miss 1, and an empty list adds nothing, so the end
    // value is set outright.
    _soundEngine->setAsynchLoadProgress(1.0f);
    // Observers live on the main thread, like the notification centre.
    MainThreadQueue::post(
        [] { standin::NotificationCenter::getDefault()->postNotificationName(kCDN_AsynchLoadComplete); },
        "CDAsynchBufferLoader");
}

}  // namespace lark
