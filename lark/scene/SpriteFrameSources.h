// Where sprites find the frames of the animation cache by animation name
// and frame number.
//
// The animation cache lives above the scene layer, so it can only reach
// sprites through this seam: it installs its lookup when it is created and
// removes it when it goes. With nothing installed every name finds nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lark {

class SpriteFrame;

class SpriteFrameSources {
public:
    // What the animation cache knows of one frame of a named animation.
    struct AnimationFrame {
        bool animationFound = false;
        // The animation's number of frames.
        int64_t frameCount = 0;
        // The sprite frame at the asked index; null outside the frames.
        SpriteFrame* frame = nullptr;
    };
    using FrameOfAnimation = std::function<AnimationFrame(const std::string& animationName, int64_t index)>;

    // An empty function removes the lookup.
    static void installFrameOfAnimation(FrameOfAnimation lookup);

    static AnimationFrame frameOfAnimation(const std::string& animationName, int64_t index);

    SpriteFrameSources() = delete;
};

}  // namespace lark
