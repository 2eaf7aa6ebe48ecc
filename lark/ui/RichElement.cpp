/*
 * Builds the elements of a rich text and fills in their descriptions. Each static create passes
 * its arguments to one shared template, which allocates the element, runs its init and
 * autoreleases it. The longer inits first call RichElement::init for the tag, colour and opacity,
 * then store their own fields. Only the custom node element holds a counted reference to another
 * object, taken in init and given back in the destructor.
 */
#include "lark/ui/RichElement.h"

#include <new>

#include "lark/scene/Node.h"

namespace lark {
namespace ui {

namespace {

// Elements cannot fail to initialise: every create allocates, inits and
// autoreleases.
template <typename ElementT, typename... Args>
ElementT* makeRichElement(Args&&... args) {
    // With nothrow, a failed allocation gives null instead of an exception, so every create can
    // return null.
    auto* element = new (std::nothrow) ElementT();
    if (element == nullptr) {
        return nullptr;
    }
    // The result of init is dropped because each init here returns true. A new element type whose
    // init can fail would need a check, and a delete, before the autorelease.
    element->init(std::forward<Args>(args)...);
    element->autorelease();
    return element;
}

}  // namespace

// The type is left alone: it was fixed by the constructor.
bool RichElement::init(int tag, const Color3B& color, uint8_t opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity,
                                         const std::string& text, const std::string& fontName, float fontSize,
                                         uint32_t flags, const std::string& url, const Color3B& outlineColor,
                                         int outlineSize, const Color3B& shadowColor,
                                         const Size& shadowOffset, int shadowBlurRadius,
                                         const Color3B& glowColor) {
    return makeRichElement<RichElementText>(tag, color, opacity, text, fontName, fontSize, flags, url,
                                            outlineColor, outlineSize, shadowColor, shadowOffset,
                                            shadowBlurRadius, glowColor);
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize, uint32_t flags,
                           const std::string& url, const Color3B& outlineColor, int outlineSize,
                           const Color3B& shadowColor, const Size& shadowOffset, int shadowBlurRadius,
                           const Color3B& glowColor) {
    RichElement::init(tag, color, opacity);
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    _flags = flags;
    _url = url;
    _outlineColor = outlineColor;
    _outlineSize = outlineSize;
    _shadowColor = shadowColor;
    _shadowOffset = shadowOffset;
    _shadowBlurRadius = shadowBlurRadius;
    _glowColor = glowColor;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath, const std::string& url) {
    return makeRichElement<RichElementImage>(tag, color, opacity, filePath, url);
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath,
                            const std::string& url) {
    RichElement::init(tag, color, opacity);
    _filePath = filePath;
    // Both sizes are reset here, so setWidth and setHeight have to be called after init or create;
    // a second init discards them.
    _width = -1;
    _height = -1;
    _url = url;
    return true;
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode) {
    return makeRichElement<RichElementCustomNode>(tag, color, opacity, customNode);
}

RichElementCustomNode::~RichElementCustomNode() {
    // Gives back the reference taken in init; an element made with a null node has none to give
    // back.
    if (_customNode != nullptr) {
        _customNode->release();
    }
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode) {
    RichElement::init(tag, color, opacity);
    // The new node is retained before the old one is released. If init is called again with the
    // same node, its count goes from 1 to 2 and back to 1; the other order would drop it to 0 and
    // destroy it while still in use.
    if (customNode != nullptr) {
        customNode->retain();
    }
    if (_customNode != nullptr) {
        _customNode->release();
    }
    _customNode = customNode;
    return true;
}

// A line break has no data of its own, so the template ends up calling the inherited
// RichElement::init.
RichElementNewLine* RichElementNewLine::create(int tag, const Color3B& color, uint8_t opacity) {
    return makeRichElement<RichElementNewLine>(tag, color, opacity);
}

}  // namespace ui
}  // namespace lark
