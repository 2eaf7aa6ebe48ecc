/*
 * Puts an older label interface over a single child Label, which holds the text, font, alignment
 * and effects. Setters that can alter the laid-out size also raise _contentDirty, and the next
 * visit then copies the child's size into this node. getContentSize and getBoundingBox copy it at
 * once, without looking at the flag. A new setter that affects layout has to raise the flag too,
 * or the node is visited with its old size.
 */
#include "lark/text/LabelTTF.h"

#include <cstdio>

#include "lark/text/Label.h"

namespace lark {

// The label comes back autoreleased, so a caller that keeps it must retain it or add it to a
// parent. Null when the allocation fails.
LabelTTF* LabelTTF::create() {
    auto* label = new (std::nothrow) LabelTTF();
    if (label != nullptr) {
        label->autorelease();
    }
    return label;
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    LabelTTF* label = create();
    if (label != nullptr) {
        label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment);
    }
    return label;
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& text, const FontDefinition& textDefinition) {
    LabelTTF* label = create();
    if (label != nullptr) {
        label->initWithStringAndTextDefinition(text, textDefinition);
    }
    return label;
}

// The child list holds the reference to the render label, and _renderLabel is a plain pointer
// beside it. The child's zero anchor puts its bottom left corner on this node's origin, so the
// copied size describes the same rectangle, while this node itself is placed by its centre.
LabelTTF::LabelTTF() : _renderLabel(Label::create()) {
    _renderLabel->setAnchorPoint(Vec2::ZERO);
    addChild(_renderLabel);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

LabelTTF::~LabelTTF() = default;

// Reports true in every case. Called directly it aligns left by default, whereas create() passes
// on its own default of centre.
bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _renderLabel->setString(text);
    _renderLabel->setSystemFontSize(fontSize);
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _renderLabel->setAlignment(hAlignment, vAlignment);
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& text,
                                               const FontDefinition& textDefinition) {
    _renderLabel->setFontDefinition(textDefinition);
    _renderLabel->setString(text);
    _contentDirty = true;
    return true;
}

void LabelTTF::setString(const std::string& label) {
    _renderLabel->setString(label);
    _contentDirty = true;
}

const std::string& LabelTTF::getString() const {
    return _renderLabel->getString();
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition) {
    _renderLabel->setFontDefinition(theDefinition);
    _contentDirty = true;
}

// The reference points at a member that the next call overwrites; copy the definition to compare
// two states.
const FontDefinition& LabelTTF::getTextDefinition() {
    _fontDefinition = _renderLabel->getFontDefinition();
    return _fontDefinition;
}

// The shadow is black. Opacity is expected in 0..1 and is cut to a byte, so 0.5 gives 127; a blur
// of 2.7 becomes 2.
void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur,
                            bool /*mustUpdateTexture*/) {
    _renderLabel->enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(shadowOpacity * 255)), shadowOffset,
                               static_cast<int>(shadowBlur));
    _contentDirty = true;
}

void LabelTTF::disableShadow(bool /*mustUpdateTexture*/) {
    _renderLabel->disableEffect();
    _contentDirty = true;
}

// The outline is opaque and its width loses its fraction: 1.9 becomes 1, and a width below 1
// becomes 0.
void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool /*mustUpdateTexture*/) {
    _renderLabel->enableOutline(Color4B(strokeColor, 255), static_cast<int>(strokeSize));
    _contentDirty = true;
}

void LabelTTF::disableStroke(bool /*mustUpdateTexture*/) {
    _renderLabel->disableEffect();
    _contentDirty = true;
}

// A colour leaves the layout as it is, so the size is not marked dirty.
void LabelTTF::setFontFillColor(const Color3B& tintColor, bool /*mustUpdateTexture*/) {
    _renderLabel->setTextColor(Color4B(tintColor, 255));
}

TextHAlignment LabelTTF::getHorizontalAlignment() const {
    return _renderLabel->getHorizontalAlignment();
}

// The label takes both alignments in one call, so the vertical one is read back and passed
// unchanged.
void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    _renderLabel->setAlignment(alignment, _renderLabel->getVerticalAlignment());
    _contentDirty = true;
}

TextVAlignment LabelTTF::getVerticalAlignment() const {
    return _renderLabel->getVerticalAlignment();
}

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment) {
    _renderLabel->setAlignment(_renderLabel->getHorizontalAlignment(), verticalAlignment);
    _contentDirty = true;
}

const Size& LabelTTF::getDimensions() const {
    return _renderLabel->getDimensions();
}

void LabelTTF::setDimensions(const Size& dimensions) {
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _contentDirty = true;
}

float LabelTTF::getFontSize() const {
    return _renderLabel->getSystemFontSize();
}

void LabelTTF::setFontSize(float fontSize) {
    _renderLabel->setSystemFontSize(fontSize);
    _contentDirty = true;
}

const std::string& LabelTTF::getFontName() const {
    return _renderLabel->getSystemFontName();
}

void LabelTTF::setFontName(const std::string& fontName) {
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
}

void LabelTTF::setFlippedX(bool flippedX) {
    _renderLabel->setScaleX(flippedX ? -1.0f : 1.0f);
}

void LabelTTF::setFlippedY(bool flippedY) {
    _renderLabel->setScaleY(flippedY ? -1.0f : 1.0f);
}

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc) {
    _renderLabel->setBlendFunc(blendFunc);
}

const BlendFunc& LabelTTF::getBlendFunc() const {
    return _renderLabel->getBlendFunc();
}

// The size is copied before Node::visit so that this visit already works with the size of the new
// text.
void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_contentDirty) {
        Node::setContentSize(_renderLabel->getContentSize());
        _contentDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

// Asking for the size updates the node, hence the const_cast. The Node:: qualifier on the last
// call matters: a plain getContentSize would call this override again without end.
const Size& LabelTTF::getContentSize() const {
    const_cast<LabelTTF*>(this)->Node::setContentSize(_renderLabel->getContentSize());
    return Node::getContentSize();
}

// Called for its effect only: it refreshes the size that Node::getBoundingBox reads.
Rect LabelTTF::getBoundingBox() const {
    getContentSize();
    return Node::getBoundingBox();
}

std::string LabelTTF::getDescription() const {
    char text[128];
    // Only the font name and size go through the fixed buffer, where a long name is cut at 127
    // characters. The label's text is appended as a string and keeps its full length.
    std::snprintf(text, sizeof(text), "<LabelTTF | FontName = %s, FontSize = %f, Label = '",
                  _renderLabel->getSystemFontName().c_str(),
                  static_cast<double>(_renderLabel->getSystemFontSize()));
    return text + _renderLabel->getString() + "'>";
}

}  // namespace lark
