// The text node: one label draws its text from a TrueType font through a
// glyph atlas (TTF), from a bitmap-font file (BMFONT), from a fixed-grid
// character map (CHARMAP), or, without an atlas, as one texture rendered by
// the platform's text drawing from a system-font description
// (STRING_TEXTURE). A system-font text is measured when the label's size is
// asked for and drawn into its texture at the next visit.
//
// The atlas types share one pipeline: the text is kept as UTF-8 and UTF-16,
// laid out into letter records (LabelLayout.cpp) and written as one quad
// per visible letter into one SpriteBatchNode per atlas page; the label
// draws those quads itself with a label shader that applies the text colour
// and the effects (LabelEffects.cpp). Every setter only marks the content
// dirty; the layout runs at the next visit, getContentSize, getBoundingBox,
// getLetter or getStringNumLines.
//
// Atlas purges: the label listens for the atlas purge and reset events and
// also checks, before it lays out or draws, that its batch nodes still show
// the atlas's pages, so a purge it did not hear (the event dispatcher is off
// during a scene transition) cannot leave it drawing stale pages or holding
// an atlas the cache forgot. Texts that are not UTF-8 or longer than one
// atlas can draw are refused with a log line. What a text makes to its own
// size (letter records, quads, the system-font bitmap and texture, glyph
// pages) is charged before it is made to the thread's allocation allowance
// (AllocationAllowance.h); a refused text draws nothing. A label made under
// an allowance that can be kept (a UI file's read) charges that one for
// every layout until its first drawing, whoever asks for it and whenever
// (FirstDrawAllowance.h). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/FirstDrawAllowance.h"
#include "lark/base/FontDefinition.h"
#include "lark/base/LabelProtocol.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Rect.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/QuadCommand.h"
#include "lark/scene/BlendProtocol.h"
#include "lark/scene/Node.h"
#include "lark/text/CountedDirtyFlag.h"
#include "lark/text/FontLetterDefinition.h"
#include "lark/text/TTFConfig.h"

namespace lark {

class DrawNode;
class EventListenerCustom;
class FontAtlas;
class Sprite;
class SpriteBatchNode;
class Texture2D;

enum class LabelEffect : int32_t {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ITALICS = 4,
    BOLD = 5,
    UNDERLINE = 6,
    STRIKETHROUGH = 7,
    ALL = 8,
};

class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    enum class LabelType : int32_t { TTF = 0, BMFONT = 1, CHARMAP = 2, STRING_TEXTURE = 3 };
    enum class Overflow : int32_t { NONE = 0, CLAMP = 1, SHRINK = 2, RESIZE_HEIGHT = 3 };

    // The longest text a label takes, in UTF-16 units: one atlas page's
    // batch cannot draw more quads.
    static const size_t kMaxTextLength;
    // What the batch of each atlas page a label draws from keeps besides
    // its texture atlas: the batch node, and on the first page the
    // program state and letter sprite the label draws with (about 10 KiB).
    // Charged, as the letters are, to the thread's allocation allowance.
    static constexpr int64_t kPageBatchBytes = 16 * 1024;
    // What each letter of a text keeps besides its quad: its record, its
    // kerning and its share of the text's copies in the label and in the
    // widget that shows it.
    static constexpr int64_t kLetterBytes = 48;

    // One UTF-16 unit laid out.
    struct LetterInfo {
        char16_t utf16Char = 0;
        bool valid = false;
        float positionX = 0.0f;
        float positionY = 0.0f;
        int atlasIndex = 0;
        int lineIndex = 0;
    };

    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                    int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    explicit Label(TextHAlignment hAlignment = TextHAlignment::LEFT,
                   TextVAlignment vAlignment = TextVAlignment::TOP);

    // --- node operations
    ~Label() override;
    std::string getDescription() const override;
    void setGlobalZOrder(float globalZOrder) override;
    const Size& getContentSize() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;
    void updateColor() override;

