// lark::extension::ControlSlider: the value and its ranges, the layout of
// thumb and progress, and dragging.
#include "lark/extensions/ControlSlider.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/extensions/ControlSupport.h"
#include "lark/extensions/FiniteValues.h"
#include "lark/scene/Sprite.h"

namespace lark {
namespace extension {

namespace {

const Color3B kSelectedThumbTint(166, 166, 166);
constexpr uint8_t kDimmedOpacity = 128;

}  // namespace

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile) {
    // A file that fails to load arrives as a null sprite, which initWithSprites refuses, so create
    // then returns null.
    return create(Sprite::create(backgroundFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile, const std::string& selectedThumbFile) {
    return create(Sprite::create(backgroundFile), Sprite::create(progressFile), Sprite::create(thumbFile),
                  Sprite::create(selectedThumbFile));
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb) {
    return createAutoreleasedBy<ControlSlider>(
        [&](ControlSlider* slider) { return slider->initWithSprites(background, progress, thumb); });
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb,
                                     Sprite* selectedThumb) {
    return createAutoreleasedBy<ControlSlider>([&](ControlSlider* slider) {
        return slider->initWithSprites(background, progress, thumb, selectedThumb);
    });
}

ControlSlider::ControlSlider() = default;

ControlSlider::~ControlSlider() {
    // Gives up the references taken by the four part setters; the child list of the node is
    // separate from these.
    assignRetained<Sprite>(_thumbSprite, nullptr);
    assignRetained<Sprite>(_selectedThumbSprite, nullptr);
    assignRetained<Sprite>(_progressSprite, nullptr);
    assignRetained<Sprite>(_backgroundSprite, nullptr);
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb) {
    // Has to come before the texture is read from the thumb below; the other sprites are checked
    // by the four-sprite overload.
    if (thumb == nullptr) {
        log("ControlSlider::initWithSprites: the thumb is null");
        return false;
    }
    // The copy shows the same texture and rectangle as the thumb, so the two looks match in size
    // and swapping them does not make the thumb jump.
    Sprite* selected = Sprite::createWithTexture(thumb->getTexture(), thumb->getTextureRect(), false);
    if (selected == nullptr) {
        log("ControlSlider::initWithSprites: the selected thumb could not be made");
        return false;
    }
    selected->setColor(kSelectedThumbTint);
    return initWithSprites(background, progress, thumb, selected);
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb,
                                    Sprite* selectedThumb) {
    if (background == nullptr || progress == nullptr || thumb == nullptr || selectedThumb == nullptr) {
        log("ControlSlider::initWithSprites: a sprite is null");
        return false;
    }
    if (!Control::init()) {
        return false;
    }
    setIgnoreAnchorPointForPosition(false);
    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);
    setSelectedThumbSprite(selectedThumb);

    // The union makes the slider as tall as the taller of background and thumb. It is taken before
    // either sprite is moved or added.
    const Rect box = ControlSupport::unionOfRects(background->getBoundingBox(), thumb->getBoundingBox());
    setContentSize(box.size);
    const float middleY = _contentSize.height / 2.0f;

    background->setAnchorPoint(Vec2(0.5f, 0.5f));
    background->setPosition(Vec2(_contentSize.width / 2.0f, middleY));
    addChild(background);
    // Anchored at its left edge, the progress sprite grows to the right from x = 0 as needsLayout
    // widens it.
    progress->setAnchorPoint(Vec2(0.0f, 0.5f));
    progress->setPosition(Vec2(0.0f, middleY));
    addChild(progress);
    thumb->setPosition(Vec2(0.0f, middleY));
    addChild(thumb);
    selectedThumb->setPosition(Vec2(0.0f, middleY));
    // Only one of the two thumbs is visible at a time; showThumbSelected swaps them.
    selectedThumb->setVisible(false);
    addChild(selectedThumb);

    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    // Touches choose within the value range until told otherwise; left at
    // 0 .. 0, every touch would give 0.
    _minimumAllowedValue = _minimumValue;
    _maximumAllowedValue = _maximumValue;
    // Runs after the range is set, because setValue clamps to it. It also makes the first layout
    // and sends the first VALUE_UPDATED.
    setValue(0.0f);
    return true;
}

// --- the value and its ranges

void ControlSlider::setValue(float value) {
    if (refusedNonFinite(value, "ControlSlider", "setValue")) {
        return;
    }
    if (value < _minimumValue) {
        value = _minimumValue;
    }
    if (value > _maximumValue) {
        value = _maximumValue;
    }
    // The value is stored and the sprites are laid out before the event goes out, so a handler
    // sees both up to date. Setting the same value again still sends.
    _value = value;
    needsLayout();
    sendActionsForControlEvents(VALUE_UPDATED);
}

void ControlSlider::setMinimumValue(float value) {
    if (refusedNonFinite(value, "ControlSlider", "setMinimumValue")) {
        return;
    }
    _minimumValue = value;
    _minimumAllowedValue = value;
    // Keeps the range from becoming empty or reversed by pushing the other end: with a maximum of
    // 1, a minimum of 5 moves the maximum to 6.
    if (_maximumValue <= _minimumValue) {
        _maximumValue = _minimumValue + 1.0f;
    }
    // Fits the current value into the new range and moves the thumb, which has to shift even when
    // the value itself stays. This sends VALUE_UPDATED as well.
    setValue(_value);
}

void ControlSlider::setMaximumValue(float value) {
    if (refusedNonFinite(value, "ControlSlider", "setMaximumValue")) {
        return;
    }
    _maximumValue = value;
    _maximumAllowedValue = value;
    // The mirror of setMinimumValue: with a minimum of 0, a maximum of -2 moves the minimum to -3.
    if (_minimumValue >= _maximumValue) {
        _minimumValue = _maximumValue - 1.0f;
    }
    setValue(_value);
}

void ControlSlider::setMinimumAllowedValue(float value) {
    if (!refusedNonFinite(value, "ControlSlider", "setMinimumAllowedValue")) {
        // Only stored: the current value is not clamped to it, and the limit takes effect the next
        // time valueAtLocation runs.
        _minimumAllowedValue = value;
    }
}

void ControlSlider::setMaximumAllowedValue(float value) {
    if (!refusedNonFinite(value, "ControlSlider", "setMaximumAllowedValue")) {
        _maximumAllowedValue = value;
    }
}

// --- parts

void ControlSlider::setThumbSprite(Sprite* sprite) {
    assignRetained(_thumbSprite, sprite);
}

void ControlSlider::setSelectedThumbSprite(Sprite* sprite) {
    assignRetained(_selectedThumbSprite, sprite);
}

void ControlSlider::setProgressSprite(Sprite* sprite) {
    assignRetained(_progressSprite, sprite);
}

void ControlSlider::setBackgroundSprite(Sprite* sprite) {
    assignRetained(_backgroundSprite, sprite);
}

float ControlSlider::trackWidth() const {
    return _backgroundSprite != nullptr ? _backgroundSprite->getContentSize().width : 0.0f;
}

bool ControlSlider::hasMeasurableTrack() const {
    // Also false for huge ranges whose ends are the same float.
    const float range = _maximumValue - _minimumValue;
    // needsLayout and valueAtLocation divide by the width and the range, so both have to be above
    // zero. The finite test catches ends so far apart that their difference overflows to infinity.
    return trackWidth() > 0.0f && range > 0.0f && std::isfinite(range);
}

void ControlSlider::needsLayout() {
    if (_thumbSprite == nullptr || _selectedThumbSprite == nullptr || _progressSprite == nullptr ||
        _backgroundSprite == nullptr) {
        return;
    }
    float x = 0.0f;
    if (hasMeasurableTrack()) {
        // The value's share of the range becomes its share of the track: 15 in a range of 10 to 20
        // on a track 200 wide gives x = 100.
        x = (_value - _minimumValue) / (_maximumValue - _minimumValue) * trackWidth();
    }
    _thumbSprite->setPositionX(x);
    _selectedThumbSprite->setPositionX(x);
    // The progress picture is cropped, not stretched: its texture rectangle keeps its origin and
    // height and takes the width x. The rotation flag is passed back unchanged, so a rotated sheet
    // frame stays rotated.
    Rect shown = _progressSprite->getTextureRect();
    shown.size.width = x;
    _progressSprite->setTextureRect(shown, _progressSprite->isTextureRectRotated(), shown.size);
}

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite != nullptr) {
        _thumbSprite->setOpacity(enabled ? 255 : kDimmedOpacity);
    }
}

