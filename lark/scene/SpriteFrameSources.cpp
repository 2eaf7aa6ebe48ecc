/*
 * Holds one lookup function for the whole process and forwards frame queries to it, answering with
 * a default-constructed result while none is installed.
 */
#include "lark/scene/SpriteFrameSources.h"

#include <utility>

namespace lark {

namespace {

SpriteFrameSources::FrameOfAnimation& frameOfAnimationLookup() {
    // Constructed on first use, so it can be installed even during static initialisation.
    static SpriteFrameSources::FrameOfAnimation lookup;
    return lookup;
}

}  // namespace

void SpriteFrameSources::installFrameOfAnimation(FrameOfAnimation lookup) {
    frameOfAnimationLookup() = std::move(lookup);
}

SpriteFrameSources::AnimationFrame SpriteFrameSources::frameOfAnimation(const std::string& animationName,
                                                                        int64_t index) {
    const FrameOfAnimation& lookup = frameOfAnimationLookup();
    return lookup ? lookup(animationName, index) : AnimationFrame();
}

}  // namespace lark
