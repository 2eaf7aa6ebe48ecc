// lark::extension::ControlStepper: the value and its bounds, the parts'
// looks, and stepping on release or by auto-repeat while held.
#include "lark/extensions/ControlStepper.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/Timer.h"
#include "lark/base/Touch.h"
#include "lark/extensions/ControlSupport.h"
#include "lark/extensions/FiniteValues.h"
#include "lark/scene/Sprite.h"
#include "lark/text/Label.h"

namespace lark {
namespace extension {

namespace {

const Color3B kCannotStepColour(147, 147, 147);
const Color3B kCanStepColour(55, 55, 55);
const Color3B kPressedTint(166, 166, 166);
constexpr float kPartLabelSize = 40.0f;
constexpr float kAutorepeatInterval = 0.15f;
constexpr float kAutorepeatDelay = 0.45f;
// The first twelve ticks step on every third; from then on every tick.
constexpr int kSlowTicks = 12;
constexpr int kSlowTickSpacing = 3;

// The label becomes a child of the part, centred on it, so it moves with the sprite. A null result
// is passed on to the setters, and the code that colours labels checks for it.
Label* partLabel(const char* text, const Color3B& colour, Sprite* part) {
    Label* label = Label::createWithSystemFont(text, "CourierNewPSMT", kPartLabelSize);
    if (label == nullptr) {
        return nullptr;
    }
    label->setColor(colour);
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    const Size& size = part->getContentSize();
    label->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    part->addChild(label);
    return label;
}

}  // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite) {
    return createAutoreleasedBy<ControlStepper>([&](ControlStepper* stepper) {
        return stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite);
    });
}

ControlStepper::ControlStepper() = default;