    // --- the label's own operations, in their fixed order
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO,
                                   float fontSize = 0);
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    virtual void setTextColor(const Color4B& color);
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255),
                              const Size& offset = Size(2, -2), int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    virtual void updateContent();
    // The letter's sprite (made on first request), or null: a system-font
    // label, an index outside the text, or a unit without a definition.
    virtual Sprite* getLetter(int letterIndex);
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    virtual bool alignText();
    virtual void updateShaderProgram();

    // --- without a virtual slot
    // The size getContentSize would give, from the letter layout alone:
    // the quads that draw the text are left to the next full layout, which
    // a later getContentSize, visit or letter request runs (and which keeps
    // the measured letters while nothing changed since). For callers
    // that try many texts to find one that fits. Labels drawn by the
    // system font, that shrink to fit, or of a subclass (which may lay out
    // its own way) run the full layout.
    const Size& measureContentSize();
    LabelType getLabelType() const { return _currentLabelType; }
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    float getBMFontSize() const { return _bmFontSize; }
    void setBMFontSize(float fontSize);
    FontDefinition getFontDefinition() const { return systemFontDefinition(); }

    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }
    void setLineHeight(float height);
    float getLineHeight() const;
    void setLineSpacing(float height);
    float getLineSpacing() const { return _lineSpacing; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return _enableWrap; }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }
    void setClipMarginEnabled(bool enabled) { _clipEnabled = enabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }

    int getStringLength();
    int getStringNumLines();

    void enableItalics();
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();

    const Color4B& getTextColor() const { return _textColor; }
    Color4F getEffectColor() const { return _effectColorF; }
    float getOutlineSize() const { return _outlineSize; }
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    Size getShadowOffset() const { return _shadowOffset; }
    float getShadowBlurRadius() const { return _shadowBlurRadius; }
    Color4F getShadowColor() const { return _shadowColor4F; }
    bool isBoldEnabled() const { return _boldEnabled; }
    DrawNode* getUnderlineNode() const { return _underlineNode; }

    // The layout's results, for the text field and tests.
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    const std::vector<float>& getLinesWidth() const { return _linesWidth; }
    const std::vector<float>& getLinesOffsetX() const { return _linesOffsetX; }
    float getTextDesiredHeight() const { return _textDesiredHeight; }
    float getLetterOffsetY() const { return _letterOffsetY; }
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
    // The system-font sprites, drawn first when a measure left them pending.
    Sprite* getTextSprite() const;
    Sprite* getShadowSprite() const;
    bool isContentDirty() const { return _contentDirty; }
    // The effect type uniform each pass of the last own drawing set, in
    // order (-1 for a pass without one): what a draw actually did.
    const std::vector<int>& getLastDrawPasses() const { return _lastDrawPasses; }

    // Public for the script binding, which makes its label first and keeps
    // it even when no font comes of the configuration.
    bool initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                     int maxLineWidth);

    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

