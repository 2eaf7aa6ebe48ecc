// lark::extension::ControlColourPicker: the sheet, the two sub-pickers and
// the colour between them.
#include "lark/extensions/ControlColourPicker.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/extensions/ControlHuePicker.h"
#include "lark/extensions/ControlSaturationBrightnessPicker.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/scene/SpriteFrameCache.h"

namespace lark {
namespace extension {

namespace {

constexpr int64_t kSheetCapacity = 29;
// Frames that init looks up before it builds anything. Two of them, the ring and the knob, are
// fetched again by name in ControlHuePicker, so a renamed frame must change in both places.
const char* const kSheetFrames[] = {
    "menuColourPanelBackground.png", "huePickerBackground.png", "colourPickerBackground.png",
    "colourPickerOverlay.png",       "colourPickerShadow.png",  "colourPicker.png",
};
// Both insets are measured from the panel's lower-left corner, which init works out from the
// background sprite.
const Vec2 kHueRingInset(8.0f, 8.0f);
const Vec2 kSquareInset(28.0f, 28.0f);

// Scales 0..1 to a byte and drops the fraction: 0.5 gives 127, and 1.5 is capped to 1.0 and gives
// 255. Negative and non-finite channels become 0 before the cast, because converting a value
// outside the byte's range is undefined.
uint8_t pickerChannelByte(double channel) {
    return std::isfinite(channel) && channel > 0.0 ? static_cast<uint8_t>(std::fmin(channel, 1.0) * 255.0)
                                                   : 0;
}

// Kept as one constant so that init and unhookPickers name the same handler; removal has to match
// what was added.
const Control::ActionHandler kHueChanged =
    static_cast<Control::ActionHandler>(&ControlColourPicker::hueSliderValueChanged);
const Control::ActionHandler kSquareChanged =
    static_cast<Control::ActionHandler>(&ControlColourPicker::colourSliderValueChanged);

}  // namespace

ControlColourPicker* ControlColourPicker::create() {
    return createAutoreleased<ControlColourPicker>();
}

ControlColourPicker::ControlColourPicker() = default;

ControlColourPicker::~ControlColourPicker() {
    // Must come first: it reaches the sub-pickers through the fields that the next lines give up.
    unhookPickers();
    assignRetained<ControlSaturationBrightnessPicker>(_colourPicker, nullptr);
    assignRetained<ControlHuePicker>(_huePicker, nullptr);
    assignRetained<Sprite>(_background, nullptr);
}

void ControlColourPicker::unhookPickers() {
    // The sub-pickers may outlive this picker: they must not call it then.
    if (_huePicker != nullptr) {
        _huePicker->removeTargetWithActionForControlEvents(this, kHueChanged, VALUE_UPDATED);
    }
    if (_colourPicker != nullptr) {
        _colourPicker->removeTargetWithActionForControlEvents(this, kSquareChanged, VALUE_UPDATED);
    }
}

bool ControlColourPicker::init() {
    // Everything the picker needs is checked before it changes anything.
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(kSheetFile)) {
        log("ControlColourPicker::init: the sprite sheet %s is missing", kSheetFile);
        return false;
    }
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile(kSheetFile);
    // Asking for every frame here makes an incomplete sheet fail with the missing name in the log,
    // rather than halfway through building.
    for (const char* frame : kSheetFrames) {
        if (frames->getSpriteFrameByName(frame) == nullptr) {
            log("ControlColourPicker::init: the sprite sheet lacks the frame %s", frame);
            return false;
        }
    }
    SpriteBatchNode* sheet = SpriteBatchNode::create(kSheetImage, kSheetCapacity);
    if (sheet == nullptr) {
        log("ControlColourPicker::init: the sheet's image %s does not load", kSheetImage);
        return false;
    }
    if (!Control::init()) {
        return false;
    }
    addChild(sheet);
    _hsv = ColourHSV{0.0, 0.0, 0.0};
    setBackground(ControlSupport::addSpriteToTarget("menuColourPanelBackground.png", sheet, Vec2::ZERO,
                                                    Vec2(0.5f, 0.5f)));
    if (_background == nullptr) {
        return false;
    }
    const Size panel = _background->getContentSize();
    // The background is anchored at its middle, so half its size leads back to the lower-left
    // corner. A 200 x 200 panel centred on (0, 0) has its corner at (-100, -100), which puts the
    // ring at (-92, -92) and the square at (-72, -72).
    const Vec2 corner = _background->getPosition() - Vec2(panel.width / 2.0f, panel.height / 2.0f);

