// A widget that lays out text runs, images, nodes and line breaks left to
// right in rows, wrapped to its width between words or between characters.
//
// Elements are kept as given and turned into renderers (labels, sprites,
// the given nodes) only when the text is formatted: on the next visit after
// a change, or when formatText() is called. A run or image with a link
// opens it when a touch ends on it: through the handler when one is set,
// otherwise through the platform. The markup reader builds a rich text from
// HTML-like tags (initWithXML). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/Value.h"
#include "lark/base/Vector.h"
#include "lark/base/math/Color.h"
#include "lark/scene/Component.h"
#include "lark/ui/RichElement.h"
#include "lark/ui/Widget.h"

namespace lark {

class EventListenerTouchAllAtOnce;
class Label;

namespace ui {

class RichText : public Widget {
public:
    using OpenUrlHandler = std::function<void(const std::string& url)>;

    enum WrapMode { WRAP_PER_WORD = 0, WRAP_PER_CHAR = 1 };

    // Keys of the defaults map (each text equals its name).
    static const std::string KEY_VERTICAL_SPACE;
    static const std::string KEY_WRAP_MODE;
    static const std::string KEY_FONT_COLOR_STRING;
    static const std::string KEY_FONT_SIZE;
    static const std::string KEY_FONT_SMALL;
    static const std::string KEY_FONT_BIG;
    static const std::string KEY_FONT_FACE;
    static const std::string KEY_TEXT_BOLD;
    static const std::string KEY_TEXT_ITALIC;
    static const std::string KEY_TEXT_LINE;
    static const std::string VALUE_TEXT_LINE_NONE;
    static const std::string VALUE_TEXT_LINE_DEL;
    static const std::string VALUE_TEXT_LINE_UNDER;
    static const std::string KEY_TEXT_STYLE;
    static const std::string VALUE_TEXT_STYLE_NONE;
    static const std::string VALUE_TEXT_STYLE_OUTLINE;
    static const std::string VALUE_TEXT_STYLE_SHADOW;
    static const std::string VALUE_TEXT_STYLE_GLOW;
    static const std::string KEY_TEXT_OUTLINE_COLOR;
    static const std::string KEY_TEXT_OUTLINE_SIZE;
    static const std::string KEY_TEXT_SHADOW_COLOR;
    static const std::string KEY_TEXT_SHADOW_OFFSET_WIDTH;
    static const std::string KEY_TEXT_SHADOW_OFFSET_HEIGHT;
    static const std::string KEY_TEXT_SHADOW_BLUR_RADIUS;
    static const std::string KEY_TEXT_GLOW_COLOR;
    static const std::string KEY_URL;
    static const std::string KEY_ANCHOR_FONT_COLOR_STRING;
    static const std::string KEY_ANCHOR_TEXT_BOLD;
    static const std::string KEY_ANCHOR_TEXT_ITALIC;
    static const std::string KEY_ANCHOR_TEXT_LINE;
    static const std::string KEY_ANCHOR_TEXT_STYLE;
    static const std::string KEY_ANCHOR_TEXT_OUTLINE_COLOR;
    static const std::string KEY_ANCHOR_TEXT_OUTLINE_SIZE;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_COLOR;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS;
    static const std::string KEY_ANCHOR_TEXT_GLOW_COLOR;

    static RichText* create();
    // Null when the markup is not well formed.
    static RichText* createWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                                   const OpenUrlHandler& handleOpenUrl = nullptr);
    static Ref* createInstance() { return create(); }

    RichText();
    ~RichText() override;

    bool initWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                     const OpenUrlHandler& handleOpenUrl = nullptr);
    std::string getDescription() const override { return "RichText"; }

    // Content; each marks the text for formatting. Indices outside the
    // list and null elements are refused with a log line.
    void pushBackElement(RichElement* element);
    void insertElement(RichElement* element, int index);
    void removeElement(int index);
    void removeElement(RichElement* element);
    const Vector<RichElement*>& getElements() const { return _richElements; }
    // The renderers of the last formatting, row by row, left to right.
    const Vector<Node*>& getRenderers() const { return _protectedChildren; }

    void formatText();
    void setWrapMode(WrapMode mode);
    WrapMode getWrapMode() const;
    void setVerticalSpace(float space);
    void setZRLineHeight(int height) { _zrLineHeight = height; }
    int getZRLineHeight() const { return _zrLineHeight; }
    float getCustomWidth() const;
    void ignoreContentAdaptWithSize(bool ignore) override;