protected:
    bool initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                     const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);
    void reset();
    // Shared by the three setCharMap forms and the other font sources.
    bool takeAtlas(FontAtlas* atlas, LabelType type, const char* operation);
    void releaseBatchNodesAndAtlas();
    void releaseAtlasReference();
    // The sprites that show system-font text and its shadow.
    void releaseSystemFontSprites();
    // Whether the text can be stored: UTF-8 of an acceptable length. Logs
    // why not.
    static bool acceptsText(const std::string& text, const char* operation, std::u16string* utf16);

    // The system-font path and the effects (LabelEffects.cpp).
    FontDefinition systemFontDefinition() const;
    // Gives the label the size its system-font sprites will have, measured
    // without drawing them; the first visit (or request for the sprites)
    // draws them, so a label changed several times before it is shown
    // draws its text once.
    void measureSystemFontText(const FontDefinition& fontDef);
    void createPendingSystemFontSprites();
    void createSpriteForSystemFont(const FontDefinition& fontDef);
    void createShadowSpriteForSystemFont(const FontDefinition& fontDef);
    void placeShadowSprite();
    void updateUnderline();
    void onDraw(const Mat4& transform, bool transformUpdated);
    void onDrawShadow(GLProgram* program, const Color4F& shadowColor);
    void drawAllBatchQuads();
    void updateLetterTransforms();
    void setTextColorUniform(GLProgram* program, const Color4F& color);
    // Hands the label's displayed colour or opacity to its system-font
    // sprites and its handed-out letters.
    template <typename Value>
    void passDisplayedValueOn(void (Node::*update)(Value), Value value);

    // The layout (LabelLayout.cpp).
    void updateKernings();
    bool layOutLetters();
    size_t atlasPageCount() const;
    bool measuredLayoutHolds() const;
    bool multilineTextWrapByChar();
    bool multilineTextWrapByWord();
    bool multilineTextWrap(bool byWord);
    // Word wrapping with a maximum line width (unless breaking anywhere),
    // letter wrapping otherwise; then the alignment offsets.
    void wrapAndAlign();
    int getFirstCharLen(const std::u16string& utf16Text, int startIndex, int textLen) const;
    int getFirstWordLen(const std::u16string& utf16Text, int startIndex, int textLen) const;
    void recordLetterInfo(const Vec2& point, char16_t utf16Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char16_t utf16Char);
    void updateBMFontScale();
    void computeAlignmentOffset();
    bool updateQuads();
    bool isVerticalClamp() const;
    bool isHorizontalClamp();
    void shrinkLabelToContentSize(bool (Label::*test)());
    bool verticalClampTest() { return isVerticalClamp(); }
    bool horizontalClampTest() { return isHorizontalClamp(); }
    float getRenderingFontSize() const;
    void restoreFontSize();
    void scaleFontSizeDown(float fontSize);
    void rescaleWithOriginalFontSize();
    void updateLetterSpriteScale(Sprite* sprite);
    void updateLetters();
    void placeLetter(Sprite* letter, int index, const FontLetterDefinition& definition);

    // Purges: the two listeners, and the check for a purge not heard.
    void onAtlasPurged(void* atlasIdentity);
    void onAtlasReset(void* atlasIdentity);
    bool atlasPagesAreStale() const;
    void refreshStaleAtlas();

    // Queues one quad command per atlas page with a program state shared by
    // every label of the atlas, program and text colour, so that the
    // renderer merges consecutive labels; false (nothing queued) when the
    // label's drawing needs more than the text colour.
    bool drawPagesThroughRenderer(Renderer* renderer, const Mat4& transform, uint32_t flags);

    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    CountedDirtyFlag _contentDirty;
    // The letter layout measureContentSize made, kept for the full layout
    // that follows while nothing has marked the content dirty since.
    struct MeasuredLayout {
        bool laidOut = false;
        uint64_t dirtySets = 0;
        const FontAtlas* atlas = nullptr;
        size_t pages = 0;
        Size contentSize;
    };
    MeasuredLayout _measuredLayout;
    bool _reuseMeasuredLayout = false;
    std::string _utf8Text;
    std::u16string _utf16Text;
    int _numberOfLines = 0;
    std::string _bmFontPath;
    TTFConfig _fontConfig;
    float _outlineSize = 0.0f;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    Sprite* _textSprite = nullptr;
    Sprite* _shadowSprite = nullptr;
    // Measured and not drawn yet (see measureSystemFontText), and what
    // the measures charged for that drawing.
    bool _systemFontSpritesPending = false;
    int64_t _systemFontChargedBytes = 0;
    FirstDrawAllowance _firstDrawAllowance;
    FontAtlas* _fontAtlas = nullptr;
    // The atlas this label gave back on a purge, kept as an identity only
    // (never dereferenced) until the reset event names it.
    const void* _purgedAtlas = nullptr;
    std::vector<SpriteBatchNode*> _batchNodes;
    std::vector<LetterInfo> _lettersInfo;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _lengthOfString = 0;
    float _lineHeight = 0.0f;
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;
    std::unique_ptr<int[]> _horizontalKernings;
    int _kerningCount = 0;
    bool _lineBreakWithoutSpaces = false;
    float _maxLineWidth = 0.0f;
    Size _labelDimensions;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _textDesiredHeight = 0.0f;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0.0f;
    float _tailoredTopY = 0.0f;
    float _tailoredBottomY = 0.0f;
    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4F _effectColorF = Color4F(0, 0, 0, 1);
    Color4B _textColor = Color4B(255, 255, 255, 255);
    Color4F _textColorF = Color4F(1, 1, 1, 1);
    QuadCommand _quadCommand;
    // One per atlas page, for TrueType labels the renderer batches.
    std::vector<std::unique_ptr<QuadCommand>> _pageCommands;
    CustomCommand _customCommand;
    Mat4 _shadowTransform;
    GLint _uniformEffectColor = -1;
    GLint _uniformEffectType = -1;
    GLint _uniformTextColor = -1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    Color4F _shadowColor4F;
    Color3B _shadowColor3B;
    uint8_t _shadowOpacity = 0;
    float _shadowBlurRadius = 0.0f;
    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _insideBounds = true;
    bool _isOpacityModifyRGB = false;
    std::map<int, Sprite*> _letters;
    EventListenerCustom* _purgeTextureListener = nullptr;
    EventListenerCustom* _resetTextureListener = nullptr;
    bool _enableWrap = true;
    float _bmFontSize = -1.0f;
    float _bmfontScale = 1.0f;
    Overflow _overflow = Overflow::NONE;
    float _originalFontSize = 0.0f;
    bool _boldEnabled = false;
    DrawNode* _underlineNode = nullptr;
    bool _strikethroughEnabled = false;
    std::vector<int> _lastDrawPasses;
};

}  // namespace lark
