// Where sprites find the frames they are asked for by name: frames of the
// sprite-frame cache by frame name, and frames of the animation cache by
// animation name and frame number.
//
// Each cache installs its lookup here when it is created and removes it
// when it goes; the animation cache lives above the scene layer, so it can
// only reach sprites through this seam. With nothing installed every name
// finds nothing. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lark {

class SpriteFrame;

class SpriteFrameSources {
public:
    // The frame of that name, or null.
    using FrameByName = std::function<SpriteFrame*(const std::string& name)>;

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
    static void installFrameByName(FrameByName lookup);
    static void installFrameOfAnimation(FrameOfAnimation lookup);

    static SpriteFrame* frameByName(const std::string& name);
    static AnimationFrame frameOfAnimation(const std::string& animationName, int64_t index);

    SpriteFrameSources() = delete;
};

}  // namespace lark
