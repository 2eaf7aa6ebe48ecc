/*
 * Turns touches on a ring into a hue in degrees and places the knob to match. A touch goes through
 * trySliderAt, which filters by distance, to moveSliderTo, which turns the direction from the
 * ring's centre into a hue and sends VALUE_UPDATED. Hue and fraction of a turn are two forms of
 * one value, and setting either updates both. The geometry rests on the start position and the
 * background's size, so initWithTargetAndPos has to succeed before touches mean anything.
 */
#include "lark/extensions/ControlHuePicker.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/extensions/ControlSupport.h"
#include "lark/scene/Sprite.h"

namespace lark {
namespace extension {

namespace {

// The knob runs this far inside the ring's edge.
constexpr float kKnobInset = 15.0f;
// Touches count between these distances from (-10, 0) of the picker's
// space: the ring's band where the picker sits at the colour picker's
// origin.
constexpr double kRingCentreX = -10.0;
constexpr double kBandInner = 59.0;
constexpr double kBandOuter = 80.0;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr uint8_t kDimmedHueKnobOpacity = 128;

}  // namespace

ControlHuePicker* ControlHuePicker::create(Node* target, const Vec2& position) {
    return createAutoreleasedBy<ControlHuePicker>(
        [&](ControlHuePicker* picker) { return picker->initWithTargetAndPos(target, position); });
}

ControlHuePicker::ControlHuePicker() = default;

ControlHuePicker::~ControlHuePicker() {
    removeAllChildrenWithCleanup(true);
    assignRetained<Sprite>(_background, nullptr);
    assignRetained<Sprite>(_slider, nullptr);
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, const Vec2& position) {
    if (!Control::init()) {
        return false;
    }
    setBackground(ControlSupport::addSpriteToTarget("huePickerBackground.png", target, position, Vec2::ZERO));
    setSlider(ControlSupport::addSpriteToTarget("colourPicker.png", target, position, Vec2(0.5f, 0.5f)));
    if (_background == nullptr || _slider == nullptr) {
        log("ControlHuePicker::initWithTargetAndPos: the sheet lacks the ring or the knob");
        return false;
    }
    // The ring's left edge at half height, the side where hue 0 lies. The next setHue moves the
    // knob inwards by kKnobInset.
    _slider->setPosition(Vec2(position.x, position.y + _background->getBoundingBox().size.height / 2.0f));
    _startPos = position;
    _hue = 0.0f;
    _huePercentage = 0.0f;
    return true;
}

void ControlHuePicker::setBackground(Sprite* sprite) {
    assignRetained(_background, sprite);
}

void ControlHuePicker::setSlider(Sprite* sprite) {
    assignRetained(_slider, sprite);
}

Vec2 ControlHuePicker::ringCentre() const {
    const Size size = _background != nullptr ? _background->getBoundingBox().size : Size::ZERO;
    return Vec2(_startPos.x + size.width / 2.0f, _startPos.y + size.height / 2.0f);
}

void ControlHuePicker::setHue(float hue) {
    // Grey and black have no hue: their knob sits at hue 0.
    if (!std::isfinite(hue) || hue == -1.0f) {
        hue = 0.0f;
    }
    _hue = hue;
    setHuePercentage(hue / 360.0f);
}

// Takes a fraction of a turn, not 0 to 100: 0.25 is hue 90. It is neither clamped nor wrapped, so
// 1.5 is stored as hue 540.
void ControlHuePicker::setHuePercentage(float percentage) {
    if (!std::isfinite(percentage)) {
        percentage = 0.0f;
    }
    _huePercentage = percentage;
    _hue = percentage * 360.0f;
    if (_background == nullptr || _slider == nullptr) {
        return;
    }
    const Vec2 centre = ringCentre();
    const float radius = _background->getBoundingBox().size.width / 2.0f - kKnobInset;
    // Hue 0 points left, hence the half turn: hue 90 gives -90 degrees, straight below the centre,
    // and hue 180 points right. moveSliderTo adds the same 180 back, so the two must change
    // together.
    const float angle = (percentage * 360.0f - 180.0f) * kDegreesToRadians;
    _slider->setPosition(Vec2(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)));
}

// Only the direction of the touch counts, so the knob stays on its circle. A touch level with the
// centre on its right has angle 0 and gives hue 180.
void ControlHuePicker::moveSliderTo(const Vec2& location) {
    const Vec2 centre = ringCentre();
    const float angle = std::atan2(location.y - centre.y, location.x - centre.x);
    setHue(angle * kRadiansToDegrees + 180.0f);
    // Sent here and not in setHue, which lets ControlColourPicker call setHue from its own handler
    // without looping.
    sendActionsForControlEvents(VALUE_UPDATED);
}

// Both limits are exclusive. At (60, 0) the distance is 70 and the knob moves; at (45, 0) it is 55
// and the touch is ignored.
bool ControlHuePicker::trySliderAt(const Vec2& location) {
    const double dx = static_cast<double>(location.x) - kRingCentreX;
    const double dy = static_cast<double>(location.y);
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance > kBandInner && distance < kBandOuter) {
        moveSliderTo(location);
        return true;
    }
    return false;
}

void ControlHuePicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider != nullptr) {
        _slider->setOpacity(enabled ? 255 : kDimmedHueKnobOpacity);
    }
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (!isEnabled() || !isVisible()) {
        return false;
    }
    ScopedRetain keep(this);
    return trySliderAt(getTouchLocation(touch));
}

void ControlHuePicker::onTouchMoved(Touch* touch, Event* /*event*/) {
    ScopedRetain keep(this);
    // A drag that leaves the band leaves the knob where it was, and moves it again once it
    // returns.
    trySliderAt(getTouchLocation(touch));
}

}  // namespace extension
}  // namespace lark