// --- touches

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
    // A finger beyond either end of the track counts as being at that end, so a drag can go past
    // the slider and still reach the first or last value.
    Vec2 location = convertTouchToNodeSpace(touch);
    if (location.x < 0.0f) {
        location.x = 0.0f;
    } else if (location.x > trackWidth()) {
        location.x = trackWidth();
    }
    return location;
}

float ControlSlider::valueAtLocation(float x) const {
    if (!hasMeasurableTrack()) {
        return _minimumValue;
    }
    // The inverse of the mapping in needsLayout: x = 50 on a track 200 wide with a range of 10 to
    // 20 gives 12.5, which is then held to the allowed limits.
    float value = _minimumValue + x / trackWidth() * (_maximumValue - _minimumValue);
    if (value > _maximumAllowedValue) {
        value = _maximumAllowedValue;
    }
    // Checked last, so the allowed minimum wins should the two limits cross.
    if (value < _minimumAllowedValue) {
        value = _minimumAllowedValue;
    }
    return value;
}

bool ControlSlider::isTouchInside(Touch* touch) {
    // getBoundingBox is in the parent's space, so the touch is converted to that space and not to
    // the slider's own.
    const Vec2 location =
        _parent != nullptr ? _parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
    Rect box = getBoundingBox();
    const float thumbWidth = _thumbSprite != nullptr ? _thumbSprite->getContentSize().width : 0.0f;
    // At either end of the track the thumb hangs over the slider's box. A thumb 40 wide adds 20 on
    // each side, so it can be grabbed there too.
    box.origin.x -= thumbWidth / 2.0f;
    box.size.width += thumbWidth;
    return box.containsPoint(location);
}

