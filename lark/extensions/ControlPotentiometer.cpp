// lark::extension::ControlPotentiometer: the value and its range, the
// progress and thumb that show it, and turning the knob.
#include "lark/extensions/ControlPotentiometer.h"

#include <algorithm>
#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/extensions/FiniteValues.h"
#include "lark/scene/ProgressTimer.h"
#include "lark/scene/Sprite.h"

namespace lark {
namespace extension {

namespace {

const Color3B kTurningThumbTint(166, 166, 166);
constexpr uint8_t kDimmedKnobOpacity = 128;
// The higher order draws later, so the thumb stays visible over the progress.
constexpr int kThumbZOrder = 2;
constexpr int kProgressZOrder = 1;

}  // namespace

ControlPotentiometer* ControlPotentiometer::create(const std::string& trackFile,
                                                   const std::string& progressFile,
                                                   const std::string& thumbFile) {
    Sprite* track = Sprite::create(trackFile);
    Sprite* progressSprite = Sprite::create(progressFile);
    // A part that could not be made is passed on as null, and the initialiser refuses it with a
    // log line.
    ProgressTimer* progress = progressSprite != nullptr ? ProgressTimer::create(progressSprite) : nullptr;
    Sprite* thumb = Sprite::create(thumbFile);
    return createAutoreleasedBy<ControlPotentiometer>([&](ControlPotentiometer* knob) {
        return knob->initWithTrackSprite_ProgressTimer_ThumbSprite(track, progress, thumb);
    });
}

ControlPotentiometer::ControlPotentiometer() = default;

ControlPotentiometer::~ControlPotentiometer() {
    assignRetained<Sprite>(_thumbSprite, nullptr);
    assignRetained<ProgressTimer>(_progressTimer, nullptr);
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* track,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumb) {
    // Tested before Control::init, so a refused call leaves the control untouched and the code
    // below can use the parts unchecked.
    if (track == nullptr || progressTimer == nullptr || thumb == nullptr) {
        log("ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite: a part is null");
        return false;
    }
    if (!Control::init()) {
        return false;
    }
    setProgressTimer(progressTimer);
    setThumbSprite(thumb);
    // The progress timer's position serves as the centre for hit testing and turning, so the thumb
    // has to sit on the same point to rotate around it.
    thumb->setPosition(progressTimer->getPosition());
    addChild(thumb, kThumbZOrder);
    addChild(progressTimer, kProgressZOrder);
    addChild(track);
    setContentSize(track->getContentSize());
    // The limits are written directly because each setter would call setValue and send an event.
    // The single setValue below then brings the progress and thumb into line.
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    setValue(0.0f);
    return true;
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite) {
    assignRetained(_thumbSprite, sprite);
}

void ControlPotentiometer::setProgressTimer(ProgressTimer* timer) {
    assignRetained(_progressTimer, timer);
}

// --- the value

void ControlPotentiometer::setValue(float value) {
    if (refusedNonFinite(value, "ControlPotentiometer", "setValue")) {
        return;
    }
    // Out-of-range values are clamped, not refused: with a range of 10 to 30, 40 becomes 30.
    if (value < _minimumValue) {
        value = _minimumValue;
    }
    if (value > _maximumValue) {
        value = _maximumValue;
    }
    _value = value;
    // An empty range (also ends too large to differ by one) shows nothing.
    const float range = _maximumValue - _minimumValue;
    // The share of the range, from 0 to 1, drives both displays. In a range of 10 to 30, the value
    // 15 gives 0.25, so 25 percent progress and a thumb turned by 90 degrees. The finite test
    // catches two huge ends of opposite sign whose difference overflows to infinity.
    const float part = range > 0.0f && std::isfinite(range) ? (value - _minimumValue) / range : 0.0f;
    if (_progressTimer != nullptr) {
        _progressTimer->setPercentage(part * 100.0f);
    }
    if (_thumbSprite != nullptr) {
        _thumbSprite->setRotation(part * 360.0f);
    }
    // Sent on every accepted call, even when the value is unchanged, so a listener that calls
    // setValue unconditionally would recurse.
    sendActionsForControlEvents(VALUE_UPDATED);
}

void ControlPotentiometer::setMinimumValue(float minimum) {
    if (refusedNonFinite(minimum, "ControlPotentiometer", "setMinimumValue")) {
        return;
    }
    _minimumValue = minimum;
    // Keeps the range from being empty or reversed by pushing the other end up: a minimum of 5 on
    // a range of 0 to 1 gives 5 to 6. This precedes setValue, which clamps against both ends.
    if (_maximumValue <= _minimumValue) {
        _maximumValue = _minimumValue + 1.0f;
    }
    setValue(_maximumValue);
}

void ControlPotentiometer::setMaximumValue(float maximum) {
    if (refusedNonFinite(maximum, "ControlPotentiometer", "setMaximumValue")) {
        return;
    }
    _maximumValue = maximum;
    // The mirror case pushes the minimum down: a maximum of -2 on a range of 0 to 1 gives -3 to
    // -2.
    if (_minimumValue >= _maximumValue) {
        _minimumValue = _maximumValue - 1.0f;
    }
    setValue(_minimumValue);
}

void ControlPotentiometer::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite != nullptr) {
        _thumbSprite->setOpacity(enabled ? 255 : kDimmedKnobOpacity);
    }
}

