/*
 * Lets a text node act as a button that zooms while pressed. selected, unselected and activate
 * share _originalScale, and the zoom tag tells whether the current scale can be taken as the base.
 * setLabel and setString keep the item's size equal to the label's, and setEnabled swaps colours
 * through _colorBackup.
 */
#include "lark/menu/MenuItemLabel.h"

#include "lark/actions/ScaleActions.h"
#include "lark/base/LabelProtocol.h"
#include "lark/base/Log.h"

namespace lark {

namespace {

constexpr float kZoomDuration = 0.1f;
constexpr float kZoomFactor = 1.2f;
constexpr Color3B kDefaultDisabledColor(126, 126, 126);

}  // namespace

MenuItemLabel* MenuItemLabel::create(Node* label, const Callback& callback) {
    return createAutoreleased<MenuItemLabel>(&MenuItemLabel::initWithLabel, label, callback);
}

MenuItemLabel* MenuItemLabel::create(Node* label) {
    return create(label, Callback());
}

MenuItemLabel::MenuItemLabel()
    : _label(nullptr),
      _originalScale(1.0f),
      _colorBackup(Color3B::WHITE),
      _disabledColor(kDefaultDisabledColor) {}

MenuItemLabel::~MenuItemLabel() {
    // Gives back the item's own reference, which is separate from the one held by the child list.
    if (_label != nullptr) {
        _label->release();
    }
}

bool MenuItemLabel::initWithLabel(Node* label, const Callback& callback) {
    initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = kDefaultDisabledColor;
    setLabel(label);
    // setEnabled tints the item itself; cascading is what carries that colour to the label.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    // The identity test comes first because the current label already has a parent and
    // replaceChildSlot would refuse it with a log line.
    if (label == _label || !replaceChildSlot(&_label, label, "MenuItemLabel::setLabel", "label")) {
        return;
    }
    if (label != nullptr) {
        setContentSize(label->getContentSize());
    }
}

void MenuItemLabel::setString(const std::string& text) {
    // The cast gives null both for a missing label and for one without a text, so one test covers
    // both.
    auto* protocol = dynamic_cast<LabelProtocol*>(_label);
    if (protocol == nullptr) {
        log("MenuItemLabel::setString: the item has no label with a text");
        return;
    }
    protocol->setString(text);
    setContentSize(_label->getContentSize());
}

std::string MenuItemLabel::getString() const {
    const auto* protocol = dynamic_cast<const LabelProtocol*>(_label);
    return protocol != nullptr ? protocol->getString() : std::string();
}

void MenuItemLabel::activate() {
    if (!_enabled) {
        return;
    }
    // Stops every action on the item, not only the zoom; a ScaleTo still running would overwrite
    // the scale set next.
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected() {
    if (!_enabled) {
        return;
    }
    MenuItem::selected();
    // A zoom still present means the current scale may be halfway. With base 1.0 and a press at
    // 1.1, the target stays 1.0 * 1.2 = 1.2; taking 1.1 as the base would give 1.32.
    if (Action* zoom = getActionByTag(kZoomActionTag)) {
        stopAction(zoom);
    } else {
        _originalScale = getScale();
    }
    runZoom(_originalScale * kZoomFactor);
}

void MenuItemLabel::unselected() {
    if (!_enabled) {
        return;
    }
    MenuItem::unselected();
    // The zoom-in is stopped first so that two actions never drive the scale at once.
    stopActionByTag(kZoomActionTag);
    runZoom(_originalScale);
}

void MenuItemLabel::runZoom(float scale) {
    if (Action* zoom = ScaleTo::create(kZoomDuration, scale)) {
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Only a real change touches the colours: disabling twice would otherwise save the disabled
    // colour as the backup and lose the original.
    if (_enabled != enabled) {
        if (enabled) {
            setColor(_colorBackup);
        } else {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
    }
    MenuItem::setEnabled(enabled);
}

}  // namespace lark
