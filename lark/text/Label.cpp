/*
 * Lays out and colours text drawn either from a font atlas, with one batch node per atlas page, or
 * as sprites of the system font. Setters mostly store a value and mark the content dirty;
 * updateContent rebuilds it later, and queries for size, line count or letters run it when needed.
 * With an atlas the work goes from alignText through layOutLetters to the quads, the handed-out
 * letters and the colours. The label holds one reference to its atlas and to its batch nodes and
 * drops them together. On atlas purge and reset events a TTF label lets go and loads again.
 */
#include "lark/text/Label.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <typeinfo>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/StringUtils.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/text/FontFNT.h"
#include "lark/text/LabelLetter.h"

namespace lark {

// Tied to the largest capacity of a texture atlas; acceptsText refuses a longer text before
// anything of it is stored.
const size_t Label::kMaxTextLength = static_cast<size_t>(TextureAtlas::kMaxCapacity);

// --- creation

Label* Label::create() {
    auto* label = new (std::nothrow) Label();
    if (label != nullptr) {
        label->autorelease();
    }
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (label == nullptr) {
        return nullptr;
    }
    // Both font setters act only on a change. Helvetica at size 12, the values reset leaves,
    // therefore does not mark the system font dirty, and it is setString that makes the label lay
    // itself out.
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (label == nullptr) {
        return nullptr;
    }
    // The label is not in the autorelease pool yet, so a failed one can be deleted outright
    // without a second release later.
    if (!label->initWithTTF(text, fontFilePath, fontSize, dimensions, hAlignment, vAlignment)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    auto* label = new (std::nothrow) Label(hAlignment);
    if (label == nullptr) {
        return nullptr;
    }
    if (!label->initWithTTF(ttfConfig, text, hAlignment, maxLineWidth)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text,
                               TextHAlignment hAlignment, int maxLineWidth, const Vec2& imageOffset) {
    auto* label = new (std::nothrow) Label(hAlignment);
    if (label == nullptr) {
        return nullptr;
    }
    // The size 0 asks for the font's own size. The font comes before the width and the text
    // because a failed load resets the label.
    if (!label->setBMFontFilePath(bmfontPath, imageOffset, 0)) {
        delete label;
        return nullptr;
    }
    label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    label->setString(text);
    label->autorelease();
    return label;
}

namespace {

// Naming the parameter types picks one setCharMap overload, since the bare name would be
// ambiguous. The label comes back without text; the caller sets it afterwards.
template <typename... Args>
Label* createCharMapLabel(bool (Label::*setter)(Args...), Args... args) {
    auto* label = new (std::nothrow) Label();
    if (label == nullptr) {
        return nullptr;
    }
    if (!(label->*setter)(args...)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

}  // namespace

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                int startCharMap) {
    return createCharMapLabel<const std::string&, int, int, int>(&Label::setCharMap, charMapFile, itemWidth,
                                                                 itemHeight, startCharMap);
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return createCharMapLabel<Texture2D*, int, int, int>(&Label::setCharMap, texture, itemWidth, itemHeight,
                                                         startCharMap);
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    return createCharMapLabel<const std::string&>(&Label::setCharMap, plistFile);
}

// The alignments are unused here, as createWithTTF has already given them to the constructor. A
// missing file is the one failure reported: if the file exists but yields no atlas, the label
// stays as reset left it, without text, and the result is still true. The TTFConfig overload
// returns false in that case.
bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions, TextHAlignment /*hAlignment*/,
                        TextVAlignment /*vAlignment*/) {
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        UnloadableFiles::notFound("Label", fontFilePath);
        return false;
    }
    TTFConfig config(fontFilePath, fontSize);
    if (setTTFConfig(config)) {
        setDimensions(dimensions.width, dimensions.height);
        setString(text);
    }
    return true;
}

bool Label::initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment /*hAlignment*/,
                        int maxLineWidth) {
    if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath)) {
        UnloadableFiles::notFound("Label", ttfConfig.fontFilePath);
        return false;
    }
    if (!setTTFConfig(ttfConfig)) {
        UnloadableFiles::unreadable("Label", ttfConfig.fontFilePath);
        return false;
    }
    setMaxLineWidth(static_cast<float>(maxLineWidth));
    setString(text);
    return true;
}

