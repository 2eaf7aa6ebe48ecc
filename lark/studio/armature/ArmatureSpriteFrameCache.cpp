/*
 * Holds one reference of its own to each sprite frame of a recorded sheet, in a map from plist
 * path to frame pointers that lives in a singleton. Adding a sheet loads it into the engine's
 * cache first, because the retaining step looks the frames up there by name. Removing takes the
 * sheet out of that cache and then drops the references. Both must be given the same path string,
 * since it is the map's key.
 */
#include "lark/studio/armature/ArmatureSpriteFrameCache.h"

#include "lark/base/Value.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"

namespace larkstudio {

namespace {
// Null until the first getInstance and again after purge, so a later getInstance starts a new,
// empty record.
ArmatureSpriteFrameCache* s_armatureSpriteFrameCache = nullptr;
}

ArmatureSpriteFrameCache* ArmatureSpriteFrameCache::getInstance() {
    if (s_armatureSpriteFrameCache == nullptr) {
        s_armatureSpriteFrameCache = new ArmatureSpriteFrameCache();
    }
    return s_armatureSpriteFrameCache;
}

void ArmatureSpriteFrameCache::purge() {
    ArmatureSpriteFrameCache* cache = s_armatureSpriteFrameCache;
    if (cache == nullptr) {
        return;
    }
    // Copied: releasing erases entries.
    std::vector<std::string> paths;
    for (const auto& sheet : cache->_sheets) {
        paths.push_back(sheet.first);
    }
    for (const std::string& path : paths) {
        lark::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(path);
        cache->releaseSpriteFrames(path);
    }
    delete cache;
    s_armatureSpriteFrameCache = nullptr;
}

void ArmatureSpriteFrameCache::addSpriteFrameFromFile(const std::string& plistPath,
                                                      const std::string& imagePath) {
    lark::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

void ArmatureSpriteFrameCache::removeSpriteFrameFromFile(const std::string& plistPath) {
    lark::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseSpriteFrames(plistPath);
}

void ArmatureSpriteFrameCache::retainSpriteFrames(const std::string& plistPath) {
    // A second retain would not be balanced, as releasing gives back one reference per stored
    // frame and erases the path.
    if (isRecorded(plistPath)) {
        return;
    }
    lark::FileUtils* files = lark::FileUtils::getInstance();
    const lark::ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    std::vector<lark::SpriteFrame*> frames;
    const auto found = sheet.find("frames");
    if (found != sheet.end() && found->second.getType() == lark::Value::Type::MAP) {
        for (const auto& entry : found->second.asValueMap()) {
            lark::SpriteFrame* frame =
                lark::SpriteFrameCache::getInstance()->getSpriteFrameByName(entry.first);
            if (frame != nullptr) {
                frame->retain();
            }
            frames.push_back(frame);
        }
    }
    // Stored even when the plist has no "frames" dictionary, so the path still counts as recorded.
    _sheets.emplace(plistPath, std::move(frames));
}

void ArmatureSpriteFrameCache::releaseSpriteFrames(const std::string& plistPath) {
    const auto found = _sheets.find(plistPath);
    if (found == _sheets.end()) {
        return;
    }
    for (lark::SpriteFrame* frame : found->second) {
        if (frame != nullptr) {
            frame->release();
        }
    }
    _sheets.erase(found);
}

}  // namespace larkstudio