// --- geometry

bool ControlPotentiometer::isTouchInside(Touch* touch) {
    if (_progressTimer == nullptr) {
        return false;
    }
    const float distance =
        distanceBetweenPointAndPoint(_progressTimer->getPosition(), getTouchLocation(touch));
    // The touch area is a circle fitting the shorter side, not the whole box: a 100 x 80 control
    // accepts touches less than 40 from the centre.
    return distance < std::min(_contentSize.width, _contentSize.height) / 2.0f;
}

float ControlPotentiometer::distanceBetweenPointAndPoint(const Vec2& a, const Vec2& b) const {
    return (a - b).length();
}

// Gives the signed turn from line B to line A. With A pointing right (90 degrees) and B pointing
// up (0), the result is 90. Each angle lies within -180 to 180, so the difference can reach a full
// turn either way and the caller has to wrap it.
float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    const Vec2& beginA, const Vec2& endA, const Vec2& beginB, const Vec2& endB) const {
    // x before y: angles from the y axis, clockwise positive.
    const float a = std::atan2(endA.x - beginA.x, endA.y - beginA.y);
    const float b = std::atan2(endB.x - beginB.x, endB.y - beginB.y);
    const float degreesTimesPi = (a - b) * 180.0f;
    return static_cast<float>(static_cast<double>(degreesTimesPi) / M_PI);
}

// --- touches

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    // The starting point for the first move. Touching down alone does not change the value; only
    // the turn from here on does.
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event* /*event*/) {
    // setValue notifies listeners, which may release this control, and potentiometerMoved still
    // writes _previousLocation afterwards.
    ScopedRetain keep(this);
    potentiometerMoved(getTouchLocation(touch));
}

void ControlPotentiometer::onTouchEnded(Touch* touch, Event* /*event*/) {
    potentiometerEnded(getTouchLocation(touch));
}

void ControlPotentiometer::onTouchCancelled(Touch* touch, Event* /*event*/) {
    // No stuck selected look; the value stays.
    potentiometerEnded(getTouchLocation(touch));
}

// A potentiometer made without its sprites (a script's `new`) turns its
// value alone.
void ControlPotentiometer::potentiometerBegan(const Vec2& /*location*/) {
    // The selected state and the tint last until potentiometerEnded, which a finished and a
    // cancelled touch both reach.
    setSelected(true);
    if (_thumbSprite != nullptr) {
        _thumbSprite->setColor(kTurningThumbTint);
    }
}

void ControlPotentiometer::potentiometerMoved(const Vec2& location) {
    const Vec2 centre = _progressTimer != nullptr ? _progressTimer->getPosition() : Vec2::ZERO;
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(centre, location, centre,
                                                                                     _previousLocation);
    // Crossing the line below the centre must not jump a whole turn.
    if (angle > 180.0f) {
        // Going clockwise from 170 to -170 degrees yields -340, which the other branch turns into
        // the real step of 20.
        angle -= 360.0f;
    } else if (angle < -180.0f) {
        angle += 360.0f;
    }
    // A full turn covers the whole range, so 90 degrees on a range of 0 to 200 adds 50. Because
    // setValue clamps the sum, turning past an end stores no surplus and turning back takes effect
    // at once.
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    // Each move is measured from the one before, not from the first touch, which is what lets the
    // knob follow several small steps around the circle.
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(const Vec2& /*location*/) {
    if (_thumbSprite != nullptr) {
        _thumbSprite->setColor(Color3B::WHITE);
    }
    setSelected(false);
}

}  // namespace extension
}  // namespace lark