bool ControlSlider::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    // Setting the value runs handlers that may release the slider, while the drag still has work
    // to do after them.
    ScopedRetain keep(this);
    beginDrag(locationFromTouch(touch));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event* /*event*/) {
    ScopedRetain keep(this);
    continueDrag(locationFromTouch(touch));
}

void ControlSlider::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {
    ScopedRetain keep(this);
    // The location is not used: endDrag reads the thumb's position instead.
    endDrag(Vec2::ZERO);
}

void ControlSlider::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {
    // No stuck selected look; the value stays what the drag made it.
    showThumbSelected(false);
    setSelected(false);
}

void ControlSlider::showThumbSelected(bool selected) {
    // A slider made without its sprites (`new`, no init) is dragged all the
    // same: there is just nothing to show.
    if (_thumbSprite != nullptr) {
        _thumbSprite->setVisible(!selected);
    }
    if (_selectedThumbSprite != nullptr) {
        _selectedThumbSprite->setVisible(selected);
    }
}

void ControlSlider::beginDrag(const Vec2& location) {
    // endDrag checks this state to tell whether a drag is under way.
    setSelected(true);
    showThumbSelected(true);
    setValue(valueAtLocation(location.x));
}

void ControlSlider::continueDrag(const Vec2& location) {
    setValue(valueAtLocation(location.x));
}

void ControlSlider::endDrag(const Vec2& /*location*/) {
    // On release the value is worked out again from where the thumb stands, which sends one more
    // VALUE_UPDATED. Without a running drag nothing is sent and only the look is reset.
    if (isSelected() && _thumbSprite != nullptr) {
        setValue(valueAtLocation(_thumbSprite->getPositionX()));
    }
    showThumbSelected(false);
    setSelected(false);
}

}  // namespace extension
}  // namespace lark
