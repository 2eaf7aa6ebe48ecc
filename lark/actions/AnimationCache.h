// The process-wide table of named frame animations, filled by code or from
// animation property lists whose frames come from the sprite sheets the
// lists name (loaded into the sprite-frame cache).
//
// Created on first use: it then takes its place in the director's reset,
// which destroys it before the sprite-frame cache, and becomes where
// sprites find the frames of an animation by name (SpriteFrameSources).
// The director's purge leaves it alone: its animations hold their frames,
// so no frame they show is purged from under them. Main thread only.
#pragma once

#include <string>

#include "lark/actions/Animation.h"
#include "lark/base/Map.h"
#include "lark/base/Ref.h"
#include "lark/base/Value.h"

namespace lark {

class AnimationCache : public Ref {
public:
    // The name of the cache's step in the director's teardown.
    static const char* const kCacheStep;

    static AnimationCache* getInstance();
    static void destroyInstance();

    bool init() { return true; }

    // Stores the animation under the name, replacing (and releasing) one
    // stored there; a null animation is refused with a log line.
    void addAnimation(Animation* animation, const std::string& name);
    // An empty name does nothing.
    void removeAnimation(const std::string& name);
    // Null when there is none of that name.
    Animation* getAnimation(const std::string& name) const;

    // Reads the property list and adds its animations; a missing file is
    // logged and adds nothing.
    void addAnimationsWithFile(const std::string& plist);
    // `plist` only places the sprite sheets the dictionary names. Refused
    // animations are logged and not stored; the others are.
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

    size_t size() const { return _animations.size(); }

protected:
    AnimationCache() = default;
    ~AnimationCache() override = default;

private:
    static void registerWithDirector();
    static void installFrameLookup();

    Map<std::string, Animation*> _animations;
};

}  // namespace lark
