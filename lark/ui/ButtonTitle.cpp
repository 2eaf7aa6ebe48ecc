// lark::ui::Button: the title label, its text, colour, font and alignment.
#include "lark/base/Log.h"
#include "lark/text/Label.h"
#include "lark/ui/Button.h"
#include "lark/ui/WidgetValues.h"

namespace lark {
namespace ui {

Label* Button::titleLabel() {
    if (_titleRenderer == nullptr) {
        _titleRenderer = Label::create();
        // The button's own reference, beside the one its parent holds: the label cannot be freed
        // while _titleRenderer still points at it. The destructor or setTitleLabel gives it back.
        _titleRenderer->retain();
        _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
        addProtectedChild(_titleRenderer, -1, -1);
    }
    return _titleRenderer;
}

void Button::setTitleText(const std::string& text) {
    // getTitleText returns an empty string without a label, so setting "" on a fresh button ends
    // here and no label is made.
    if (text == getTitleText()) {
        return;
    }
    titleLabel()->setString(text);
    // A label made just above has not been given the button's font size yet; this hands it
    // _fontSize, 10 unless changed.
    setTitleFontSize(static_cast<float>(_fontSize));
    refreshContentSize();
    centreTitle();
}

std::string Button::getTitleText() const {
    return _titleRenderer != nullptr ? _titleRenderer->getString() : std::string();
}

void Button::setTitleColor(const Color3B& color) {
    titleLabel()->setTextColor(Color4B(color));
}

Color3B Button::getTitleColor() const {
    return _titleRenderer != nullptr ? Color3B(_titleRenderer->getTextColor()) : Color3B::WHITE;
}

void Button::setTitleFontSize(float size) {
    // Checked before titleLabel(), so a refused size creates no label. 12.7 is kept as 12.
    if (!acceptWholeValue(size, &_fontSize, "Button::setTitleFontSize")) {
        return;
    }
    Label* label = titleLabel();
    if (title_font::applySize(label, _fontKind, static_cast<float>(_fontSize))) {
        refreshContentSize();
    }
}

void Button::setTitleFontName(const std::string& name) {
    Label* label = titleLabel();
    // The returned kind must be stored: setTitleFontSize and getTitleFontName use it to treat the
    // label according to its present font.
    _fontKind = title_font::applyName(label, name, static_cast<float>(_fontSize), _fontKind);
    _fontName = name;
    refreshContentSize();
}

std::string Button::getTitleFontName() const {
    if (_titleRenderer == nullptr) {
        return _fontName;
    }
    return title_font::nameOf(_titleRenderer, _fontKind);
}

void Button::setTitleAlignment(TextHAlignment hAlignment) {
    Label* label = titleLabel();
    label->setAlignment(hAlignment, label->getVerticalAlignment());
}

void Button::setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    titleLabel()->setAlignment(hAlignment, vAlignment);
}

void Button::setTitleLabel(Label* label) {
    if (label == nullptr) {
        log("Button::setTitleLabel: no label given; the title stays");
        return;
    }
    if (label == _titleRenderer) {
        return;
    }
    if (label->getParent() != nullptr) {
        log("Button::setTitleLabel: the label has a parent already; the title stays");
        return;
    }
    label->retain();
    // The old title leaves the button whole: kept as a protected child, it
    // would go on drawing under the new one.
    if (_titleRenderer != nullptr) {
        // Removed while the button's reference still holds the old label; releasing first could
        // free it before the removal uses it.
        removeProtectedChild(_titleRenderer, true);
        _titleRenderer->release();
    }
    _titleRenderer = label;
    addProtectedChild(_titleRenderer, -1, -1);
    centreTitle();
}

}  // namespace ui
}  // namespace lark
