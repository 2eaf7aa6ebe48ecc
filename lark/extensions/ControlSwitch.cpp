// lark::extension::ControlSwitch and its sliding, clipped picture.
#include "lark/extensions/ControlSwitch.h"

#include <algorithm>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/ClippingNode.h"
#include "lark/text/Label.h"

namespace lark {
namespace extension {

namespace {

constexpr float kStencilAlphaThreshold = 0.1f;
constexpr float kSlideDuration = 0.2f;
const Color3B kHeldThumbTint(166, 166, 166);
constexpr uint8_t kDimmedSwitchOpacity = 128;

}  // namespace

// --- the picture

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    return createAutoreleasedBy<ControlSwitchSprite>([&](ControlSwitchSprite* sprite) {
        return sprite->initWithMaskAndParts(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitchSprite::ControlSwitchSprite() = default;

// The parts are raw pointers stored through assignRetained, so assigning null to each gives back
// the reference this sprite holds. A new part member needs a line here too.
ControlSwitchSprite::~ControlSwitchSprite() {
    assignRetained<Texture2D>(_maskTexture, nullptr);
    assignRetained<Sprite>(_onSprite, nullptr);
    assignRetained<Sprite>(_offSprite, nullptr);
    assignRetained<Sprite>(_thumbSprite, nullptr);
    assignRetained<Label>(_onLabel, nullptr);
    assignRetained<Label>(_offLabel, nullptr);
    assignRetained<Sprite>(_clipperStencil, nullptr);
}

bool ControlSwitchSprite::initWithMaskAndParts(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                               Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    if (maskSprite == nullptr || onSprite == nullptr || offSprite == nullptr || thumbSprite == nullptr) {
        log("ControlSwitchSprite::initWithMaskAndParts: the mask, on, off or thumb sprite is null");
        return false;
    }
    Texture2D* mask = maskSprite->getTexture();
    if (!Sprite::initWithTexture(mask)) {
        return false;
    }
    _onPosition = 0.0f;
    // The slide runs from this negative offset up to 0. With an "on" image 100 wide and a thumb 40
    // wide it is 20 - 100 = -80, which puts the thumb's centre at 100 - 80 = 20, half a thumb from
    // the left edge.
    _offPosition = thumbSprite->getContentSize().width / 2.0f - onSprite->getContentSize().width;
    _sliderXPosition = _onPosition;

    // The setters only store and retain the parts; nothing is placed until relayout runs at the
    // end.
    setOnImage(onSprite);
    setOffImage(offSprite);
    setThumbImage(thumbSprite);
    setOnCaption(onLabel);
    setOffCaption(offLabel);

    ClippingNode* clipper = ClippingNode::create();
    Sprite* stencil = Sprite::createWithTexture(mask);
    if (clipper == nullptr || stencil == nullptr) {
        log("ControlSwitchSprite::initWithMaskAndParts: the clipping could not be made");
        return false;
    }
    // The stencil is handed to the clipper but is not added as a child. The reference kept here
    // lets relayout centre it later.
    assignRetained(_clipperStencil, stencil);
    clipper->setAlphaThreshold(kStencilAlphaThreshold);
    clipper->setStencil(stencil);
    // The strip's parts become children of the clipper, not of this sprite, so that the mask cuts
    // them off. The thumb goes in last, after the images and captions it overlaps.
    clipper->addChild(onSprite);
    clipper->addChild(offSprite);
    if (onLabel != nullptr) {
        clipper->addChild(onLabel);
    }
    if (offLabel != nullptr) {
        clipper->addChild(offLabel);
    }
    clipper->addChild(thumbSprite);
    addChild(clipper);

    setMask(mask);
    // The mask's size; a mask sprite without a texture gives its own.
    setContentSize(mask != nullptr ? mask->getContentSize() : maskSprite->getContentSize());
    // Must follow setContentSize, because relayout takes the mask's size from this sprite's
    // content size.
    relayout();
    return true;
}

void ControlSwitchSprite::setMask(Texture2D* mask) {
    assignRetained(_maskTexture, mask);
}

void ControlSwitchSprite::setOnImage(Sprite* sprite) {
    assignRetained(_onSprite, sprite);
}

void ControlSwitchSprite::setOffImage(Sprite* sprite) {
    assignRetained(_offSprite, sprite);
}

void ControlSwitchSprite::setThumbImage(Sprite* sprite) {
    assignRetained(_thumbSprite, sprite);
}

void ControlSwitchSprite::setOnCaption(Label* label) {
    assignRetained(_onLabel, label);
}

void ControlSwitchSprite::setOffCaption(Label* label) {
    assignRetained(_offLabel, label);
}

void ControlSwitchSprite::updateTweenAction(float value, const std::string& /*key*/) {
    // The key is ignored: whatever property name a tween carries, its value moves the slider.
    setSliderXPosition(value);
}

void ControlSwitchSprite::setSliderXPosition(float position) {
    // Clamped to the range from the off offset to the on offset, so a drag past either end stops
    // there. With offsets -80 and 0, a position of 15 becomes 0 and -95 becomes -80.
    _sliderXPosition = std::max(_offPosition, std::min(_onPosition, position));
    relayout();
}

// Derives every position from the one slide value x, so the parts cannot drift apart. The strip
// starts at x, with the "on" image first, the "off" image directly after it and the thumb centred
// on the seam. With both images 100 wide and x at -80, the centres are -30 for "on", 70 for "off"
// and 20 for the thumb.
void ControlSwitchSprite::relayout() {
    if (_onSprite == nullptr || _offSprite == nullptr || _thumbSprite == nullptr) {
        return;
    }
    const Size on = _onSprite->getContentSize();
    const Size off = _offSprite->getContentSize();
    const Size mask = getContentSize();
    const float x = _sliderXPosition;
    const float thumbWidth = _thumbSprite->getContentSize().width;
    _onSprite->setPosition(Vec2(on.width / 2.0f + x, on.height / 2.0f));
    _offSprite->setPosition(Vec2(on.width + off.width / 2.0f + x, off.height / 2.0f));
    _thumbSprite->setPosition(Vec2(on.width + x, mask.height / 2.0f));
    if (_clipperStencil != nullptr) {
        // The stencil's place does not depend on x: the window stays still while the strip moves
        // behind it.
        _clipperStencil->setPosition(Vec2(mask.width / 2.0f, mask.height / 2.0f));
    }
    if (_onLabel != nullptr) {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Each caption is shifted away from the seam by a sixth of the thumb's width, as the thumb
        // covers that end of its image. A thumb 60 wide shifts them by 10.
        _onLabel->setPosition(Vec2(_onSprite->getPositionX() - thumbWidth / 6.0f, on.height / 2.0f));
    }
    if (_offLabel != nullptr) {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(Vec2(_offSprite->getPositionX() + thumbWidth / 6.0f, off.height / 2.0f));
    }
    setFlippedY(true);
}

// --- the switch

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                     Sprite* thumbSprite) {
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                     Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    return createAutoreleasedBy<ControlSwitch>([&](ControlSwitch* made) {
        return made->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitch::ControlSwitch() = default;

ControlSwitch::~ControlSwitch() {
    assignRetained<ControlSwitchSprite>(_switchSprite, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                       Sprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                       Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    // Checked first, so that a refused switch changes nothing.
    if (maskSprite == nullptr || onSprite == nullptr || offSprite == nullptr || thumbSprite == nullptr) {
        log("ControlSwitch::initWithMaskSprite: the mask, on, off or thumb sprite is null");
        return false;
    }
    if (!Control::init()) {
        return false;
    }
    // Agrees with the picture, whose slide starts at the on offset. The state is set directly, so
    // initialising sends no event.
    _on = true;
    ControlSwitchSprite* picture =
        ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    if (picture == nullptr) {
        log("ControlSwitch::initWithMaskSprite: the switch's picture could not be made");
        return false;
    }
    assignRetained(_switchSprite, picture);
    const Size& size = picture->getContentSize();
    // Half the picture's size puts its centre in the middle of the control, whose content size is
    // set to the same size below.
    picture->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    addChild(picture);
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void ControlSwitch::setOn(bool on) {
    setOn(on, false);
}

void ControlSwitch::setOn(bool on, bool animated) {
    // Stored before the event is sent, so a listener that asks isOn gets the new state.
    _on = on;
    if (_switchSprite == nullptr) {
        // The state and its event stand without a picture to slide.
        log("ControlSwitch::setOn: the switch has no sprite (it was never initialised with one)");
        sendActionsForControlEvents(VALUE_UPDATED);
        return;
    }
    const float target = on ? _switchSprite->getOnOffset() : _switchSprite->getOffOffset();
    if (animated) {
        // Starts from the strip's present position, not from the opposite end, so after a drag the
        // slide carries on from where the finger left it.
        if (ActionTween* slide = ActionTween::create(kSlideDuration, "sliderXPosition",
                                                     _switchSprite->getSliderXPosition(), target)) {
            _switchSprite->runAction(slide);
        }
    } else {
        _switchSprite->setSliderXPosition(target);
    }
    // Sent at once, even when animated: a listener runs before the slide has reached its target.
    sendActionsForControlEvents(VALUE_UPDATED);
}

void ControlSwitch::setEnabled(bool enabled) {
    _enabled = enabled;
    // Dimming touches only the picture. Refusing new touches is done by the isEnabled check in
    // onTouchBegan.
    if (_switchSprite != nullptr) {
        _switchSprite->setOpacity(enabled ? 255 : kDimmedSwitchOpacity);
    }
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

bool ControlSwitch::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (_switchSprite == nullptr || !isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    _moved = false;
    const Vec2 location = locationFromTouch(touch);
    // Remembers the distance between finger and slide, so that the strip follows the finger
    // without jumping. A touch at 70 with the slide at -80 stores 150; moving to 90 then gives 90
    // - 150 = -60, the same 20 to the right.
    _initialTouchXPosition = location.x - _switchSprite->getSliderXPosition();
    _switchSprite->getThumbImage()->setColor(kHeldThumbTint);
    _switchSprite->relayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event* /*event*/) {
    if (_switchSprite == nullptr) {
        return;
    }
    const Vec2 location = locationFromTouch(touch);
    // Any move event, however small, turns the touch into a drag, so finishTouch goes by the
    // release position instead of toggling.
    _moved = true;
    _switchSprite->setSliderXPosition(location.x - _initialTouchXPosition);
}

void ControlSwitch::onTouchEnded(Touch* touch, Event* /*event*/) {
    finishTouch(touch);
}

void ControlSwitch::onTouchCancelled(Touch* touch, Event* /*event*/) {
    finishTouch(touch);
}

void ControlSwitch::finishTouch(Touch* touch) {
    if (_switchSprite == nullptr) {
        return;
    }
    // setOn sends an event, and a listener may drop the last outside reference to this switch. The
    // retain keeps it alive until this method returns.
    ScopedRetain keep(this);
    const Vec2 location = locationFromTouch(touch);
    _switchSprite->getThumbImage()->setColor(Color3B::WHITE);
    if (_moved) {
        // The finger's place decides, not the strip's: on a picture 120 wide, a release at 60 or
        // further right means on. The animated setOn then slides the strip from where it was
        // dropped to the matching end.
        setOn(location.x >= _switchSprite->getContentSize().width / 2.0f, true);
    } else {
        // No move was seen, so this is a tap and flips the state wherever it landed.
        setOn(!_on, true);
    }
}

}  // namespace extension
}  // namespace lark
