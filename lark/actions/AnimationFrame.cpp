/*
 * Implements a frame entry that holds a counted reference to its sprite frame: setSpriteFrame
 * swaps it, the destructor gives it back, and create and clone both pass through
 * initWithSpriteFrame.
 */
#include "lark/actions/AnimationFrame.h"

#include "lark/scene/SpriteFrame.h"

namespace lark {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    return createAutoreleased<AnimationFrame>(&AnimationFrame::initWithSpriteFrame, spriteFrame, delayUnits,
                                              userInfo);
}

AnimationFrame::~AnimationFrame() {
    if (_spriteFrame != nullptr) {
        _spriteFrame->release();
    }
}

AnimationFrame* AnimationFrame::clone() const {
    SpriteFrame* frame = _spriteFrame != nullptr ? _spriteFrame->clone() : nullptr;
    return create(frame, _delayUnits, _userInfo);
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits,
                                         const ValueMap& userInfo) {
    // Goes through the setter so that a second init releases the frame held before; a null frame
    // is accepted.
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    assignRetained(_spriteFrame, frame);
}

}  // namespace lark