// --- construction and destruction

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
    // Set after reset, which puts both alignments back to left and top.
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;

    // The label holds its own references: the director's reset drops every
    // listener before it releases the scenes, and the destructor still hands
    // both back to the dispatcher.
    assignRetained(_purgeTextureListener,
                   EventListenerCustom::create(FontAtlas::kPurgeEventName, [this](EventCustom* event) {
                       onAtlasPurged(event->getUserData());
                   }));
    assignRetained(_resetTextureListener,
                   EventListenerCustom::create(FontAtlas::kResetEventName, [this](EventCustom* event) {
                       onAtlasReset(event->getUserData());
                   }));
    EventDispatcher* dispatcher = getEventDispatcher();
    if (dispatcher != nullptr) {
        dispatcher->addEventListenerWithFixedPriority(_purgeTextureListener, 1);
        dispatcher->addEventListenerWithFixedPriority(_resetTextureListener, 2);
    }
}

Label::~Label() {
    _horizontalKernings.reset();
    if (_fontAtlas != nullptr) {
        // Children go before the batch nodes, because the handed-out letters point at the texture
        // atlases of those nodes.
        Node::removeAllChildrenWithCleanup(true);
        if (_reusedLetter != nullptr) {
            _reusedLetter->release();
            _reusedLetter = nullptr;
        }
        releaseBatchNodesAndAtlas();
    }
    // Still set when a purge has taken the atlas away: onAtlasPurged drops the atlas but keeps
    // this sprite.
    if (_reusedLetter != nullptr) {
        _reusedLetter->release();
    }
    EventDispatcher* dispatcher = getEventDispatcher();
    if (dispatcher != nullptr) {
        dispatcher->removeEventListener(_purgeTextureListener);
        dispatcher->removeEventListener(_resetTextureListener);
    }
    assignRetained(_purgeTextureListener, static_cast<EventListenerCustom*>(nullptr));
    assignRetained(_resetTextureListener, static_cast<EventListenerCustom*>(nullptr));
    releaseSystemFontSprites();
}

void Label::releaseSystemFontSprites() {
    // Without clearing this mark, getLineHeight would go on answering 0 for a label that has moved
    // from the system font to an atlas.
    _systemFontSpritesPending = false;
    if (_textSprite != nullptr) {
        _textSprite->release();
        _textSprite = nullptr;
    }
    if (_shadowSprite != nullptr) {
        _shadowSprite->release();
        _shadowSprite = nullptr;
    }
}

void Label::releaseAtlasReference() {
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
}

// Emptying the list together with the atlas keeps the two in step: the next layOutLetters starts
// from page 0 and makes nodes for the new atlas, instead of keeping nodes that show pages of the
// old one.
void Label::releaseBatchNodesAndAtlas() {
    for (SpriteBatchNode* batchNode : _batchNodes) {
        batchNode->release();
    }
    _batchNodes.clear();
    releaseAtlasReference();
}

// Returns the label to the state of a new one, with no text and the default system font. It also
// runs when a font fails to load, so text, alignment, dimensions and colours set before are lost
// then, and a caller has to set them again.
void Label::reset() {
    releaseSystemFontSprites();
    // This goes straight to Node, past the label's own override, which is why the underline
    // pointer and the letter map are cleared by hand here.
    Node::removeAllChildrenWithCleanup(true);
    _underlineNode = nullptr;
    if (_reusedLetter != nullptr) {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    _letters.clear();
    _lettersInfo.clear();
    releaseBatchNodesAndAtlas();
    _purgedAtlas = nullptr;

    _currentLabelType = LabelType::STRING_TEXTURE;
    _currLabelEffect = LabelEffect::NORMAL;
    _contentDirty = false;
    _numberOfLines = 0;
    _lengthOfString = 0;
    _utf8Text.clear();
    _utf16Text.clear();
    _fontConfig = TTFConfig();
    _outlineSize = 0.0f;
    _bmFontPath.clear();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;

    _horizontalKernings.reset();
    _kerningCount = 0;
    _additionalKerning = 0.0f;
    _lineHeight = 0.0f;
    _lineSpacing = 0.0f;
    _maxLineWidth = 0.0f;
    _labelDimensions = Size::ZERO;
    _labelWidth = 0.0f;
    _labelHeight = 0.0f;
    _lineBreakWithoutSpaces = false;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;

    _effectColorF = Color4F(0, 0, 0, 1);
    _textColor = Color4B(255, 255, 255, 255);
    _textColorF = Color4F(1, 1, 1, 1);
    setColor(Color3B(255, 255, 255));
    _shadowDirty = false;
    _shadowEnabled = false;
    _shadowBlurRadius = 0.0f;
    _uniformEffectColor = -1;
    _uniformEffectType = -1;
    _uniformTextColor = -1;
    _useDistanceField = false;
    _useA8Shader = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _insideBounds = true;
    _isOpacityModifyRGB = false;
    _enableWrap = true;
    _bmFontSize = -1.0f;
    _bmfontScale = 1.0f;
    _overflow = Overflow::NONE;
    _originalFontSize = 0.0f;
    _boldEnabled = false;
    _strikethroughEnabled = false;
    setRotationSkewX(0.0f);
}

std::string Label::getDescription() const {
    char head[64];
    // Only the tag goes through the fixed buffer. The text is appended after the closing bracket
    // as a string, so a long one is not cut to 64 bytes.
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = >", getTag());
    return head + _utf8Text;
}

// --- font sources

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    _originalFontSize = ttfConfig.fontSize;
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (atlas == nullptr) {
        AllocationAllowance::logFailure("Label::setTTFConfig: no atlas for '%s' at size %g",
                                        printableName(ttfConfig.fontFilePath).c_str(),
                                        static_cast<double>(ttfConfig.fontSize));
        reset();
        return false;
    }
    // Set before setFontAtlas, which reads the type: for TTF it leaves the effect and the shader
    // alone, and they are settled below once the outline is known.
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    // An outline and a distance field exclude each other. An outlineSize of 0 gives NORMAL; 2
    // gives OUTLINE and turns the distance field off, in the stored config as well, from which
    // onAtlasReset later loads again.
    if (_fontConfig.outlineSize < 1) {
        _currLabelEffect = LabelEffect::NORMAL;
    } else {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    }
    updateShaderProgram();
    if (ttfConfig.italics) {
        enableItalics();
    }
    if (ttfConfig.bold) {
        enableBold();
    }
    if (ttfConfig.underline) {
        enableUnderline();
    }
    // Strikethrough goes through enableUnderline as well and then sets its own flag. The flag
    // keeps a repeated call with the same config, as after an atlas reset, from doing this twice.
    if (ttfConfig.strikethrough && !_strikethroughEnabled) {
        enableUnderline();
        _strikethroughEnabled = true;
    }
    return true;
}

