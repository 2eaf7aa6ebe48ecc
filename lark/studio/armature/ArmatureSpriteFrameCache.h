// Keeps the sprite frames of every sheet that armature files loaded alive
// (retained) until the sheet is removed, whatever else clears the engine's
// sprite-frame cache meanwhile. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lark {
class SpriteFrame;
}

namespace larkstudio {

class ArmatureSpriteFrameCache {
public:
    // Made empty on first use.
    static ArmatureSpriteFrameCache* getInstance();
    // Removes and releases every recorded sheet (in path order), then
    // deletes the instance.
    static void purge();

    // Loads the sheet into the engine's cache and retains its frames.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
    void removeSpriteFrameFromFile(const std::string& plistPath);
    // Once per path: the frames named by the plist's "frames" dictionary,
    // as the engine's cache holds them (null for names it lacks).
    void retainSpriteFrames(const std::string& plistPath);
    void releaseSpriteFrames(const std::string& plistPath);

    bool isRecorded(const std::string& plistPath) const { return _sheets.count(plistPath) != 0; }

    ArmatureSpriteFrameCache(const ArmatureSpriteFrameCache&) = delete;
    ArmatureSpriteFrameCache& operator=(const ArmatureSpriteFrameCache&) = delete;

private:
    ArmatureSpriteFrameCache() = default;
    ~ArmatureSpriteFrameCache() = default;

    std::map<std::string, std::vector<lark::SpriteFrame*>> _sheets;
};

}  // namespace larkstudio
