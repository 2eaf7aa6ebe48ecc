/*
 * Keeps a path-to-id map in step with the sound engine's buffers: between calls an id is either
 * mapped to a loaded file or waiting in the free list, and a new one is counted up only when that
 * list is empty.
 */
#include "lark/audio/ios/CDBufferManager.h"

#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/SoundMemory.h"

namespace lark {

CDBufferManager::CDBufferManager(CDSoundEngine* soundEngine) : _soundEngine(soundEngine) {
    _loadedBuffers.reserve(64);
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    const auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    // After three files took ids 0, 1 and 2 and the second was released, the next new file gets 1,
    // not 3.
    int soundId;
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    // The limits a game set in its settings hold from its next sound on.
    SoundMemory::applySettings();
    if (_soundEngine->loadBuffer(soundId, filePath)) {
        _loadedBuffers.emplace(filePath, soundId);
        return soundId;
    }
    // The id goes back, so failed loads do not use up numbers.
    _freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1) {
        return;
    }
    _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(filePath);
    _freedBuffers.push_back(soundId);
}

}  // namespace lark