// The common end of the character map setters. It passes the reference that came with the atlas on
// to setFontAtlas; the operation name serves the log line alone.
bool Label::takeAtlas(FontAtlas* atlas, LabelType type, const char* operation) {
    if (atlas == nullptr) {
        log("Label::%s: the font cannot be loaded", operation);
        reset();
        return false;
    }
    _currentLabelType = type;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas == nullptr) {
        UnloadableFiles::failedToLoad("Label", bmfontFilePath);
        reset();
        return false;
    }
    // A size of 0 means the size given by the font, divided by the content scale factor: 32 at a
    // factor of 2 becomes 16. A positive size is taken as it is, and a negative one leaves
    // _bmFontSize unchanged.
    if (std::fabs(fontSize) < FLT_EPSILON) {
        auto* fnt = dynamic_cast<FontFNT*>(atlas->getFont());
        if (fnt != nullptr) {
            _bmFontSize = static_cast<float>(fnt->getOriginalFontSize()) / _director->getContentScaleFactor();
        }
    }
    if (fontSize > 0.0f) {
        _bmFontSize = fontSize;
    }
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return takeAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap),
                     LabelType::CHARMAP, "setCharMap");
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return takeAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap),
                     LabelType::CHARMAP, "setCharMap");
}

bool Label::setCharMap(const std::string& plistFile) {
    return takeAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile), LabelType::CHARMAP, "setCharMap");
}

void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont != _systemFont) {
        _systemFont = systemFont;
        // An atlas still in use is not dropped here. updateContent does that when it finds
        // _systemFontDirty set, and until then getLetter answers null.
        _currentLabelType = LabelType::STRING_TEXTURE;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize) {
    if (_systemFontSize != fontSize) {
        _systemFontSize = fontSize;
        _originalFontSize = fontSize;
        _currentLabelType = LabelType::STRING_TEXTURE;
        _systemFontDirty = true;
    }
}