    // Defaults read by the markup reader.
    void setFontColor(const std::string& color);
    std::string getFontColor();
    Color3B getFontColor3B();
    void setFontSize(float size);
    float getFontSize();
    void setFontFace(const std::string& face);
    std::string getFontFace();
    void setAnchorFontColor(const std::string& color);
    std::string getAnchorFontColor();
    Color3B getAnchorFontColor3B();
    void setAnchorTextBold(bool enable);
    bool isAnchorTextBoldEnabled();
    void setAnchorTextItalic(bool enable);
    bool isAnchorTextItalicEnabled();
    void setAnchorTextDel(bool enable);
    bool isAnchorTextDelEnabled();
    void setAnchorTextUnderline(bool enable);
    bool isAnchorTextUnderlineEnabled();
    void setAnchorTextOutline(bool enable, const Color3B& outlineColor = Color3B(255, 255, 255),
                              int outlineSize = -1);
    bool isAnchorTextOutlineEnabled();
    Color3B getAnchorTextOutlineColor3B();
    int getAnchorTextOutlineSize();
    void setAnchorTextShadow(bool enable, const Color3B& shadowColor = Color3B(0, 0, 0),
                             const Size& offset = Size(2.0f, -2.0f), int blurRadius = 0);
    bool isAnchorTextShadowEnabled();
    Color3B getAnchorTextShadowColor3B();
    Size getAnchorTextShadowOffset();
    int getAnchorTextShadowBlurRadius();
    void setAnchorTextGlow(bool enable, const Color3B& glowColor = Color3B(255, 255, 255));
    bool isAnchorTextGlowEnabled();
    Color3B getAnchorTextGlowColor3B();

    void setDefaults(const ValueMap& defaults);
    // The stored defaults.
    ValueMap getDefaults() const { return _defaults; }

    // "#rgb", "#rrggbb" or "#rrggbbaa" (alpha dropped); any other length is
    // white. A digit that is not hexadecimal counts 0.
    static Color3B color3BWithString(const std::string& color);
    static std::string stringWithColor3B(const Color3B& color);
    static std::string stringWithColor4B(const Color4B& color);

    void setOpenUrlHandler(const OpenUrlHandler& handleOpenUrl) { _handleOpenUrl = handleOpenUrl; }
    void openUrl(const std::string& url);

protected:
    void adaptRenderers() override;

private:
    struct TextRun;
    class RunMeasurer;
    using Row = std::vector<Node*>;

    bool isFormatDirty() const { return _formatTextDirty; }
    // The width rows wrap to: the custom width, with a negative or NaN one
    // (a widget nobody sized) taken as 0, where every run still places a
    // character a row.
    float rowWidth() const;
    void startNewRow();
    void appendToRow(Node* renderer);
    Label* makeTextLabel(const std::string& text, const TextRun& run) const;
    void styleTextLabel(Label* label, const TextRun& run, uint32_t flags);
    void layoutTextElement(const RichElementText* element);
    void layoutTextRun(const TextRun& run);
    Label* placeRunLabel(RunMeasurer& measurer, size_t start, size_t length, const TextRun& run);
    size_t wordSplitLength(RunMeasurer& measurer, const std::u32string& characters, size_t start,
                           size_t length, size_t tooWide, float available, bool atRowStart);
    size_t characterSplitLength(RunMeasurer& measurer, size_t start, size_t length, size_t tooWide,
                                float available);
    void layoutImageRun(const RichElementImage* image);
    void layoutNodeRun(Node* node);
    void placeRowsUnwrapped();
    void placeRowsWrapped();
    Node* makeImageRenderer(const RichElementImage* image, bool scaleAlways);
    void buildRendererUnwrapped(RichElement* element);
    void appendUnwrappedTextLabel(const TextRun& run);
    void noteLineEnded();
    void breakRow();

    bool _formatTextDirty = true;
    Vector<RichElement*> _richElements;
    std::vector<std::unique_ptr<Vector<Node*>>> _rows;
    float _leftSpaceWidth = 0.0f;
    ValueMap _defaults;
    OpenUrlHandler _handleOpenUrl;
    int _zrLineHeight = 0;
    bool _lineWrapped = false;
    float _usedWidth = 0.0f;
};

// Opens a link when a touch ends on the node it belongs to.
class RichTextLinkListener : public Component {
public:
    static const char* const COMPONENT_NAME;

    static RichTextLinkListener* create(Node* parent, const std::string& url,
                                        const RichText::OpenUrlHandler& handleOpenUrl);
    ~RichTextLinkListener() override;

    const std::string& getUrl() const { return _url; }

private:
    RichTextLinkListener(Node* parent, const std::string& url, const RichText::OpenUrlHandler& handleOpenUrl);

    Node* _parent;
    std::string _url;
    RichText::OpenUrlHandler _handleOpenUrl;
    EventListenerTouchAllAtOnce* _touchListener = nullptr;
};

}  // namespace ui
}  // namespace lark
