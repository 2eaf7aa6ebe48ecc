// Plays a frame animation on a sprite: each frame is shown from its share
// of one loop's time, the animation repeats for its loop count, the sprite
// may get its original frame back when the action stops, and every shown
// frame that carries user info is announced with the custom event
// kFrameDisplayedNotification, whose user data is a FrameDisplayedInfo.
//
// Changing frames never changes the sprite's blend function. The start
// times of the frames are fixed when the action is made; a later
// setAnimation keeps them and the duration. A target that is not a sprite
// is logged when the action starts and left alone. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/actions/ActionInterval.h"
#include "lark/base/Value.h"

namespace lark {

class Animation;
class EventCustom;
class Sprite;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    static const char* const kFrameDisplayedNotification;

    // The user data of the frame-displayed event: valid only while the
    // event is dispatched.
    struct FrameDisplayedInfo {
        Node* target = nullptr;
        const ValueMap* userInfo = nullptr;
    };

    // Null, with a log line, when initWithAnimation refuses the animation.
    static Animate* create(Animation* animation);

    Animate();
    ~Animate() override;

    // Refuses (false, with a log line) a null animation and one that cannot
    // be timed: no frames, a frame whose delay units are negative or not
    // finite, a total of delay units that is not above 0, or a delay per
    // unit that is negative or not finite.
    bool initWithAnimation(Animation* animation);

    // The animation already held is ignored.
    void setAnimation(Animation* animation);
    Animation* getAnimation() const { return _animation; }
    // The frame shown last.
    int32_t getCurrentFrameIndex() const { return _currentFrameIndex; }

    Animate* clone() const override;
    // The frames' clones in reverse order, with the same timing, loops and
    // restore setting.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    // Shows frame `index` on the sprite and announces it when it carries
    // user info. False when the announcement stopped or moved the action.
    bool showFrame(Animation* animation, Sprite* sprite, size_t index);
    void announceFrame(Sprite* sprite, const ValueMap& userInfo);

    Animation* _animation = nullptr;
    // The progress within one loop at which each frame starts.
    std::vector<float> _splitTimes;
    size_t _nextFrame = 0;
    int32_t _currentFrameIndex = 0;
    uint32_t _executedLoops = 0;
    SpriteFrame* _originalFrame = nullptr;
    // Made on the first announcement.
    EventCustom* _frameDisplayedEvent = nullptr;
    FrameDisplayedInfo _frameDisplayedInfo;
};

}  // namespace lark