// Takes over one reference to the atlas from the caller. If the label already uses this atlas, the
// surplus reference is given back and the flags, the line height and the laid-out content stay as
// they are. A null atlas just lets go of the old one.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    if (atlas != nullptr) {
        _systemFontDirty = false;
    }
    if (atlas == _fontAtlas) {
        // The caller's reference is one too many: the label holds one already.
        if (atlas != nullptr) {
            FontAtlasCache::releaseFontAtlas(atlas);
        }
        return;
    }
    if (_fontAtlas != nullptr) {
        releaseBatchNodesAndAtlas();
    }
    _purgedAtlas = nullptr;
    _fontAtlas = atlas;
    // Made once and kept across atlas changes; reset and the destructor release it. alignText ties
    // it to the first batch node before the quads are built.
    if (_reusedLetter == nullptr) {
        _reusedLetter = Sprite::create();
        _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
        _reusedLetter->retain();
        _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
    }
    if (_fontAtlas != nullptr) {
        // The new font's line height replaces one set earlier, so setLineHeight has to be called
        // after the font is chosen.
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
        _systemFontDirty = false;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// --- text

bool Label::acceptsText(const std::string& text, const char* operation, std::u16string* utf16) {
    // Checked on the bytes first: a text this long is refused without
    // converting it.
    if (text.size() > kMaxTextLength * 3) {
        log("%s: a text of %zu bytes is longer than a label can draw (%zu characters); the label keeps its "
            "text",
            operation, text.size(), kMaxTextLength);
        return false;
    }
    std::u16string converted;
    if (!StringUtils::UTF8ToUTF16(text, converted)) {
        log("%s: the text is not valid UTF-8; the label keeps its text", operation);
        return false;
    }
    // This counts UTF-16 units, so a character outside the basic plane counts as two.
    if (converted.size() > kMaxTextLength) {
        log("%s: a text of %zu characters is longer than a label can draw (%zu); the label keeps its text",
            operation, converted.size(), kMaxTextLength);
        return false;
    }
    // A caller that wants just the verdict passes null.
    if (utf16 != nullptr) {
        *utf16 = std::move(converted);
    }
    return true;
}

void Label::setString(const std::string& text) {
    if (text == _utf8Text) {
        return;
    }
    std::u16string utf16;
    if (!acceptsText(text, "Label::setString", &utf16)) {
        return;
    }
    // The two forms change together and only after the check, so a refused text leaves the old
    // pair and its layout in place.
    _utf8Text = text;
    _utf16Text = std::move(utf16);
    _contentDirty = true;
}

int Label::getStringLength() {
    // Counted from the stored UTF-16 text, so it needs no layout and is right even while the
    // content is dirty.
    _lengthOfString = static_cast<int>(_utf16Text.length());
    return _lengthOfString;
}

int Label::getStringNumLines() {
    if (_contentDirty) {
        updateContent();
    }
    // System font text has its lines counted by newlines, so lines made by wrapping are not
    // included. The last unit is left out: a, newline, b, newline gives 2, the same as without the
    // final newline. The test for empty text must come first, since end() - 1 would otherwise step
    // before the start.
    if (_currentLabelType == LabelType::STRING_TEXTURE) {
        if (_utf16Text.empty()) {
            _numberOfLines = 0;
        } else {
            _numberOfLines =
                1 + static_cast<int>(std::count(_utf16Text.begin(), _utf16Text.end() - 1, u'\n'));
        }
    }
    return _numberOfLines;
}

// --- content

void Label::updateContent() {
    // Until it is first drawn, what the label makes to its text's size is
    // paid by what made it.
    const FirstDrawAllowance::Scope maker(_firstDrawAllowance);
    // A system font was chosen after an atlas font. The atlas has to go first, because the test of
    // _fontAtlas further down decides which kind of layout runs.
    if (_systemFontDirty) {
        if (_fontAtlas != nullptr) {
            releaseBatchNodesAndAtlas();
        }
        _systemFontDirty = false;
    }
    // Comes before the layout, which must not add to batch nodes whose pages the atlas no longer
    // holds.
    refreshStaleAtlas();
    releaseSystemFontSprites();

    bool finished = true;
    if (_fontAtlas != nullptr) {
        _reuseMeasuredLayout = measuredLayoutHolds();
        // Serves one layout only: a layout that does not finish may leave
        // the letters other than the measurement did.
        _measuredLayout.laidOut = false;
        // When the measured layout is reused, the kernings worked out for it are still in place.
        if (!_reuseMeasuredLayout) {
            updateKernings();
        }
        finished = alignText();
        _reuseMeasuredLayout = false;
    } else {
        // This works out the size; the sprites themselves may stay pending until something needs
        // them, as the underline does below.
        measureSystemFontText(systemFontDefinition());
    }
    if (_underlineNode != nullptr) {
        // The line follows the text sprite.
        createPendingSystemFontSprites();
        updateUnderline();
    }
    // After an unfinished layout the mark stays, so the next update lays the content out again.
    if (finished) {
        _contentDirty = false;
    }
}

const Size& Label::measureContentSize() {
    // The short way suits a dirty plain label with an atlas: kernings and letter layout give the
    // size without building quads. In the other cases the full update is needed, for instance
    // under SHRINK, where the scale is still to be found, with stale pages, which must be replaced
    // first, or in a derived class, which may lay out differently.
    if (!_contentDirty || _systemFontDirty || _fontAtlas == nullptr || _overflow == Overflow::SHRINK ||
        _textSprite != nullptr || _shadowSprite != nullptr || atlasPagesAreStale() ||
        typeid(*this) != typeid(Label)) {
        return getContentSize();
    }
    const FirstDrawAllowance::Scope maker(_firstDrawAllowance);
    updateKernings();
    _measuredLayout.laidOut = layOutLetters();
    // The content stays dirty after a measurement, so the flag alone cannot show a later change;
    // comparing sets() can.
    _measuredLayout.dirtySets = _contentDirty.sets();
    _measuredLayout.atlas = _fontAtlas;
    _measuredLayout.pages = _batchNodes.size();
    // Node's getter is called on purpose: the label's own would see the dirty content and run the
    // full update.
    _measuredLayout.contentSize = Node::getContentSize();
    return Node::getContentSize();
}

// The full layout that follows a measurement would lay the letters out again
// exactly as the measurement did, unless the content was marked dirty since,
// the atlas changed or grew a page, or someone resized the label.
bool Label::measuredLayoutHolds() const {
    const MeasuredLayout& measured = _measuredLayout;
    // Both page counts matter. The atlas comes from a shared cache, so another label's text may
    // have added a page since the measurement; the atlas then has more pages than this label has
    // batch nodes.
    return measured.laidOut && measured.dirtySets == _contentDirty.sets() && !_systemFontDirty &&
           _fontAtlas != nullptr && measured.atlas == _fontAtlas && _overflow != Overflow::SHRINK &&
           typeid(*this) == typeid(Label) && !_batchNodes.empty() && measured.pages == _batchNodes.size() &&
           atlasPageCount() == _batchNodes.size() && !atlasPagesAreStale() &&
           Node::getContentSize().width == measured.contentSize.width &&
           Node::getContentSize().height == measured.contentSize.height;
}

size_t Label::atlasPageCount() const {
    const FontAtlas::PageMap& textures = _fontAtlas->getTextures();
    // The map is ordered by page index, so the last key plus one is the number of slots: keys 0, 1
    // and 2 give 3.
    return textures.empty() ? 0 : static_cast<size_t>(textures.rbegin()->first) + 1;
}

void Label::updateKernings() {
    _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(_utf16Text, _kerningCount);
    if (!_horizontalKernings) {
        _kerningCount = 0;
    }
}

// Letter definitions, one batch node per atlas page, then the letters'
// lines and positions and the content size; false when there is nothing
// to draw (no text, or no page to draw it from).
bool Label::layOutLetters() {
    if (_fontAtlas == nullptr || _utf16Text.empty()) {
        setContentSize(Size::ZERO);
        return false;
    }
    // What each letter keeps is charged before it is made: the text may
    // come from a file (AllocationAllowance.h).
    if (_lettersInfo.capacity() < _utf16Text.size()) {
        // Charges just the growth beyond the room already held: with room for 10 letters, a text
        // of 25 is charged for 15, and a text that fits costs nothing.
        const auto added = static_cast<int64_t>(_utf16Text.size() - _lettersInfo.capacity());
        if (!AllocationAllowance::chargeCurrent(added * kLetterBytes, "a label's letters")) {
            setContentSize(Size::ZERO);
            return false;
        }
        _lettersInfo.reserve(_utf16Text.size());
    }
    // This may add pages to the atlas, so the page count is read after it.
    _fontAtlas->prepareLetterDefinitions(_utf16Text);
    const size_t pages = atlasPageCount();
    // Starts behind the nodes already held: a new text on the same atlas adds nodes for the new
    // pages alone.
    for (size_t index = _batchNodes.size(); index < pages; ++index) {
        Texture2D* page = _fontAtlas->getTexture(static_cast<int>(index));
        // The first page draws every letter unless the atlas spills over:
        // made that large at once, it is not grown again (and re-uploaded)
        // as soon as the text is drawn.
        const int64_t capacity =
            index == 0 ? std::max(SpriteBatchNode::kDefaultCapacity, static_cast<int64_t>(_utf16Text.size()))
                       : SpriteBatchNode::kDefaultCapacity;
        SpriteBatchNode* batchNode =
            page != nullptr && AllocationAllowance::chargeCurrent(kPageBatchBytes, "a label's page batch")
                ? SpriteBatchNode::createWithTexture(page, capacity)
                : nullptr;
        // Stopping here, instead of skipping the page, keeps each position in _batchNodes equal to
        // its page index, which getLetter and updateLetters rely on when they look up a node by
        // textureID.
        if (batchNode == nullptr) {
            AllocationAllowance::logFailure("Label::alignText: page %zu of the atlas has no texture", index);
            break;
        }
        // updateColor reads this flag to decide whether to scale the colour by the opacity, so it
        // has to follow the page's texture. A newly added page replaces a value set earlier
        // through setOpacityModifyRGB.
        _isOpacityModifyRGB = page->hasPremultipliedAlpha();
        _blendFunc = batchNode->getBlendFunc();
        batchNode->setAnchorPoint(Vec2(0.0f, 1.0f));
        batchNode->setPosition(Vec2::ZERO);
        batchNode->retain();
        _batchNodes.push_back(batchNode);
    }
    if (_batchNodes.empty()) {
        return false;
    }
    _lengthOfString = 0;
    _textDesiredHeight = 0.0f;
    wrapAndAlign();
    return true;
}

bool Label::alignText() {
    const bool laidOut = _reuseMeasuredLayout || layOutLetters();
    _reuseMeasuredLayout = false;
    // Nothing to draw counts as finished. Answering false would keep an empty label dirty, and
    // each size query would lay it out again.
    if (!laidOut) {
        return true;
    }
    // A node from an earlier, shorter text may be too small, so room for the whole text is made in
    // one step. With several pages the letters are split among them, and nothing is reserved
    // ahead.
    if (_batchNodes.size() == 1) {
        _batchNodes[0]->reserveCapacity(static_cast<int64_t>(_utf16Text.size()));
    }
    _reusedLetter->setBatchNode(_batchNodes[0]);

    if (_overflow == Overflow::SHRINK && getRenderingFontSize() > 0.0f && isVerticalClamp()) {
        shrinkLabelToContentSize(&Label::verticalClampTest);
    }
    // The result is unfinished even when the label has just been shrunk, so updateContent leaves
    // the content marked dirty.
    if (!updateQuads()) {
        if (_overflow == Overflow::SHRINK) {
            shrinkLabelToContentSize(&Label::horizontalClampTest);
        }
        return false;
    }
    updateLetters();
    // Comes after updateQuads, because it writes the colour into the quads that are in the atlases
    // at this moment.
    updateColor();
    return true;
}

// --- letters handed out

void Label::placeLetter(Sprite* letter, int index, const FontLetterDefinition& definition) {
    const LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
    // A line without an entry in _linesOffsetX counts as not shifted, which avoids reading past
    // the end.
    const float offsetX = static_cast<size_t>(info.lineIndex) < _linesOffsetX.size()
                              ? _linesOffsetX[static_cast<size_t>(info.lineIndex)]
                              : 0.0f;
    // The stored position is the glyph's top left corner, while the sprite is placed by its
    // centre: a glyph of 10 by 20 at (30, 100), with both offsets 0, goes to (35, 90).
    letter->setPosition(info.positionX + definition.width / 2 + offsetX,
                        info.positionY - definition.height / 2 + _letterOffsetY);
}

Sprite* Label::getLetter(int letterIndex) {
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE) {
        return nullptr;
    }
    // The letter records must belong to the current text before the index is checked against them.
    if (_contentDirty) {
        updateContent();
    }
    // A negative index is refused before it is used as one.
    if (_textSprite != nullptr || _fontAtlas == nullptr || letterIndex < 0 ||
        letterIndex >= _lengthOfString || static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        return nullptr;
    }
    const LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    if (!info.valid) {
        return nullptr;
    }
    auto found = _letters.find(letterIndex);
    // Asking again for the same index gives the same sprite, so changes the caller made to it are
    // kept.
    if (found != _letters.end()) {
        return found->second;
    }
    FontLetterDefinition definition;
    _fontAtlas->getLetterDefinitionForChar(info.utf16Char, definition);
    Sprite* letter = nullptr;
    const size_t page = static_cast<size_t>(definition.textureID);
    // A letter without an image, such as a space, or without a batch node for its page gets an
    // empty sprite, so the caller still receives a node for it.
    if (definition.width <= 0.0f || definition.height <= 0.0f || page >= _batchNodes.size()) {
        letter = LabelLetter::create();
    } else {
        const Rect rect(definition.U, definition.V, definition.width, definition.height);
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(definition.textureID), rect);
        if (letter == nullptr) {
            return nullptr;
        }
        // Hidden through Sprite's own method, because the quad in the batch node already shows the
        // glyph. The texture atlas and index set next tie the sprite to that quad.
        letter->Sprite::setVisible(false);
        letter->setTextureAtlas(_batchNodes[page]->getTextureAtlas());
        letter->setAtlasIndex(info.atlasIndex);
        placeLetter(letter, letterIndex, definition);
        letter->setOpacity(getOpacity());
    }
    if (letter == nullptr) {
        return nullptr;
    }
    // The child list holds the reference and _letters keeps a plain pointer, so whatever removes
    // the child must also drop its map entry.
    addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

