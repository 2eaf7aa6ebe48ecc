// Sound ids of effect files: a file gets an id on its first load and keeps
// it until released; released ids are reused, the last released first.
// Paths are keys as the caller gives them. Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace lark {

class CDSoundEngine;

class CDBufferManager {
public:
    // `soundEngine` is not owned.
    explicit CDBufferManager(CDSoundEngine* soundEngine);

    // The file's sound id, loading it when `create` is set; -1 when it has
    // none (not loaded, or the load failed).
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    CDSoundEngine* _soundEngine;
    int _nextBufferId = 0;
};

}  // namespace lark