ControlStepper::~ControlStepper() {
    // Stops the auto-repeat before the parts it works with are given up.
    unscheduleAllCallbacks();
    assignRetained<Sprite>(_minusSprite, nullptr);
    assignRetained<Sprite>(_plusSprite, nullptr);
    assignRetained<Label>(_minusLabel, nullptr);
    assignRetained<Label>(_plusLabel, nullptr);
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite) {
    if (minusSprite == nullptr || plusSprite == nullptr) {
        log("ControlStepper::initWithMinusSpriteAndPlusSprite: a sprite is null");
        return false;
    }
    if (!Control::init()) {
        return false;
    }
    // The fields are set directly and not through the setters, so initialisation sends no
    // VALUE_UPDATED.
    _continuous = true;
    _autorepeat = true;
    _minimumValue = 0.0;
    _maximumValue = 100.0;
    _value = 0.0;
    _stepValue = 1.0;
    _wraps = false;
    setIgnoreAnchorPointForPosition(false);

    const Size minusSize = minusSprite->getContentSize();
    const Size plusSize = plusSprite->getContentSize();
    setMinusSprite(minusSprite);
    minusSprite->setPosition(Vec2(minusSize.width / 2.0f, minusSize.height / 2.0f));
    addChild(minusSprite);
    // The value starts at the minimum, so minus begins in the colour for a part that cannot step,
    // and plus in the other.
    setMinusLabel(partLabel("-", kCannotStepColour, minusSprite));

    setPlusSprite(plusSprite);
    // Plus stands directly to the right of minus: widths of 60 and 80 put its centre at 60 + 40 =
    // 100. The touch code relies on this when it splits the stepper at the width of minus.
    plusSprite->setPosition(Vec2(minusSize.width + plusSize.width / 2.0f, minusSize.height / 2.0f));
    addChild(plusSprite);
    setPlusLabel(partLabel("+", kCanStepColour, plusSprite));

    const Rect both =
        ControlSupport::unionOfRects(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    setContentSize(Size(minusSize.width + plusSize.width, both.size.height));
    return true;
}

// --- parts

void ControlStepper::setMinusSprite(Sprite* sprite) {
    assignRetained(_minusSprite, sprite);
}

void ControlStepper::setPlusSprite(Sprite* sprite) {
    assignRetained(_plusSprite, sprite);
}

void ControlStepper::setMinusLabel(Label* label) {
    assignRetained(_minusLabel, label);
}

void ControlStepper::setPlusLabel(Label* label) {
    assignRetained(_plusLabel, label);
}

// The part that is not pressed goes back to white, so NO_PART clears both.
void ControlStepper::tintParts(StepperPart pressed) {
    if (_minusSprite != nullptr) {
        _minusSprite->setColor(pressed == MINUS_PART ? kPressedTint : Color3B::WHITE);
    }
    if (_plusSprite != nullptr) {
        _plusSprite->setColor(pressed == PLUS_PART ? kPressedTint : Color3B::WHITE);
    }
}

// --- the value

void ControlStepper::setWraps(bool wraps) {
    _wraps = wraps;
    // While wrapping, setValueWithSendingEvent leaves the label colours alone, so both are set
    // here once. When wrapping is turned off, the setValue below colours them by the bounds again.
    if (_wraps) {
        if (_minusLabel != nullptr) {
            _minusLabel->setColor(kCanStepColour);
        }
        if (_plusLabel != nullptr) {
            _plusLabel->setColor(kCanStepColour);
        }
    }
    setValue(_value);
}

void ControlStepper::setMinimumValue(double minimum) {
    if (refusedNonFinite(minimum, "ControlStepper", "setMinimumValue")) {
        return;
    }
    _minimumValue = minimum;
    // Fits the value to the new bound by the usual rule, so with wrapping on it jumps to the far
    // end: a value of 3 with the minimum raised to 5 becomes the maximum.
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximum) {
    if (refusedNonFinite(maximum, "ControlStepper", "setMaximumValue")) {
        return;
    }
    _maximumValue = maximum;
    setValue(_value);
}

void ControlStepper::setValue(double value) {
    setValueWithSendingEvent(value, true);
}

void ControlStepper::setStepValue(double step) {
    if (!refusedNonFinite(step, "ControlStepper", "setStepValue")) {
        _stepValue = step;
    }
}

void ControlStepper::setValueWithSendingEvent(double value, bool send) {
    if (refusedNonFinite(value, "ControlStepper", "setValue")) {
        return;
    }
    // Wrapping goes to the opposite bound and drops the excess: in 0 to 100, 99 plus a step of 5
    // gives 0, not 4. Without wrapping the same step stops at 100.
    if (value < _minimumValue) {
        value = _wraps ? _maximumValue : _minimumValue;
    } else if (value > _maximumValue) {
        value = _wraps ? _minimumValue : _maximumValue;
    }
    _value = value;
    if (!_wraps) {
        if (_minusLabel != nullptr) {
            // An exact comparison is enough here, since a value beyond a bound was replaced by the
            // bound itself above.
            _minusLabel->setColor(value == _minimumValue ? kCannotStepColour : kCanStepColour);
        }
        if (_plusLabel != nullptr) {
            _plusLabel->setColor(value == _maximumValue ? kCannotStepColour : kCanStepColour);
        }
    }
    if (send) {
        sendActionsForControlEvents(VALUE_UPDATED);
    }
}

// --- touches and auto-repeat

void ControlStepper::updateLayoutUsingTouchLocation(const Vec2& location) {
    const float minusWidth = _minusSprite != nullptr ? _minusSprite->getContentSize().width : 0.0f;
    // A part counts as touched only while the value has room in its direction; at the bound it is
    // neither tinted nor stepped by the auto-repeat.
    if (location.x < minusWidth && _value > _minimumValue) {
        _touchedPart = MINUS_PART;
    } else if (location.x >= minusWidth && _value < _maximumValue) {
        _touchedPart = PLUS_PART;
    } else {
        _touchedPart = NO_PART;
    }
    tintParts(_touchedPart);
}

void ControlStepper::startAutorepeat() {
    // update raises the count before testing it, so the first tick sees 0 and steps at once.
    _autorepeatCount = -1;
    schedule(static_cast<SEL_SCHEDULE>(&ControlStepper::update), kAutorepeatInterval, kRepeatForever,
             kAutorepeatDelay);
}

void ControlStepper::stopAutorepeat() {
    unschedule(static_cast<SEL_SCHEDULE>(&ControlStepper::update));
}

void ControlStepper::update(float /*dt*/) {
    ++_autorepeatCount;
    if (_autorepeatCount < kSlowTicks && _autorepeatCount % kSlowTickSpacing != 0) {
        return;
    }
    ScopedRetain keep(this);
    if (_touchedPart == PLUS_PART) {
        // When not continuous, the repeated steps change the value and the labels without an
        // event; a release inside the stepper then sends through setValue.
        setValueWithSendingEvent(_value + _stepValue, _continuous);
    } else if (_touchedPart == MINUS_PART) {
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    }
}

bool ControlStepper::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    // Only chooses and tints the part. A short tap makes its step on release, in onTouchEnded.
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    if (_autorepeat) {
        startAutorepeat();
    }
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event* /*event*/) {
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // The auto-repeat starts again only when the finger comes back in. Starting it on every
        // move would reset the tick count and keep the stepping slow.
        if (!_touchInsideFlag) {
            _touchInsideFlag = true;
            if (_autorepeat) {
                startAutorepeat();
            }
        }
        return;
    }
    _touchInsideFlag = false;
    _touchedPart = NO_PART;
    tintParts(NO_PART);
    // Leaving the stepper pauses the stepping; the touch goes on, and coming back in starts again
    // from the slow ticks.
    if (_autorepeat) {
        stopAutorepeat();
    }
}

void ControlStepper::onTouchEnded(Touch* touch, Event* /*event*/) {
    ScopedRetain keep(this);
    tintParts(NO_PART);
    if (_autorepeat) {
        stopAutorepeat();
    }
    // A release inside makes one more step, chosen by where the finger lifts and on top of any
    // auto-repeat steps: a tap on plus takes 5 to 6 with a step of 1. A release outside makes
    // none.
    if (isTouchInside(touch)) {
        const Vec2 location = getTouchLocation(touch);
        const float minusWidth = _minusSprite != nullptr ? _minusSprite->getContentSize().width : 0.0f;
        setValue(_value + (location.x < minusWidth ? -_stepValue : _stepValue));
    }
}

void ControlStepper::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {
    // Without this the auto-repeat would step for ever after a cancel.
    stopAutorepeat();
    // Unlike a release, a cancel makes no final step; steps already made by the auto-repeat stay.
    _touchInsideFlag = false;
    _touchedPart = NO_PART;
    tintParts(NO_PART);
}

}  // namespace extension
}  // namespace lark