void Label::updateLetters() {
    for (auto it = _letters.begin(); it != _letters.end();) {
        const int index = it->first;
        Sprite* letter = it->second;
        // The text became shorter: going from 5 letters to 3 drops the sprites of letters 3 and 4.
        // The iterator moves on before its entry is erased, and the removal goes to Node directly,
        // since the label's removeChild would erase the entry itself while this loop stands on the
        // map.
        if (index >= _lengthOfString || static_cast<size_t>(index) >= _lettersInfo.size()) {
            ++it;
            Node::removeChild(letter, true);
            _letters.erase(index);
            continue;
        }
        const LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        FontLetterDefinition definition;
        _fontAtlas->getLetterDefinitionForChar(info.utf16Char, definition);
        const size_t page = static_cast<size_t>(definition.textureID);
        if (page < _batchNodes.size()) {
            letter->setTextureAtlas(_batchNodes[page]->getTextureAtlas());
            letter->Sprite::setTexture(_fontAtlas->getTexture(definition.textureID));
        }
        if (definition.width > 0.0f && definition.height > 0.0f && page < _batchNodes.size()) {
            letter->setTextureRect(Rect(definition.U, definition.V, definition.width, definition.height),
                                   false, Size(definition.width, definition.height));
            letter->setAtlasIndex(info.atlasIndex);
        } else {
            // Without an image or a page the letter has no quad of its own, so it is cut off from
            // the atlas and cannot keep pointing at a quad that now belongs to another letter.
            letter->setTextureAtlas(nullptr);
        }
        placeLetter(letter, index, definition);
        updateLetterSpriteScale(letter);
        ++it;
    }
}

