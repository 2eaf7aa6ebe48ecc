/*
 * Shows a string through one label child and keeps the widget's size and the label's scale in
 * step. Setters that can change the label's extent go through refitToLabel, which updates the
 * content size at once and marks the label dirty; adaptRenderers later does the actual scaling and
 * centring in fitLabel. The font name, size and type are kept here beside the label, because
 * changing between a font file and a system font has to carry the size over. The pressed and
 * normal looks build on the scale that fitLabel stored.
 */
#include "lark/ui/Text.h"

#include <cmath>

#include "lark/text/Label.h"
#include "lark/ui/RendererFit.h"
#include "lark/ui/TitleFont.h"
#include "lark/ui/WidgetValues.h"

namespace lark {
namespace ui {

namespace {

// The label keeps colours as floats from 0 to 1.
Color4B textColourBytes(const Color4F& colour) {
    // The cast cuts the fraction off: 0.5 * 255 = 127.5 becomes 127. Components must lie within 0
    // to 1, as larger or negative ones do not fit a byte.
    return Color4B(static_cast<uint8_t>(colour.r * 255.0f), static_cast<uint8_t>(colour.g * 255.0f),
                   static_cast<uint8_t>(colour.b * 255.0f), static_cast<uint8_t>(colour.a * 255.0f));
}

}  // namespace

Text* Text::create() {
    return createAutoreleased<Text>();
}

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize) {
    return createAutoreleasedBy<Text>(
        [&](Text* text) { return text->init(textContent, fontName, fontSize); });
}

Ref* Text::createInstance() {
    return Text::create();
}

Text::Text()
    : _touchScaleChangeEnabled(false),
      _normalScaleValueX(1.0f),
      _normalScaleValueY(1.0f),
      _fontName("Thonburi"),
      _fontSize(10.0f),
      _onSelectedScaleOffset(0.5f),
      _labelRenderer(nullptr),
      _labelRendererAdaptDirty(true),
      _type(Type::SYSTEM_FONT) {}

Text::~Text() = default;

bool Text::init() {
    return Widget::init();
}

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize) {
    // The calls below use the label directly, so nothing may follow a failed base init.
    if (!Widget::init()) {
        return false;
    }
    // The font comes before the text, so the refit in setString measures the string in its final
    // font.
    setFontNameAtSize(fontName, fontSize);
    setString(textContent);
    return true;
}

std::string Text::getDescription() const {
    return "Label";
}

void Text::createRenderers() {
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, -1, -1);
}

// --- text and font

void Text::refitToLabel() {
    fitContentSizeToRenderer(*_labelRenderer);
    _labelRendererAdaptDirty = true;
}

// An unchanged string returns early and spares the refit.
void Text::setString(const std::string& text) {
    if (text == _labelRenderer->getString()) {
        return;
    }
    _labelRenderer->setString(text);
    refitToLabel();
}

const std::string& Text::getString() const {
    return _labelRenderer->getString();
}

int32_t Text::getStringLength() {
    return _labelRenderer->getStringLength();
}

// A name that isFontFile accepts is applied as TrueType at the stored size; other names go to the
// system font. _type must be updated after the check on its old value, which tells whether the
// label is leaving a font file.
void Text::setFontName(const std::string& name) {
    if (title_font::isFontFile(name)) {
        title_font::applyTrueType(_labelRenderer, name, _fontSize);
        _type = Type::TTF_FILE;
    } else {
        _labelRenderer->setSystemFontName(name);
        if (_type == Type::TTF_FILE) {
            // The size given while the font was a file is the text's size
            // (getFontSize reports it): the system font takes it over.
            _labelRenderer->setSystemFontSize(_fontSize);
            _labelRenderer->requestSystemFontRefresh();
        }
        _type = Type::SYSTEM_FONT;
    }
    _fontName = name;
    refitToLabel();
}

void Text::setFontNameAtSize(const std::string& name, float size) {
    // The size first: a TrueType file then builds its glyph atlas once, at
    // this size, not at the previous one on the way.
    if (std::isfinite(size)) {
        _fontSize = size;
    }
    setFontName(name);
    // Still needed after setFontName: a label that was on a system font already only got the name
    // there, not the size. A size that is not finite is refused here, and the previous one stays.
    setFontSize(size);
}

// _fontSize is written by the check itself, so a refused value leaves both the field and the label
// as they were.
void Text::setFontSize(float size) {
    if (!acceptFiniteValue(size, &_fontSize, "Text::setFontSize")) {
        return;
    }
    title_font::applySize(_labelRenderer,
                          _type == Type::TTF_FILE ? TitleFontKind::TTF : TitleFontKind::SYSTEM, size);
    refitToLabel();
}

void Text::setTextAreaSize(const Size& size) {
    _labelRenderer->setDimensions(size.width, size.height);
    // The custom size follows the area only when the widget does not take its size from the label.
    if (!_ignoreSize) {
        _customSize = size;
    }
    refitToLabel();
}

const Size& Text::getTextAreaSize() const {
    return _labelRenderer->getDimensions();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    _labelRenderer->setHorizontalAlignment(alignment);
}

