/*
 * Keeps one shared table of animations by name and fills it from property lists. A list goes from
 * addAnimationsWithFile to addAnimationsWithDictionary, which loads the named sprite sheets, has
 * the animationFile readers build each entry and stores the ones that come back non-null through
 * addAnimation. The first getInstance also adds a teardown step to the director and installs the
 * lookup through which SpriteFrameSources reaches the table. destroyInstance undoes the lookup and
 * drops the instance, and a later getInstance sets everything up again.
 */
#include "lark/actions/AnimationCache.h"

#include "lark/actions/Animation.h"
#include "lark/actions/AnimationFileReader.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/SpriteFrameSources.h"

namespace lark {

namespace {

AnimationCache* s_sharedAnimationCache = nullptr;

}  // namespace

const char* const AnimationCache::kCacheStep = "animation cache";

AnimationCache* AnimationCache::getInstance() {
    // The pointer is set before the two hooks are installed, since both lead back to it: the
    // teardown step through destroyInstance, the lookup by reading it directly.
    if (s_sharedAnimationCache == nullptr) {
        s_sharedAnimationCache = new AnimationCache();
        s_sharedAnimationCache->init();
        registerWithDirector();
        installFrameLookup();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    AnimationCache* cache = s_sharedAnimationCache;
    // Cleared before the release, so that code running while the animations die cannot reach the
    // dying cache. The release gives back the reference that new created.
    s_sharedAnimationCache = nullptr;
    if (cache != nullptr) {
        SpriteFrameSources::installFrameOfAnimation(nullptr);
        cache->release();
    }
}

void AnimationCache::registerWithDirector() {
    // The reset destroys the animations before the sprite-frame cache (or,
    // while that has not registered, before the program cache, where it
    // goes when it does).
    TeardownSteps& teardown = Director::getInstance()->getCacheTeardownSteps();
    // An earlier instance may have left a step under this name; taking it out first keeps a single
    // one, placed afresh.
    teardown.remove(kCacheStep);
    bool spriteFramesRegistered = false;
    for (const std::string& name : teardown.names()) {
        spriteFramesRegistered = spriteFramesRegistered || name == SpriteFrameCache::kCacheStep;
    }
    teardown.addBefore(spriteFramesRegistered ? SpriteFrameCache::kCacheStep : Director::kProgramCacheStep,
                       kCacheStep, &AnimationCache::destroyInstance);
}

void AnimationCache::installFrameLookup() {
    // The lambda captures nothing and reads the shared pointer at each call, so it holds no
    // instance that could go stale.
    SpriteFrameSources::installFrameOfAnimation([](const std::string& name, int64_t index) {
        SpriteFrameSources::AnimationFrame answer;
        const Animation* animation =
            s_sharedAnimationCache != nullptr ? s_sharedAnimationCache->getAnimation(name) : nullptr;
        if (animation == nullptr) {
            return answer;
        }
        const Vector<AnimationFrame*>& frames = animation->getFrames();
        answer.animationFound = true;
        answer.frameCount = static_cast<int64_t>(frames.size());
        // An index out of range still reports the animation as found, with its frame count. With 3
        // frames, index 2 gives the last frame, while 3 or -1 leaves the answer's frame untouched.
        if (index >= 0 && index < answer.frameCount) {
            answer.frame = frames.at(static_cast<size_t>(index))->getSpriteFrame();
        }
        return answer;
    });
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (animation == nullptr) {
        log("AnimationCache::addAnimation error: the animation for %s is nullptr",
            printableName(name).c_str());
        return;
    }
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
    if (name.empty()) {
        return;
    }
    _animations.erase(name);
}

// The pointer is not retained for the caller: removing or replacing the animation may end its
// life.
Animation* AnimationCache::getAnimation(const std::string& name) const {
    const auto found = _animations.find(name);
    return found == _animations.end() ? nullptr : found->second;
}

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    if (plist.empty()) {
        log("%s error:file name is empty!", "addAnimationsWithFile");
        return;
    }
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(plist);
    // There is no return here: an empty dictionary has no "animations" key, so the call below ends
    // at once without adding anything.
    if (dictionary.empty()) {
        log("AnimationCache::addAnimationsWithFile error:%s not exist!", printableName(plist).c_str());
    }
    addAnimationsWithDictionary(dictionary, plist);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
    const auto animations = dictionary.find("animations");
    if (animations == dictionary.end()) {
        return;
    }
    if (animations->second.getType() != Value::Type::MAP) {
        log("AnimationCache: %s: \"animations\" is not a dictionary; no animation is read",
            printableName(plist).c_str());
        return;
    }
    animationFile::Properties properties;
    if (!animationFile::readProperties(dictionary, plist, &properties)) {
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    // Sheets are loaded before any entry is read, because the readers look up frames by name in
    // the sprite-frame cache and skip those they do not find.
    for (const std::string& sheet : properties.spriteSheets) {
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            files->fullPathFromRelativeFile(sheet, plist));
    }
    if (properties.format != 1 && properties.format != 2) {
        log("AnimationCache: %s: format %d is neither 1 nor 2; no animation is read",
            printableName(plist).c_str(), properties.format);
        return;
    }
    // Entries stand alone: a refused one comes back null, already logged by its reader, and the
    // loop goes on with the next.
    for (const auto& entry : animations->second.asValueMap()) {
        Animation* animation = properties.format == 1 ? animationFile::readFormat1(entry.first, entry.second)
                                                      : animationFile::readFormat2(entry.first, entry.second);
        if (animation != nullptr) {
            addAnimation(animation, entry.first);
        }
    }
}

}  // namespace lark