void Label::removeChild(Node* child, bool cleanup) {
    // The entry goes before the child does: removal may destroy the sprite, and a later
    // updateLetters would then follow a dead pointer.
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        if (it->second == child) {
            _letters.erase(it);
            break;
        }
    }
    if (child == _underlineNode) {
        _underlineNode = nullptr;
    }
    Node::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    Node::removeAllChildrenWithCleanup(cleanup);
    _letters.clear();
    _underlineNode = nullptr;
}

// --- settings that only mark the content dirty

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (breakWithoutSpace != _lineBreakWithoutSpaces) {
        _lineBreakWithoutSpaces = breakWithoutSpace;
        _contentDirty = true;
    }
}

void Label::setLineHeight(float height) {
    if (_lineHeight != height) {
        _lineHeight = height;
        _contentDirty = true;
    }
}

float Label::getLineHeight() const {
    // System font text, made or still pending, has no atlas line height and gives 0. The bitmap
    // font scale is applied here and not to the stored value: 20 at a scale of 1.5 reads as 30.
    return _textSprite != nullptr || _systemFontSpritesPending ? 0.0f : _lineHeight * _bmfontScale;
}

void Label::setLineSpacing(float height) {
    if (_lineSpacing != height) {
        _lineSpacing = height;
        _contentDirty = true;
    }
}

