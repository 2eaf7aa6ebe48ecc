// Reads rich-text markup: HTML-like tags ("font", "b", "i", "u", "del",
// "small", "big", "a", "img", "br", "outline", "shadow", "glow") around
// plain text. Parser events arrive here; styles nest on a stack and every
// piece of text becomes one run in the style in force.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lark/base/math/Color.h"
#include "lark/base/math/Size.h"
#include "lark/platform/SAXParser.h"

namespace lark {
namespace ui {

class RichText;

class MyXMLVisitor : public SAXDelegator {
public:
    // Not retained: the visitor lives for one parse of this rich text.
    explicit MyXMLVisitor(RichText* richText);

    void startElement(SAXParser* parser, const char* name, const char** attributes) override;
    void endElement(SAXParser* parser, const char* name) override;
    void characters(SAXParser* parser, const char* text, size_t length) override;

    // The opening "font" element that gives plain text the rich text's
    // default face, size and colour (escaped as attribute values).
    static std::string openingFontTag(const std::string& face, float size, const std::string& color);

private:
    struct StyleEntry {
        std::string face;
        std::string url;
        float fontSize = -1.0f;
        Color3B color;
        bool hasColor = false;
        bool bold = false;
        bool italics = false;
        int line = 0;    // 1 underline, 2 strike-through
        int effect = 0;  // 1 outline, 2 shadow, 3 glow
        Color3B outlineColor;
        int outlineSize = -1;
        Color3B shadowColor;
        Size shadowOffset;
        int shadowBlurRadius = 0;
        Color3B glowColor;
    };

    // The rich text's link defaults, as a link's style entry takes them.
    struct AnchorStyle {
        Color3B color;
        bool bold = false;
        bool italics = false;
        bool underline = false;
        bool del = false;
        bool outline = false;
        Color3B outlineColor;
        int outlineSize = -1;
        bool shadow = false;
        Color3B shadowColor;
        Size shadowOffset;
        int shadowBlurRadius = 0;
        bool glow = false;
        Color3B glowColor;
    };

    const AnchorStyle& anchorStyle();
    const std::string& currentFace() const;
    const std::string& currentUrl() const;
    float currentFontSize() const;
    Color3B currentColor() const;
    const StyleEntry* currentEffect(int effect) const;
    bool anyEntry(bool (*test)(const StyleEntry&)) const;

    RichText* _richText;
    std::vector<StyleEntry> _styles;
    // One per open element: whether its start pushed a style entry, so
    // that its end pops exactly that entry.
    std::vector<bool> _openElementPushed;
    AnchorStyle _anchorStyle;
    bool _anchorStyleRead = false;
};

}  // namespace ui
}  // namespace lark