    setHuePicker(ControlHuePicker::create(sheet, corner + kHueRingInset));
    setcolourPicker(ControlSaturationBrightnessPicker::create(sheet, corner + kSquareInset));
    if (_huePicker == nullptr || _colourPicker == nullptr) {
        return false;
    }
    _huePicker->addTargetWithActionForControlEvents(this, kHueChanged, VALUE_UPDATED);
    _colourPicker->addTargetWithActionForControlEvents(this, kSquareChanged, VALUE_UPDATED);
    syncPickers();
    addChild(_huePicker);
    addChild(_colourPicker);
    setContentSize(panel);
    return true;
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker) {
    assignRetained(_colourPicker, picker);
}

void ControlColourPicker::setHuePicker(ControlHuePicker* picker) {
    assignRetained(_huePicker, picker);
}

void ControlColourPicker::setBackground(Sprite* sprite) {
    assignRetained(_background, sprite);
}

// The null checks let setColor run on a picker that has no sub-pickers yet. Setting the hue sends
// no event, so hueSliderValueChanged is not triggered from here.
void ControlColourPicker::syncPickers() {
    if (_huePicker != nullptr) {
        _huePicker->setHue(static_cast<float>(_hsv.h));
    }
    if (_colourPicker != nullptr) {
        _colourPicker->tintForHue(_hsv);
        _colourPicker->placeDraggerForHsv(_hsv);
    }
}

void ControlColourPicker::setColor(const Color3B& colour) {
    Control::setColor(colour);
    // The HSV is rebuilt from the bytes, so a grey or black given here replaces the hue picked
    // earlier.
    _hsv = ControlSupport::hsvFromRgb(ColourRGBA{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1.0});
    syncPickers();
}

// Calls Control::setColor, not this class's override, which would derive _hsv again from the
// rounded bytes. Dragging the square to black would then lose the hue the user had chosen.
void ControlColourPicker::showHsv() {
    const ColourRGBA rgb = ControlSupport::rgbFromHsv(_hsv);
    Control::setColor(Color3B(pickerChannelByte(rgb.r), pickerChannelByte(rgb.g), pickerChannelByte(rgb.b)));
}

void ControlColourPicker::hueSliderValueChanged(Ref* sender, Control::EventFlag /*event*/) {
    auto* hue = dynamic_cast<ControlHuePicker*>(sender);
    if (hue == nullptr) {
        return;
    }
    // A listener may release this picker during the send, and the lines after it still use the
    // members.
    ScopedRetain keep(this);
    _hsv.h = hue->getHue();
    showHsv();
    sendActionsForControlEvents(VALUE_UPDATED);
    // Runs after the listeners and reads _hsv afresh, so a colour that a listener sets through
    // setColor is the one shown. The pointers are tested again because a listener can also replace
    // the sub-pickers.
    if (_huePicker != nullptr) {
        _huePicker->setHue(static_cast<float>(_hsv.h));
    }
    if (_colourPicker != nullptr) {
        _colourPicker->tintForHue(_hsv);
    }
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, Control::EventFlag /*event*/) {
    auto* square = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (square == nullptr) {
        return;
    }
    ScopedRetain keep(this);
    // Only saturation and brightness are taken from the square; the hue stays as the ring left it.
    _hsv.s = square->getSaturation();
    _hsv.v = square->getBrightness();
    showHsv();
    sendActionsForControlEvents(VALUE_UPDATED);
}

bool ControlColourPicker::onTouchBegan(Touch* /*touch*/, Event* /*event*/) {
    return false;
}

void ControlColourPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_huePicker != nullptr) {
        _huePicker->setEnabled(enabled);
    }
    if (_colourPicker != nullptr) {
        _colourPicker->setEnabled(enabled);
    }
}

}  // namespace extension
}  // namespace lark