void Label::setAdditionalKerning(float space) {
    // For system font text the value is dropped, not kept for a later change of font.
    if (_currentLabelType != LabelType::STRING_TEXTURE && _additionalKerning != space) {
        _additionalKerning = space;
        _contentDirty = true;
    }
}

void Label::setMaxLineWidth(float maxLineWidth) {
    // A label with a fixed width ignores this, since that width already bounds its lines.
    if (_labelWidth == 0.0f && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

// --- colour and node overrides

void Label::updateColor() {
    if (_batchNodes.empty()) {
        return;
    }
    Color4B color(_displayedColor, _displayedOpacity);
    // Premultiplied textures need the colour scaled by the opacity: 200 at an opacity of 128
    // becomes 200 * 128 / 255 = 100. The product is computed as an int, so it does not overflow a
    // byte before the division.
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    for (SpriteBatchNode* batchNode : _batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const int64_t count = atlas->getTotalQuads();
        for (int64_t i = 0; i < count; ++i) {
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
        }
    }
}

void Label::setOpacityModifyRGB(bool modify) {
    if (modify != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = modify;
        updateColor();
    }
}

template <typename Value>
void Label::passDisplayedValueOn(void (Node::*update)(Value), Value value) {
    // Either sprite may be absent, depending on the kind of label and on whether the sprites have
    // been made yet.
    for (Sprite* sprite : {_textSprite, _shadowSprite}) {
        if (sprite != nullptr) {
            (sprite->*update)(value);
        }
    }
    for (auto& letter : _letters) {
        (letter.second->*update)(value);
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    // The template argument is spelled out because deduction would find a reference type in the
    // method pointer and a plain Color3B in the value, and fail.
    passDisplayedValueOn<const Color3B&>(&Node::updateDisplayedColor, _displayedColor);
    // The underline is redrawn by updateContent and by nothing in this method, so a new colour
    // reaches it through another layout.
    if (_underlineNode != nullptr) _contentDirty = true;
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    passDisplayedValueOn<uint8_t>(&Node::updateDisplayedOpacity, _displayedOpacity);
}

void Label::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    if (_textSprite != nullptr) _textSprite->setGlobalZOrder(globalZOrder);
    if (_shadowSprite != nullptr) _shadowSprite->setGlobalZOrder(globalZOrder);
}

void Label::setCameraMask(uint16_t mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite != nullptr) _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowSprite != nullptr) _shadowSprite->setCameraMask(mask, applyChildren);
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    if (_textSprite != nullptr) _textSprite->setBlendFunc(blendFunc);
    if (_shadowSprite != nullptr) _shadowSprite->setBlendFunc(blendFunc);
}

