/*
 * Draws the square from four sprites placed in the target node and turns the dragger's place into
 * saturation and brightness. Touches pass through tryDraggerAt, which accepts points on the
 * background's circle, moves the dragger and sends VALUE_UPDATED; placeDraggerForHsv reaches the
 * same moveDraggerTo from a colour but sends nothing. moveDraggerTo works out both values again
 * from the dragger's point, so position and values change together. initWithTargetAndPos has to
 * run first, because the circle comes from the background sprite and the box from its width.
 */
#include "lark/extensions/ControlSaturationBrightnessPicker.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/scene/Sprite.h"

namespace lark {
namespace extension {

namespace {

constexpr int kBoxInset = 35;
constexpr uint8_t kDimmedDraggerOpacity = 128;

uint8_t squareChannelByte(double channel) {
    // The finite and positive tests come before the cast, since converting a NaN or out-of-range
    // double to uint8_t is undefined. The cast truncates: 1.0 gives 255, 0.5 gives 127.
    return std::isfinite(channel) && channel > 0.0 ? static_cast<uint8_t>(std::fmin(channel, 1.0) * 255.0)
                                                   : 0;
}

float clampIntoBox(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

}  // namespace

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target,
                                                                             const Vec2& position) {
    return createAutoreleasedBy<ControlSaturationBrightnessPicker>(
        [&](ControlSaturationBrightnessPicker* picker) {
            return picker->initWithTargetAndPos(target, position);
        });
}

ControlSaturationBrightnessPicker::ControlSaturationBrightnessPicker() = default;

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() {
    // The sprites stay in the sheet, which holds them.
    removeAllChildrenWithCleanup(true);
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, const Vec2& position) {
    if (!Control::init()) {
        return false;
    }
    _background =
        ControlSupport::addSpriteToTarget("colourPickerBackground.png", target, position, Vec2::ZERO);
    _overlay = ControlSupport::addSpriteToTarget("colourPickerOverlay.png", target, position, Vec2::ZERO);
    _shadow = ControlSupport::addSpriteToTarget("colourPickerShadow.png", target, position, Vec2::ZERO);
    _slider = ControlSupport::addSpriteToTarget("colourPicker.png", target, position, Vec2(0.5f, 0.5f));
    if (_background == nullptr || _overlay == nullptr || _shadow == nullptr || _slider == nullptr) {
        log("ControlSaturationBrightnessPicker::initWithTargetAndPos: the sheet lacks a frame of the square");
        return false;
    }
    _startPos = position;
    _boxPos = kBoxInset;
    // The box is half as wide as the background, cut to a whole number: a width of 201 gives 100.
    _boxSize = static_cast<int>(_background->getContentSize().width / 2.0f);
    return true;
}

Vec2 ControlSaturationBrightnessPicker::circleCentre() const {
    const Size size = _background != nullptr ? _background->getBoundingBox().size : Size::ZERO;
    return Vec2(_startPos.x + size.width / 2.0f, _startPos.y + size.height / 2.0f);
}

float ControlSaturationBrightnessPicker::circleRadius() const {
    return _background != nullptr ? _background->getBoundingBox().size.width / 2.0f : 0.0f;
}

void ControlSaturationBrightnessPicker::tintForHue(const ColourHSV& hsv) {
    const ColourRGBA rgb = ControlSupport::rgbFromHsv(ColourHSV{hsv.h, 1.0, 1.0});
    if (_background != nullptr) {
        _background->setColor(
            Color3B(squareChannelByte(rgb.r), squareChannelByte(rgb.g), squareChannelByte(rgb.b)));
    }
}

void ControlSaturationBrightnessPicker::placeDraggerForHsv(const ColourHSV& hsv) {
    // x runs against saturation while y runs with brightness. With a start of 0 and a box size of
    // 100, s = 0.25 gives x = 35 + 75 = 110, which moveDraggerTo reads back as 1 - 75 / 100 =
    // 0.25.
    const double x = static_cast<double>(_startPos.x) + _boxPos + _boxSize * (1.0 - hsv.s);
    const double y = static_cast<double>(_startPos.y) + _boxPos + _boxSize * hsv.v;
    moveDraggerTo(Vec2(static_cast<float>(x), static_cast<float>(y)));
}

void ControlSaturationBrightnessPicker::moveDraggerTo(const Vec2& position) {
    if (_slider == nullptr || !std::isfinite(position.x) || !std::isfinite(position.y)) {
        return;
    }
    Vec2 point = position;
    const Vec2 centre = circleCentre();
    const float limit = circleRadius();
    const Vec2 offset = point - centre;
    // A point beyond the circle is pulled back to the rim along the line from the centre, so the
    // dragger keeps pointing towards the finger.
    if (offset.length() > limit) {
        const float angle = std::atan2(offset.y, offset.x);
        point = Vec2(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle));
    }
    // The dragger is placed before the box clamp below, so it may stand outside the box while the
    // values are taken from the nearest point in the box.
    _slider->setPosition(point);
    // Both values are divided by the box size further down, so an empty box has to leave here.
    if (_boxSize <= 0) {
        _saturation = 0.0f;
        _brightness = 0.0f;
        return;
    }
    const float left = _startPos.x + static_cast<float>(_boxPos);
    const float bottom = _startPos.y + static_cast<float>(_boxPos);
    const float size = static_cast<float>(_boxSize);
    // The box's right edge is one short of its size; the top is not.
    point.x = clampIntoBox(point.x, left, left + size - 1.0f);
    point.y = clampIntoBox(point.y, bottom, bottom + size);
    _saturation = 1.0f - std::fabs((left - point.x) / size);
    _brightness = std::fabs((bottom - point.y) / size);
}

bool ControlSaturationBrightnessPicker::tryDraggerAt(const Vec2& location) {
    // A point exactly on the rim still counts as inside.
    if ((location - circleCentre()).length() > circleRadius()) {
        return false;
    }
    moveDraggerTo(location);
    sendActionsForControlEvents(VALUE_UPDATED);
    return true;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider != nullptr) {
        _slider->setOpacity(enabled ? 255 : kDimmedDraggerOpacity);
    }
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (!isEnabled() || !isVisible()) {
        return false;
    }
    // An action run by VALUE_UPDATED may drop the last outside reference to the picker, so it is
    // held until the call returns.
    ScopedRetain keep(this);
    return tryDraggerAt(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event* /*event*/) {
    ScopedRetain keep(this);
    // The result is ignored: a move outside the circle leaves the dragger and the values as they
    // are, and the same touch takes effect again once it comes back inside.
    tryDraggerAt(getTouchLocation(touch));
}

}  // namespace extension
}  // namespace lark
