#include "lark/scene/SpriteFrameSources.h"

#include <utility>

namespace lark {

namespace {

SpriteFrameSources::FrameByName& frameByNameLookup() {
    static SpriteFrameSources::FrameByName lookup;
    return lookup;
}

SpriteFrameSources::FrameOfAnimation& frameOfAnimationLookup() {
    static SpriteFrameSources::FrameOfAnimation lookup;
    return lookup;
}

}  // namespace

void SpriteFrameSources::installFrameByName(FrameByName lookup) {
    frameByNameLookup() = std::move(lookup);
}

void SpriteFrameSources::installFrameOfAnimation(FrameOfAnimation lookup) {
    frameOfAnimationLookup() = std::move(lookup);
}

SpriteFrame* SpriteFrameSources::frameByName(const std::string& name) {
    const FrameByName& lookup = frameByNameLookup();
    return lookup ? lookup(name) : nullptr;
}

SpriteFrameSources::AnimationFrame SpriteFrameSources::frameOfAnimation(const std::string& animationName,
                                                                        int64_t index) {
    const FrameOfAnimation& lookup = frameOfAnimationLookup();
    return lookup ? lookup(animationName, index) : AnimationFrame();
}

}  // namespace lark
