// The older system-font label: a node that owns one Label (its render
// label, a child) and forwards to it. Its size is known after a visit or a
// getContentSize call, which lay the render label out. Colour and opacity
// cascade to the render label. Main thread only.
#pragma once

#include <string>

#include "lark/base/FontDefinition.h"
#include "lark/base/LabelProtocol.h"
#include "lark/scene/BlendProtocol.h"
#include "lark/scene/Node.h"

namespace lark {

class Label;

class LabelTTF : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO,
                            TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& text, const FontDefinition& textDefinition);

    LabelTTF();
    ~LabelTTF() override;

    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& text, const FontDefinition& textDefinition);

    // --- node operations
    std::string getDescription() const override;
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;

    // --- own operations, in their fixed order
    void setString(const std::string& label) override;
    const std::string& getString() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);

    // --- without a virtual slot
    void setTextDefinition(const FontDefinition& theDefinition);
    const FontDefinition& getTextDefinition();
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur,
                      bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture = true);
    TextHAlignment getHorizontalAlignment() const;
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const;
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    const Size& getDimensions() const;
    void setDimensions(const Size& dimensions);
    float getFontSize() const;
    void setFontSize(float fontSize);
    const std::string& getFontName() const;
    void setFontName(const std::string& fontName);
    Label* getRenderLabel() const { return _renderLabel; }

    LabelTTF(const LabelTTF&) = delete;
    LabelTTF& operator=(const LabelTTF&) = delete;

private:
    Label* _renderLabel;
    bool _contentDirty = false;
    FontDefinition _fontDefinition;
};

}  // namespace lark