const Size& Label::getContentSize() const {
    if (_systemFontDirty || _contentDirty) {
        // Layout is put off until someone asks, so this const getter may have to do it. A size
        // read right after setString therefore already fits the new text.
        const_cast<Label*>(this)->updateContent();
    }
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const {
    // Called for its effect: it brings the stored size up to date before Node builds the box from
    // it.
    getContentSize();
    return Node::getBoundingBox();
}

// --- atlas purges

void Label::onAtlasPurged(void* atlasIdentity) {
    if (_fontAtlas == nullptr || _currentLabelType != LabelType::TTF || atlasIdentity != _fontAtlas) {
        return;
    }
    // The letters stay children of the label, so pointers the caller holds survive the purge. They
    // just lose their texture and atlas until onAtlasReset ties them to the new pages.
    for (auto& letter : _letters) {
        letter.second->Sprite::setTexture(static_cast<Texture2D*>(nullptr));
        letter.second->setTextureAtlas(nullptr);
    }
    // The atlas may die with this reference: from here on it is kept as an
    // identity only, so the reset event can still be matched to it.
    _purgedAtlas = _fontAtlas;
    releaseBatchNodesAndAtlas();
}

void Label::onAtlasReset(void* atlasIdentity) {
    if (_currentLabelType != LabelType::TTF || atlasIdentity == nullptr) {
        return;
    }
    // The event may name the atlas this label let go of on the purge, or the one it still holds if
    // it missed the purge. The addresses are compared and not followed, as the old atlas may be
    // gone.
    if (atlasIdentity != _purgedAtlas && atlasIdentity != _fontAtlas) {
        return;
    }
    if (_fontAtlas != nullptr) {
        releaseBatchNodesAndAtlas();
    }
    _purgedAtlas = nullptr;
    // A copy, because setTTFConfig overwrites _fontConfig, and on failure reset clears it, while
    // still reading its argument.
    const TTFConfig config = _fontConfig;
    setTTFConfig(config);
    // The indices are copied first: getLetter can run updateContent, which removes letters from
    // the map while a loop over it would be under way.
    std::vector<int> indices;
    for (auto& letter : _letters) {
        indices.push_back(letter.first);
    }
    for (int index : indices) {
        getLetter(index);
    }
}

bool Label::atlasPagesAreStale() const {
    if (_fontAtlas == nullptr || _currentLabelType != LabelType::TTF) {
        return false;
    }
    // The pages a label's batch nodes hold stay alive through them; after a
    // purge the atlas holds other pages (or none) in their slots.
    for (size_t page = 0; page < _batchNodes.size(); ++page) {
        // Comparing addresses is enough: the node keeps its old texture alive, so a new page
        // cannot have been given the same address.
        if (_fontAtlas->getTexture(static_cast<int>(page)) != _batchNodes[page]->getTexture()) {
            return true;
        }
    }
    return false;
}

void Label::refreshStaleAtlas() {
    if (_fontAtlas == nullptr && _purgedAtlas != nullptr && _currentLabelType == LabelType::TTF) {
        // Purged, but the reset was not heard.
        onAtlasReset(const_cast<void*>(_purgedAtlas));
        return;
    }
    if (!atlasPagesAreStale()) {
        return;
    }
    log("Label::refreshStaleAtlas: the font atlas was purged without this label hearing it; taking a fresh "
        "one");
    // Saved first, since onAtlasPurged sets _fontAtlas to null. Running both handlers in the order
    // of the events takes the label through the same steps as if it had heard them.
    void* identity = _fontAtlas;
    onAtlasPurged(identity);
    onAtlasReset(identity);
}

}  // namespace lark