TextHAlignment Text::getTextHorizontalAlignment() const {
    return _labelRenderer->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _labelRenderer->setVerticalAlignment(alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const {
    return _labelRenderer->getVerticalAlignment();
}

void Text::setTextColor(const Color4B& color) {
    _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const {
    return _labelRenderer->getTextColor();
}

// --- effects

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _labelRenderer->enableOutline(outlineColor, outlineSize);
    // An outline can change the label's extent, so the widget is fitted again; shadow and glow are
    // set without a refit.
    refitToLabel();
}

void Text::enableGlow(const Color4B& glowColor) {
    // Glow is applied for font files only; with a system font the call has no effect.
    if (_type == Type::TTF_FILE) {
        _labelRenderer->enableGlow(glowColor);
    }
}

void Text::disableEffect() {
    _labelRenderer->disableEffect();
    refitToLabel();
}

void Text::disableEffect(LabelEffect effect) {
    _labelRenderer->disableEffect(effect);
    // Mirrors enableOutline: of the single effects, only removing the outline calls for a refit.
    if (effect == LabelEffect::OUTLINE) {
        refitToLabel();
    }
}

bool Text::isShadowEnabled() const {
    return _labelRenderer->isShadowEnabled();
}

Size Text::getShadowOffset() const {
    return _labelRenderer->getShadowOffset();
}

float Text::getShadowBlurRadius() const {
    return _labelRenderer->getShadowBlurRadius();
}

Color4B Text::getShadowColor() const {
    return textColourBytes(_labelRenderer->getShadowColor());
}

int Text::getOutlineSize() const {
    // The label's value loses its fraction here, so 1.5 is reported as 1.
    return static_cast<int>(_labelRenderer->getOutlineSize());
}

LabelEffect Text::getLabelEffectType() const {
    return _labelRenderer->getLabelEffectType();
}

Color4B Text::getEffectColor() const {
    return textColourBytes(_labelRenderer->getEffectColor());
}

// --- size

Node* Text::getVirtualRenderer() {
    return _labelRenderer;
}

Size Text::getVirtualRendererSize() const {
    return _labelRenderer->getContentSize();
}

// Answers how large the label would be without the widget's box. If the size is ignored, that is
// its current size; otherwise the dimensions are set to 0 by 0 for the measurement.
Size Text::getAutoRenderSize() {
    if (_ignoreSize) {
        return _labelRenderer->getContentSize();
    }
    _labelRenderer->setDimensions(0.0f, 0.0f);
    // Must be a copy taken before the next line, which gives the label its box back and may change
    // its size.
    const Size natural = _labelRenderer->getContentSize();
    // Puts the box back from the content size, the same values fitLabel uses, not from the
    // dimensions the label had before.
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return natural;
}

void Text::handleSizeChanged() {
    Widget::handleSizeChanged();
    // Only marks the label; a widget resized several times before the next adaptRenderers is
    // fitted once.
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers() {
    if (_labelRendererAdaptDirty) {
        fitLabel();
        _labelRendererAdaptDirty = false;
    }
}

// With the size ignored the label keeps scale 1 and is just centred. Otherwise it gets the content
// size as its box, is measured, and is stretched to fill the widget: a 100 by 50 label in a 200 by
// 50 widget gets scales of 2 and 1.
void Text::fitLabel() {
    if (_ignoreSize) {
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = 1.0f;
        _normalScaleValueY = 1.0f;
        _labelRenderer->setPosition(renderer_fit::centreOf(_contentSize));
        return;
    }
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    const Size natural = _labelRenderer->getContentSize();
    // An empty label can measure 0 in a direction; returning here keeps the divisions below from
    // dividing by zero.
    if (natural.width <= 0.0f || natural.height <= 0.0f) {
        _labelRenderer->setScale(1.0f);
        return;
    }
    // Stored as well as applied, since the pressed and normal looks start from these values.
    _normalScaleValueX = _contentSize.width / natural.width;
    _normalScaleValueY = _contentSize.height / natural.height;
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
    _labelRenderer->setPosition(renderer_fit::centreOf(_contentSize));
}

// --- looks

void Text::showPressedState() {
    if (_touchScaleChangeEnabled) {
        _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
        _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
    }
}

// Returns to the fitted scale, not to 1, so a stretched label keeps its fit after a press.
void Text::showNormalState() {
    if (_touchScaleChangeEnabled) {
        _labelRenderer->setScaleX(_normalScaleValueX);
        _labelRenderer->setScaleY(_normalScaleValueY);
    }
}

// --- cloning

Widget* Text::createCloneInstance() {
    return Text::create();
}

// Goes through the setters, so that the clone's own label is updated along with the fields. Text
// and alignment are read from the model's label, where they are kept.
void Text::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<Text*>(widget);
    if (model == nullptr) {
        return;
    }
    Label* label = model->_labelRenderer;
    // Sets the font type too, which enableGlow further down depends on.
    setFontNameAtSize(model->_fontName, model->_fontSize);
    setTextColor(label->getTextColor());
    setString(label->getString());
    setTouchScaleChangeEnabled(model->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(label->getHorizontalAlignment());
    setTextVerticalAlignment(label->getVerticalAlignment());
    setTextAreaSize(label->getDimensions());
    // Comes after the font, text and area setters, whose refits may change the content size.
    setContentSize(model->getContentSize());
    const LabelEffect effect = label->getLabelEffectType();
    if (effect == LabelEffect::OUTLINE) {
        enableOutline(textColourBytes(label->getEffectColor()), static_cast<int>(label->getOutlineSize()));
    } else if (effect == LabelEffect::GLOW) {
        enableGlow(textColourBytes(label->getEffectColor()));
    }
    // Checked apart from outline and glow, because a shadow can be on together with either of
    // them.
    if (label->isShadowEnabled()) {
        enableShadow(textColourBytes(label->getShadowColor()), label->getShadowOffset(),
                     static_cast<int>(label->getShadowBlurRadius()));
    }
}

}  // namespace ui
}  // namespace lark
