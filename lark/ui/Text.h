// The text widget: one label as its only renderer, in a TrueType file or a
// system font, with a text area, alignment, colour, the label's effects
// (outline, shadow, glow) and an optional grow-while-pressed effect.
//
// The widget's content size follows the label's (or the label is stretched
// over the custom size). A font name that names an existing file selects
// TrueType; any other name is a system font name. Glow needs TrueType. The
// object factory creates it under "Text" (registerWidgetTypes); its
// description is "Label". Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/FontDefinition.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Size.h"
#include "lark/ui/Widget.h"

namespace lark {

class Label;
enum class LabelEffect : int32_t;

namespace ui {

class Text : public Widget {
public:
    enum class Type : int32_t {
        SYSTEM_FONT = 0,
        TTF_FILE = 1,
    };

    // Autoreleased; null when initialisation fails.
    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    // For the object factory.
    static Ref* createInstance();

    Text();
    ~Text() override;

    // --- new operations, in slot order
    // The label's natural size, whatever the custom size.
    virtual Size getAutoRenderSize();
    // The widget's init, then font name, size and text.
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);

    // --- overrides
    bool init() override;
    void handleSizeChanged() override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // "Label".
    std::string getDescription() const override;

    void setString(const std::string& text);
    const std::string& getString() const;
    int32_t getStringLength();
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    // A size that is not finite is refused with a log line.
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    Type getType() const { return _type; }
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    // --- effects, passed to the label
    void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255),
                      const Size& offset = Size(2.0f, -2.0f), int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // TrueType only; ignored for a system font.
    void enableGlow(const Color4B& glowColor);
    void disableEffect();
    void disableEffect(LabelEffect effect);
    bool isShadowEnabled() const;
    Size getShadowOffset() const;
    float getShadowBlurRadius() const;
    Color4B getShadowColor() const;
    int getOutlineSize() const;
    LabelEffect getLabelEffectType() const;
    Color4B getEffectColor() const;

    Label* getLabelRenderer() const { return _labelRenderer; }

protected:
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override {}
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

    // Name and size at once (init, a clone): a TrueType file builds its
    // glyph atlas once, at this size.
    void setFontNameAtSize(const std::string& name, float size);
    // After the label's text or metrics changed.
    void refitToLabel();
    void fitLabel();

    bool _touchScaleChangeEnabled;
    float _normalScaleValueX;
    float _normalScaleValueY;
    std::string _fontName;
    float _fontSize;
    float _onSelectedScaleOffset;
    Label* _labelRenderer;
    bool _labelRendererAdaptDirty;
    Type _type;
};

}  // namespace ui
}  // namespace lark
