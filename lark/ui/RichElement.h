// The pieces a rich text is made of: text runs, images, any node, and
// forced line breaks. Elements only describe; the rich text turns them
// into renderers when it formats.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Ref.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Size.h"

namespace lark {

// A forward declaration is enough because this header handles nodes only by pointer; the source
// file includes the full type to retain and release them.
class Node;

namespace ui {

// Base of the pieces: reference counted, with the fields they share. The type tag tells a holder
// of a RichElement pointer which derived class it may cast to.
class RichElement : public Ref {
public:
    enum class Type : int32_t { TEXT = 0, IMAGE = 1, CUSTOM = 2, NEWLINE = 3 };

    // Not virtual, and hidden by the longer init of the text, image and custom node elements.
    // Called through a RichElement pointer it sets these three fields only and leaves the derived
    // ones as they were.
    bool init(int tag, const Color3B& color, uint8_t opacity);
    bool equalType(Type type) const { return _type == type; }
    // Changes the description only. The element has no link to the rich text holding it, so this
    // call does not mark that text for formatting.
    void setColor(const Color3B& color) { _color = color; }

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    // Protected, so an element is made only through a derived class, and each of those passes its
    // own fixed type.
    explicit RichElement(Type type) : _type(type) {}

    Type _type;
    int _tag = 0;
    // Until init runs, an element is black with opacity 0.
    Color3B _color = Color3B(0, 0, 0);
    uint8_t _opacity = 0;
};

class RichElementText : public RichElement {
public:
    // One bit for each style, so they combine with |: BOLD_FLAG | URL_FLAG is 2 + 16 = 18. Being
    // an unscoped enum, the values convert to the uint32_t flags without a cast.
    enum : uint32_t {
        ITALICS_FLAG = 1 << 0,
        BOLD_FLAG = 1 << 1,
        UNDERLINE_FLAG = 1 << 2,
        STRIKETHROUGH_FLAG = 1 << 3,
        URL_FLAG = 1 << 4,
        OUTLINE_FLAG = 1 << 5,
        SHADOW_FLAG = 1 << 6,
        GLOW_FLAG = 1 << 7,
    };

    // The outline, shadow and glow arguments are stored whether or not their flag is set; passing
    // a colour does not turn the style on.
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize, uint32_t flags = 0,
                                   const std::string& url = "",
                                   const Color3B& outlineColor = Color3B(255, 255, 255), int outlineSize = -1,
                                   const Color3B& shadowColor = Color3B(0, 0, 0),
                                   const Size& shadowOffset = Size(2.0f, -2.0f), int shadowBlurRadius = 0,
                                   const Color3B& glowColor = Color3B(255, 255, 255));

    RichElementText() : RichElement(Type::TEXT) {}

    // Unlike in create, flags and url have no default here. The other defaults repeat those of
    // create and must be kept equal to them, or the two ways of making an element would differ.
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
              const std::string& fontName, float fontSize, uint32_t flags, const std::string& url,
              const Color3B& outlineColor = Color3B(255, 255, 255), int outlineSize = -1,
              const Color3B& shadowColor = Color3B(0, 0, 0), const Size& shadowOffset = Size(2.0f, -2.0f),
              int shadowBlurRadius = 0, const Color3B& glowColor = Color3B(255, 255, 255));

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }
    uint32_t getFlags() const { return _flags; }
    const std::string& getUrl() const { return _url; }
    const Color3B& getOutlineColor() const { return _outlineColor; }
    int getOutlineSize() const { return _outlineSize; }
    const Color3B& getShadowColor() const { return _shadowColor; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    int getShadowBlurRadius() const { return _shadowBlurRadius; }
    const Color3B& getGlowColor() const { return _glowColor; }

private:
    std::string _text;
    std::string _fontName;
    float _fontSize = 0.0f;
    uint32_t _flags = 0;
    std::string _url;
    // These starting values hold only until init, which overwrites them all; its default outline,
    // for instance, is white with size -1, not black with size 0.
    Color3B _outlineColor = Color3B(0, 0, 0);
    int _outlineSize = 0;
    Color3B _shadowColor = Color3B(0, 0, 0);
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Color3B _glowColor = Color3B(0, 0, 0);
};

class RichElementImage : public RichElement {
public:
    // Takes no size: a new image has -1 on both axes until setWidth or setHeight is called, and
    // each axis can be set alone.
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity,
                                    const std::string& filePath, const std::string& url = "");

    RichElementImage() : RichElement(Type::IMAGE) {}

    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath,
              const std::string& url = "");
    void setWidth(int width) { _width = width; }
    void setHeight(int height) { _height = height; }
    void setUrl(const std::string& url) { _url = url; }

    const std::string& getFilePath() const { return _filePath; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    const std::string& getUrl() const { return _url; }

private:
    std::string _filePath;
    // -1: the picture's own size on that axis.
    int _width = -1;
    int _height = -1;
    std::string _url;
};

// Shares ownership of the node it shows: the node stays alive at least as long as the element,
// even if its maker lets go of it.
class RichElementCustomNode : public RichElement {
public:
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

    RichElementCustomNode() : RichElement(Type::CUSTOM) {}
    ~RichElementCustomNode() override;

    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    // The pointer is borrowed; a caller that keeps it beyond the element's life must retain it. It
    // is null when the element was made with a null node.
    Node* getCustomNode() const { return _customNode; }

private:
    // Must start as null, since init releases whatever it finds here.
    Node* _customNode = nullptr;
};

// Carries its meaning in the type alone; the tag, colour and opacity are stored as for the other
// elements.
class RichElementNewLine : public RichElement {
public:
    static RichElementNewLine* create(int tag, const Color3B& color, uint8_t opacity);

    RichElementNewLine() : RichElement(Type::NEWLINE) {}
};

}  // namespace ui
}  // namespace lark
