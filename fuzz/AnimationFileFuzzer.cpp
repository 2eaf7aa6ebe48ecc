// Animation files: property-list bytes read by the file utilities, then
// AnimationCache::addAnimationsWithDictionary with the frames "walk0.png"
// to "walk3.png" in the sprite-frame cache (on a texture without pixels).
// The sheets a file names are not loaded: the input names them, and a
// fuzzer reads no files it is pointed at. Every stored animation must be
// playable: Animate accepts it.
// Input: the property list (XML or binary).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/actions/Animate.h"
#include "lark/actions/Animation.h"
#include "lark/actions/AnimationCache.h"
#include "lark/actions/AnimationFileReader.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"

namespace lark {
namespace fuzz {
namespace {

constexpr const char* kTarget = "AnimationFile";

void checkAnimation(const Animation* animation) {
    fuzzCheck(!animation->getFrames().empty(), kTarget, "a stored animation has frames");
    const float total = animation->getTotalDelayUnits();
    fuzzCheck(std::isfinite(total) && total > 0.0f, kTarget, "a stored animation has delay units");
    for (const AnimationFrame* frame : animation->getFrames()) {
        fuzzCheck(frame->getSpriteFrame() != nullptr, kTarget, "a stored frame shows a sprite frame");
        fuzzCheck(frame->getDelayUnits() >= 0.0f, kTarget, "a stored frame lasts no negative time");
    }
    fuzzCheck(std::isfinite(animation->getDuration()) && animation->getDelayPerUnit() >= 0.0f, kTarget,
              "a stored animation has a finite duration");
    fuzzCheck(Animate::create(const_cast<Animation*>(animation)) != nullptr, kTarget,
              "a stored animation can be played");
}

// The dictionary without the sheet names of its "properties".
ValueMap withoutSheets(ValueMap root) {
    auto properties = root.find("properties");
    if (properties != root.end() && properties->second.getType() == Value::Type::MAP) {
        properties->second.asValueMap().erase("spritesheets");
    }
    return root;
}

}  // namespace

void fuzzAnimationFile(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const Bytes bytes = input.rest();
    const ValueMap root = FileUtils::getInstance()->getValueMapFromData(
        reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));

    animationFile::Properties properties;
    animationFile::readProperties(root, kTarget, &properties);
    for (const std::string& sheet : properties.spriteSheets) {
        fuzzCheck(!sheet.empty(), kTarget, "a sheet name is not empty");
    }

    auto* texture = new Texture2D();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (int i = 0; i < 4; ++i) {
        frames->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(8.0f * i, 0, 8, 8)),
                               "walk" + std::to_string(i) + ".png");
    }
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithDictionary(withoutSheets(root), "fuzz/animations.plist");
    const auto animations = root.find("animations");
    if (animations != root.end() && animations->second.getType() == Value::Type::MAP) {
        for (const auto& entry : animations->second.asValueMap()) {
            if (const Animation* animation = cache->getAnimation(entry.first)) {
                checkAnimation(animation);
            }
        }
    }
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
    texture->release();
}

}  // namespace fuzz
}  // namespace lark
