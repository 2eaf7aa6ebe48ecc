/*
 * Turns the progress of the whole run into a loop number and a progress within that loop, then
 * shows each frame whose start time has been reached. initWithAnimation() checks the timing and
 * fixes the split times; startWithTarget() resets the frame and loop counters and may keep the
 * sprite's current frame for stop() to put back. update() walks on from _nextFrame through
 * showFrame(), which announces frames with user info. Listeners run in the middle of that walk, so
 * it holds its own references and checks afterwards whether it may continue.
 */
#include "lark/actions/Animate.h"

#include <cmath>

#include "lark/actions/Animation.h"
#include "lark/base/EventCustom.h"
#include "lark/base/Log.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"

namespace lark {

namespace {

// Why the animation cannot be timed; null when it can.
const char* untimeableReason(const Animation* animation) {
    if (animation->getFrames().empty()) {
        return "it has no frames";
    }
    // Checked frame by frame, since a negative delay could hide in a positive total and put the
    // split times out of order, while update() stops at the first one not yet reached.
    for (const AnimationFrame* frame : animation->getFrames()) {
        const float units = frame->getDelayUnits();
        if (!std::isfinite(units) || units < 0.0f) {
            return "a frame's delay units are negative or not finite";
        }
    }
    const float total = animation->getTotalDelayUnits();
    // A total of 0 would make the first split time 0 / 0.
    if (!std::isfinite(total) || !(total > 0.0f)) {
        return "its delay units add up to nothing";
    }
    const float delay = animation->getDelayPerUnit();
    // The duration has its own test because finite inputs can still overflow to infinity.
    if (!std::isfinite(delay) || delay < 0.0f || !std::isfinite(animation->getDuration())) {
        return "its delay per unit is negative or not finite";
    }
    return nullptr;
}

}  // namespace

const char* const Animate::kFrameDisplayedNotification = "LKAnimationFrameDisplayedNotification";

Animate* Animate::create(Animation* animation) {
    return createAutoreleased<Animate>(&Animate::initWithAnimation, animation);
}

Animate::Animate() = default;

Animate::~Animate() {
    if (_animation != nullptr) {
        _animation->release();
    }
    if (_originalFrame != nullptr) {
        _originalFrame->release();
    }
    if (_frameDisplayedEvent != nullptr) {
        _frameDisplayedEvent->release();
    }
}

bool Animate::initWithAnimation(Animation* animation) {
    if (animation == nullptr) {
        log("Animate::initWithAnimation: argument Animation must be non-nullptr");
        return false;
    }
    if (const char* reason = untimeableReason(animation)) {
        log("Animate::initWithAnimation error: the animation cannot be played: %s", reason);
        return false;
    }
    const float single = animation->getDuration();
    // With 0 loops or a delay per unit of 0, initWithDuration() raises the result to FLT_EPSILON.
    ActionInterval::initWithDuration(single * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    if (_originalFrame != nullptr) {
        _originalFrame->release();
        _originalFrame = nullptr;
    }
    _executedLoops = 0;

    // Shares of the total delay units rather than of the duration: the same
    // times, and still defined when the delay per unit is 0.
    const float total = animation->getTotalDelayUnits();
    _splitTimes.clear();
    _splitTimes.reserve(animation->getFrames().size());
    float accumulated = 0.0f;
    for (const AnimationFrame* frame : animation->getFrames()) {
        // Each frame starts where the units before it end: delays of 1, 1 and 2 give 0, 0.25 and
        // 0.5. A last frame of 0 units gets 1, so only the final progress reaches it.
        _splitTimes.push_back(accumulated / total);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation) {
    assignRetained(_animation, animation);
}

Animate* Animate::clone() const {
    return _animation != nullptr ? create(_animation->clone()) : nullptr;
}

Animate* Animate::reverse() const {
    if (_animation == nullptr) {
        return nullptr;
    }
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    // If a clone fails, the walk ends and the frames copied so far are used; with none, create()
    // refuses the empty animation.
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        AnimationFrame* copy = (*frame)->clone();
        if (copy == nullptr) {
            break;
        }
        reversed.pushBack(copy);
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (animation == nullptr) {
        return nullptr;
    }
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (target != nullptr && sprite == nullptr) {
        log("Animate::startWithTarget error: the target is not a sprite; it is left alone");
    }
    if (_originalFrame != nullptr) {
        _originalFrame->release();
        _originalFrame = nullptr;
    }
    if (sprite != nullptr && _animation != nullptr && _animation->getRestoreOriginalFrame()) {
        // Read at each start, so a restarted action restores what the sprite shows at that moment.
        assignRetained(_originalFrame, sprite->getSpriteFrame());
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    // The restore setting is asked again here, so switching it off during a run leaves the last
    // frame on the sprite.
    if (sprite != nullptr && _animation != nullptr && _animation->getRestoreOriginalFrame() &&
        _originalFrame != nullptr) {
        const BlendFunc blend = sprite->getBlendFunc();
        sprite->setSpriteFrame(_originalFrame);
        sprite->setBlendFunc(blend);
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite == nullptr || _animation == nullptr) {
        return;
    }
    // Progress 1 is not wrapped: fmod would turn it into 0 and the remaining frames of the last
    // loop would not be shown.
    if (t < 1.0f) {
        // An eased progress can fall below 0, and a negative value must not reach the unsigned
        // conversion. With 3 loops, progress 0.5 gives 1.5: loop number 1, and 0.5 within that
        // loop.
        const float scaled = std::fmax(t, 0.0f) * static_cast<float>(_animation->getLoops());
        const auto loopNumber = static_cast<uint32_t>(scaled);
        // A new loop begins again from the first frame; within a loop _nextFrame keeps frames from
        // being shown twice.
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = std::fmod(scaled, 1.0f);
    }

    // A listener of the announcement may stop this action, release it or
    // change its animation: everything used after one is held here.
    retain();
    sprite->retain();
    Animation* animation = _animation;
    animation->retain();
    // Both sizes are tested because setAnimation() can bring a different number of frames while
    // the split times stay. A long step shows several frames in turn, so announcements of frames
    // passed over are not lost: from the start, splits 0, 0.25 and 0.5 at 0.6 show all three.
    for (size_t i = _nextFrame; i < animation->getFrames().size() && i < _splitTimes.size(); ++i) {
        if (_splitTimes[i] > t) {
            break;
        }
        if (!showFrame(animation, sprite, i)) {
            break;
        }
    }
    animation->release();
    sprite->release();
    // Comes last, since it may drop the final reference; no member may be used after it.
    release();
}

bool Animate::showFrame(Animation* animation, Sprite* sprite, size_t index) {
    AnimationFrame* frame = animation->getFrames().at(index);
    // Keeps the frame, and the user info passed on by reference, alive if a listener changes the
    // animation.
    frame->retain();
    // Saved and put back around the change, which undoes whatever setSpriteFrame() does to the
    // blend function.
    const BlendFunc blend = sprite->getBlendFunc();
    _currentFrameIndex = static_cast<int32_t>(index);
    sprite->setSpriteFrame(frame->getSpriteFrame());
    sprite->setBlendFunc(blend);
    // Set before the announcement, so that a listener restarting the action does not have its
    // reset to 0 overwritten.
    _nextFrame = index + 1;
    bool goOn = true;
    if (!frame->getUserInfo().empty()) {
        announceFrame(sprite, frame->getUserInfo());
        goOn = _target == sprite && _animation == animation;
    }
    frame->release();
    return goOn;
}

void Animate::announceFrame(Sprite* sprite, const ValueMap& userInfo) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (dispatcher == nullptr) {
        return;
    }
    // One event serves all later announcements; the reference from new is given up in the
    // destructor.
    if (_frameDisplayedEvent == nullptr) {
        _frameDisplayedEvent = new EventCustom(kFrameDisplayedNotification);
    }
    _frameDisplayedInfo.target = sprite;
    _frameDisplayedInfo.userInfo = &userInfo;
    _frameDisplayedEvent->setUserData(&_frameDisplayedInfo);
    // Held while dispatched: a listener may release the action.
    EventCustom* event = _frameDisplayedEvent;
    event->retain();
    dispatcher->dispatchEvent(event);
    event->release();
}

}  // namespace lark
