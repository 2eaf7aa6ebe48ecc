/*
 * Adapts an inner Label to the older bitmap-font interface. The constructor creates that label as
 * a child, and the setters forward to it. Those that can change the layout then call
 * copyInnerContentSize, so that this node's own size, on which its anchor and bounding box rest,
 * follows the text. Colour, blending and letters are likewise those of the inner label.
 */
#include "lark/text/LabelBMFont.h"

#include <cstdio>

#include "lark/scene/Sprite.h"
#include "lark/text/Label.h"

namespace lark {

LabelBMFont* LabelBMFont::create() {
    auto* label = new (std::nothrow) LabelBMFont();
    if (label != nullptr) {
        label->autorelease();
    }
    return label;
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    return createAutoreleased<LabelBMFont>(&LabelBMFont::initWithString, text, fntFile, width, alignment,
                                           imageOffset);
}

LabelBMFont::LabelBMFont() : _label(Label::create()) {
    // With its anchor at zero the inner label fills this node's box from the origin, so the anchor
    // set on the outer node below places the text.
    _label->setAnchorPoint(Vec2::ZERO);
    addChild(_label);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
}

LabelBMFont::~LabelBMFont() = default;

bool LabelBMFont::initWithString(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    // The font is loaded first, so a failure leaves the text, width and alignment untouched.
    if (!_label->setBMFontFilePath(fntFile, imageOffset, 0)) {
        return false;
    }
    _fntFile = fntFile;
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(text);
    copyInnerContentSize();
    return true;
}

void LabelBMFont::copyInnerContentSize() const {
    // Called from const getters, hence the cast. The Node:: qualifier stores the size in this node
    // directly, without virtual dispatch.
    const_cast<LabelBMFont*>(this)->Node::setContentSize(_label->getContentSize());
}

void LabelBMFont::setString(const std::string& label) {
    _label->setString(label);
    copyInnerContentSize();
}

const std::string& LabelBMFont::getString() const {
    return _label->getString();
}

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    copyInnerContentSize();
}

void LabelBMFont::setWidth(float width) {
    _label->setMaxLineWidth(width);
    copyInnerContentSize();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    copyInnerContentSize();
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc) {
    _label->setBlendFunc(blendFunc);
}

const BlendFunc& LabelBMFont::getBlendFunc() const {
    return _label->getBlendFunc();
}

Sprite* LabelBMFont::getLetter(int index) {
    return _label->getLetter(index);
}

Node* LabelBMFont::getChildByTag(int32_t tag) const {
    // The tag is taken as a letter index.
    return _label->getLetter(tag);
}

bool LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset) {
    if (fntFile == _fntFile) {
        return true;
    }
    _fntFile = fntFile;
    return _label->setBMFontFilePath(fntFile, imageOffset, 0);
}

void LabelBMFont::setColor(const Color3B& color) {
    // Only the inner label gets the colour; this node's own colour stays as it was.
    _label->setColor(color);
}

void LabelBMFont::setOpacityModifyRGB(bool modify) {
    _label->setOpacityModifyRGB(modify);
    // The inner label is one of the children too, so it receives the flag twice, which changes
    // nothing.
    for (Node* child : _children) {
        child->setOpacityModifyRGB(modify);
    }
}

bool LabelBMFont::isOpacityModifyRGB() const {
    return _label->isOpacityModifyRGB();
}

const Size& LabelBMFont::getContentSize() const {
    // Refreshed on each read, so a change made directly through getInnerLabel is seen as well.
    copyInnerContentSize();
    return Node::getContentSize();
}

Rect LabelBMFont::getBoundingBox() const {
    return Node::getBoundingBox();
}

std::string LabelBMFont::getDescription() const {
    // Holds only the fixed words and the tag, at most 44 characters with the terminator; the text
    // is appended as a string, so its length has no limit here.
    char text[64];
    std::snprintf(text, sizeof(text), "<LabelBMFont | Tag = %d, Label = '", _tag);
    return text + _label->getString() + "'>";
}

}  // namespace lark
