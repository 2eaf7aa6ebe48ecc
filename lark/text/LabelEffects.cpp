// The look of a label: effects, the program chosen per effect, the
// system-font sprites, the underline, and drawing (one quad command for
// plain bitmap-font and character-map labels, one per atlas page for plain
// TrueType labels, otherwise the label's own passes: shadow, outline,
// text).
#include <cfloat>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/math/SaturatingCast.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawCulling.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/Label.h"

namespace lark {

namespace {

constexpr float kItalicsSkew = 12.0f;
// Far above zero, so visit reaches the underline after the text and after children of lower order.
constexpr int kUnderlineZOrder = 100000;

Color4F toColor4F(const Color4B& color) {
    // Maps bytes to the range 0 to 1, so 51 becomes 0.2.
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

}  // namespace

// --- programs

void Label::updateShaderProgram() {
    // Uniform locations belong to one program, so each change of program must look them up again
    // before onDraw uses them.
    switch (_currLabelEffect) {
        case LabelEffect::OUTLINE:
            setGLProgramState(
                GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_OUTLINE));
            _uniformEffectColor = getGLProgram()->getUniformLocation("u_effectColor");
            _uniformEffectType = getGLProgram()->getUniformLocation("u_effectType");
            break;
        case LabelEffect::GLOW:
            // Without a distance field there is no glow program to choose, and the current program
            // stays.
            if (_useDistanceField) {
                setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
                    GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
                _uniformEffectColor = getGLProgram()->getUniformLocation("u_effectColor");
            }
            break;
        case LabelEffect::NORMAL:
            if (_useDistanceField) {
                setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
                    GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));
            } else if (_useA8Shader) {
                setGLProgramState(
                    GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL));
            } else {
                Texture2D* page = _fontAtlas != nullptr ? _fontAtlas->getTexture(0) : nullptr;
                // A plain bitmap-font label goes to the renderer as a quad command and uses the
                // program without a model-view-projection matrix. With a shadow, onDraw draws the
                // label twice under two matrices, so it needs the program that takes one.
                const char* name = _shadowEnabled ? GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR
                                                  : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
                setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(name, page));
            }
            break;
        default:
            return;
    }
    if (getGLProgram() != nullptr) {
        // The location is -1 when the program has no such uniform, and setTextColorUniform then
        // does nothing.
        _uniformTextColor = getGLProgram()->getUniformLocation("u_textColor");
    }
}

// --- effects

void Label::setTextColor(const Color4B& color) {
    // Only system-font text has its colour drawn into the bitmap, so only there does a new colour
    // mean rendering again.
    if (_currentLabelType == LabelType::STRING_TEXTURE && _textColor != color) {
        _contentDirty = true;
    }
    _textColor = color;
    _textColorF = toColor4F(color);
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    _shadowEnabled = true;
    _shadowDirty = true;
    _shadowOffset = offset;
    // Kept for the comparison below, which decides between drawing the shadow again and just
    // moving it.
    const Color3B previous = _shadowColor3B;
    const uint8_t previousOpacity = _shadowOpacity;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;
    _shadowBlurRadius = static_cast<float>(blurRadius);

    // Sprites are touched only while they match the current content; otherwise the coming update
    // makes them anew with the values stored above.
    if (!_systemFontDirty && !_contentDirty && _textSprite != nullptr) {
        if (_shadowSprite != nullptr) {
            // The colour and opacity are part of the shadow's bitmap, so a change of either needs
            // a new sprite. A change of offset alone only moves the existing one.
            if (previous != _shadowColor3B || previousOpacity != _shadowOpacity) {
                _shadowSprite->release();
                _shadowSprite = nullptr;
                createShadowSpriteForSystemFont(systemFontDefinition());
            } else {
                placeShadowSprite();
            }
        } else {
            createShadowSpriteForSystemFont(systemFontDefinition());
        }
    }
    _shadowColor4F = toColor4F(shadowColor);
    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) {
        Texture2D* page = _fontAtlas != nullptr ? _fontAtlas->getTexture(0) : nullptr;
        // A shadow rules out the quad command in draw, so these labels switch to the program that
        // takes a matrix, matching the choice in updateShaderProgram.
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, page));
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    // A size of zero or less is ignored unless an outline is already on. For system-font text it
    // then drops the stroke, because systemFontDefinition asks for one only above zero.
    if (outlineSize <= 0 && _currLabelEffect != LabelEffect::OUTLINE) {
        return;
    }
    if (_currentLabelType == LabelType::TTF) {
        _effectColorF = toColor4F(outlineColor);
        // For TrueType the size is part of the font configuration, so a new size goes through
        // setTTFConfig. A new colour alone needs no reload, since onDraw reads it at each draw.
        if (outlineSize > 0 && _fontConfig.outlineSize != outlineSize) {
            TTFConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
    } else if (_effectColorF != toColor4F(outlineColor) || _outlineSize != static_cast<float>(outlineSize)) {
        _effectColorF = toColor4F(outlineColor);
        _currLabelEffect = LabelEffect::OUTLINE;
        _contentDirty = true;
    }
    _outlineSize = static_cast<float>(outlineSize);
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelType::TTF) {
        return;
    }
    // The glow program works on distance-field glyphs, so the font is switched to them first, with
    // the outline size set to zero.
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    // Set before updateShaderProgram, which chooses the program by this field.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColorF = toColor4F(glowColor);
    updateShaderProgram();
}

void Label::enableItalics() {
    // Slants the whole node instead of choosing another font face; disabling italics sets the skew
    // to zero, whatever it was before.
    setRotationSkewX(kItalicsSkew);
}

void Label::enableBold() {
    // A second call must not widen the kerning again.
    if (_boldEnabled) {
        return;
    }
    // Bold is a second copy of the text 0.9 to the right, made by the shadow pass. When onDraw
    // draws it, the white given here is replaced by the text colour.
    enableShadow(Color4B(255, 255, 255, 255), Size(0.9f, 0.0f), 0);
    if (_currentLabelType != LabelType::STRING_TEXTURE) {
        setAdditionalKerning(_additionalKerning + 1.0f);
    }
    _boldEnabled = true;
}

void Label::enableUnderline() {
    if (_underlineNode != nullptr) {
        return;
    }
    _underlineNode = DrawNode::create();
    addChild(_underlineNode, kUnderlineZOrder);
    // Makes the next visit run updateContent.
    _contentDirty = true;
}

void Label::enableStrikethrough() {
    if (!_strikethroughEnabled) {
        // Strikethrough reuses the underline's node, and updateUnderline raises its line by half a
        // line height, so a label shows one or the other and not both.
        enableUnderline();
        _strikethroughEnabled = true;
    }
}

void Label::disableEffect() {
    disableEffect(LabelEffect::ALL);
}

void Label::disableEffect(LabelEffect effect) {
    switch (effect) {
        case LabelEffect::OUTLINE:
            if (_currLabelEffect == LabelEffect::OUTLINE) {
                if (_currentLabelType == LabelType::TTF) {
                    // A TrueType outline lives in the font configuration, so it has to be taken
                    // out there as well as from the effect field.
                    TTFConfig config = _fontConfig;
                    config.outlineSize = 0;
                    setTTFConfig(config);
                }
                _currLabelEffect = LabelEffect::NORMAL;
                _contentDirty = true;
            }
            break;
        case LabelEffect::SHADOW:
            if (_shadowEnabled) {
                _shadowEnabled = false;
                if (_shadowSprite != nullptr) {
                    // Gives back the reference that createShadowSpriteForSystemFont retained.
                    _shadowSprite->release();
                    _shadowSprite = nullptr;
                }
                // Without a shadow, a plain bitmap-font label returns to the program that its quad
                // command needs.
                updateShaderProgram();
            }
            break;
        case LabelEffect::GLOW:
            if (_currLabelEffect == LabelEffect::GLOW) {
                _currLabelEffect = LabelEffect::NORMAL;
                updateShaderProgram();
            }
            break;
        case LabelEffect::ITALICS:
            setRotationSkewX(0.0f);
            break;
        case LabelEffect::BOLD:
            if (_boldEnabled) {
                _additionalKerning -= 1.0f;
            }
            _boldEnabled = false;
            // Bold is drawn as a shadow, so turning it off also removes a shadow that the caller
            // had enabled separately.
            disableEffect(LabelEffect::SHADOW);
            break;
        case LabelEffect::UNDERLINE:
            if (_underlineNode != nullptr) {
                DrawNode* node = _underlineNode;
                // Cleared before the removal, so nothing that runs during it can reach the node
                // through this field.
                _underlineNode = nullptr;
                Node::removeChild(node, true);
            }
            break;
        case LabelEffect::STRIKETHROUGH:
            _strikethroughEnabled = false;
            disableEffect(LabelEffect::UNDERLINE);
            break;
        case LabelEffect::ALL:
            // Shadow comes before bold and underline before strikethrough, so the nested calls
            // those later two make find nothing left to do. ALL is not in the list, which keeps
            // the recursion finite.
            for (LabelEffect each :
                 {LabelEffect::SHADOW, LabelEffect::GLOW, LabelEffect::OUTLINE, LabelEffect::ITALICS,
                  LabelEffect::BOLD, LabelEffect::UNDERLINE, LabelEffect::STRIKETHROUGH}) {
                disableEffect(each);
            }
            break;
        default:
            break;
    }
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _systemFont = textDefinition._fontName;
    _systemFontSize = static_cast<float>(textDefinition._fontSize);
    _hAlignment = textDefinition._alignment;
    _vAlignment = textDefinition._vertAlignment;
    setDimensions(textDefinition._dimensions.width, textDefinition._dimensions.height);
    setTextColor(Color4B(textDefinition._fontFillColor, textDefinition._fontAlpha));
    // Effects are only added here: one that the definition leaves off stays as it was on the
    // label.
    if (textDefinition._strokeEnabled && textDefinition._strokeSize > 0.0f) {
        enableOutline(Color4B(textDefinition._strokeColor, textDefinition._strokeAlpha),
                      static_cast<int>(textDefinition._strokeSize));
    }
    if (textDefinition._shadowEnabled) {
        // The opacity is a fraction, turned into a byte by truncation: 0.5 gives 127. The shadow
        // is black whatever the definition's other colours.
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(textDefinition._shadowOpacity * 255)),
                     textDefinition._shadowOffset, static_cast<int>(textDefinition._shadowBlur));
    }
}

// --- the system-font path

FontDefinition Label::systemFontDefinition() const {
    FontDefinition definition;
    definition._fontName = _systemFont;
    definition._fontSize = saturatingInt(_systemFontSize);
    definition._alignment = _hAlignment;
    definition._vertAlignment = _vAlignment;
    definition._dimensions = Size(_labelWidth, _labelHeight);
    definition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition._fontAlpha = _textColor.a;
    // The shadow is left out because it is drawn as a sprite of its own, from a recoloured copy of
    // this definition.
    definition._shadowEnabled = false;
    definition._enableWrap = _enableWrap;
    definition._overflow = static_cast<int32_t>(_overflow);
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0.0f) {
        definition._strokeEnabled = true;
        definition._strokeSize = _outlineSize;
        definition._strokeColor =
            Color3B(static_cast<uint8_t>(_effectColorF.r * 255), static_cast<uint8_t>(_effectColorF.g * 255),
                    static_cast<uint8_t>(_effectColorF.b * 255));
        definition._strokeAlpha = static_cast<uint8_t>(_effectColorF.a * 255);
    }
    return definition;
}

namespace {

// The sprite and the texture a system-font text is shown by, with its GL
// texture, besides the pixels (charged where they are made): about 3 KiB,
// and the driver's padding of the pixels some hundreds of bytes more.
constexpr int64_t kTextSpriteBytes = 5 * 1024;

// The allowance of a drawing its label paid for when it was measured.
class PaidDrawing final : public AllocationAllowance {
public:
    bool charge(int64_t, const char*) override { return true; }
    bool refused() const override { return false; }
};

// A sprite of the part of a text's drawing that its letters are drawn in
// (Texture2D::initWithStringDrawnPart), placed where that part lies in the
// text's box; null when the platform cannot render it. box receives the
// box's size.
Sprite* spriteForText(const std::string& text, const FontDefinition& definition, Size& box) {
    // Charged before anything is allocated, so a refusal costs no texture.
    if (!AllocationAllowance::chargeCurrent(kTextSpriteBytes, "a text sprite")) {
        return nullptr;
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) {
        return nullptr;
    }
    Rect part;
    if (!texture->initWithStringDrawnPart(text.c_str(), definition, part, box)) {
        texture->release();
        return nullptr;
    }
    Sprite* sprite = Sprite::createWithTexture(texture);
    // Drops the reference from new. The sprite keeps the texture alive; if no sprite was made,
    // this frees it.
    texture->release();
    if (sprite != nullptr) {
        // With the anchor at zero, the position is the lower left corner of the drawn part within
        // the text's box.
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(part.origin);
    }
    return sprite;
}

}  // namespace

void Label::measureSystemFontText(const FontDefinition& fontDef) {
    _currentLabelType = LabelType::STRING_TEXTURE;
    Size size;
    if (_utf8Text.empty()) {
        setContentSize(Size::ZERO);
        return;
    }
    Texture2D::TextDrawingBytes drawing;
    if (!Texture2D::getStringContentSize(_utf8Text.c_str(), fontDef, size, &drawing)) {
        log("Label::measureSystemFontText: the text cannot be rendered with '%s'",
            printableName(fontDef._fontName).c_str());
        setContentSize(Size::ZERO);
        return;
    }
    // The sprites are drawn later, at a visit, where no reader's allowance
    // is installed any more: what drawing them keeps, sized by the text
    // area or font size a file gave, is paid for here, where the file is
    // read (AllocationAllowance.h). The bitmap and the converted copy made
    // on the way must fit in what is left, but they are freed once the
    // texture is uploaded, so they are given back at once. A label
    // measured again before it draws pays the difference: its first text (a
    // field's default placeholder) is never drawn.
    const int64_t pending = (kTextSpriteBytes + drawing.kept) * (_shadowEnabled ? 2 : 1);
    // A smaller drawing than the one already paid for gives the difference back: from 30240 down
    // to 15120, 15120 bytes are refunded. The charge below then covers only the transient part.
    if (pending < _systemFontChargedBytes) {
        AllocationAllowance::refundCurrent(_systemFontChargedBytes - pending);
        _systemFontChargedBytes = pending;
    }
    // The lasting and passing bytes are asked for together, so both must fit at once. With nothing
    // paid yet, 15120 pending and 4000 transient, 19120 are charged and 4000 returned, leaving
    // 15120.
    if (!AllocationAllowance::chargeCurrent(pending - _systemFontChargedBytes + drawing.transient,
                                            "a text bitmap")) {
        setContentSize(Size::ZERO);
        return;
    }
    AllocationAllowance::refundCurrent(drawing.transient);
    _systemFontChargedBytes = pending;
    setContentSize(size);
    // Set only once the measurement has been paid for; createPendingSystemFontSprites does no work
    // without it.
    _systemFontSpritesPending = true;
}

void Label::createPendingSystemFontSprites() {
    if (!_systemFontSpritesPending) {
        return;
    }
    // Cleared before the drawing, so a text that fails to render is not tried again at each visit,
    // only after it is next measured.
    _systemFontSpritesPending = false;
    // Paid for where it was measured: an allowance installed now (a read
    // that shows what it built) is not charged for it again.
    PaidDrawing paid;
    // Takes the charges made by spriteForText until this method returns. It is declared after the
    // allowance it refers to, so it is destroyed first.
    const AllocationAllowance::Scope scope(paid);
    // The payment is used up by this drawing, so a later measurement pays in full again.
    _systemFontChargedBytes = 0;
    const FontDefinition fontDef = systemFontDefinition();
    createSpriteForSystemFont(fontDef);
    if (_shadowEnabled) {
        createShadowSpriteForSystemFont(fontDef);
    }
}

Sprite* Label::getTextSprite() const {
    // Sprites measured for the current content only: a label changed since
    // shows its old sprites, if any, until it updates.
    if (!_contentDirty && !_systemFontDirty) {
        const_cast<Label*>(this)->createPendingSystemFontSprites();
    }
    return _textSprite;
}

Sprite* Label::getShadowSprite() const {
    // Called for its side effect: it makes pending sprites, including the shadow.
    getTextSprite();
    return _shadowSprite;
}

void Label::createSpriteForSystemFont(const FontDefinition& fontDef) {
    _currentLabelType = LabelType::STRING_TEXTURE;
    if (_utf8Text.empty()) {
        setContentSize(Size::ZERO);
        return;
    }
    Size box;
    Sprite* sprite = spriteForText(_utf8Text, fontDef, box);
    if (sprite == nullptr) {
        AllocationAllowance::logFailure(
            "Label::createSpriteForSystemFont: the text cannot be rendered with '%s'",
            printableName(fontDef._fontName).c_str());
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = sprite;
    // The sprite is not among the children but is visited directly, so camera mask, global order,
    // blending and displayed colour must be copied to it by hand.
    _textSprite->setCameraMask(getCameraMask());
    _textSprite->setGlobalZOrder(getGlobalZOrder());
    // The label is the text's box; the sprite shows the part of it the
    // letters are drawn in.
    setContentSize(box);
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(_blendFunc);
    }
    // The factory returns an autoreleased sprite, so the label takes a reference of its own to
    // keep it past this frame.
    _textSprite->retain();
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::createShadowSpriteForSystemFont(const FontDefinition& fontDef) {
    if (_textSprite == nullptr) {
        return;
    }
    // With no stroke and the same colour and opacity, the shadow's bitmap would equal the text's,
    // so the texture is shared and the text is not rendered a second time.
    if (!fontDef._strokeEnabled && fontDef._fontFillColor == _shadowColor3B &&
        fontDef._fontAlpha == _shadowOpacity) {
        _shadowSprite = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        FontDefinition shadowDef = fontDef;
        // Fill and stroke both take the shadow's colour, so an outlined text casts a shadow of one
        // colour that includes its outline.
        shadowDef._fontFillColor = _shadowColor3B;
        shadowDef._fontAlpha = _shadowOpacity;
        shadowDef._strokeColor = _shadowColor3B;
        shadowDef._strokeAlpha = _shadowOpacity;
        Size box;
        _shadowSprite = spriteForText(_utf8Text, shadowDef, box);
    }
    if (_shadowSprite == nullptr) {
        return;
    }
    if (_blendFuncDirty) {
        _shadowSprite->setBlendFunc(_blendFunc);
    }
    _shadowSprite->setCameraMask(getCameraMask());
    _shadowSprite->setGlobalZOrder(getGlobalZOrder());
    _shadowSprite->setAnchorPoint(Vec2::ZERO);
    placeShadowSprite();
    _shadowSprite->retain();
    _shadowSprite->updateDisplayedColor(_displayedColor);
    _shadowSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::placeShadowSprite() {
    // The shadow shows the same part of the text's box as the text sprite,
    // moved by the shadow's offset.
    const Vec2 part = _textSprite != nullptr ? _textSprite->getPosition() : Vec2::ZERO;
    // With the part at (3, 2) and an offset of (2, -2), the shadow goes to (5, 0).
    _shadowSprite->setPosition(part.x + _shadowOffset.width, part.y + _shadowOffset.height);
}

void Label::updateUnderline() {
    _underlineNode->clear();
    if (_numberOfLines > 0 && _fontAtlas != nullptr) {
        // All lines share the height equally: 60 over 3 lines gives 20 each and a line about 3.3
        // thick.
        const float lineHeight = _textDesiredHeight / static_cast<float>(_numberOfLines);
        _underlineNode->setLineWidth(lineHeight / 6.0f);
        const Color4F color(_displayedColor, 1.0f);
        // Also bounded by the recorded widths, in case fewer of them exist than lines.
        for (int line = 0; line < _numberOfLines && static_cast<size_t>(line) < _linesWidth.size(); ++line) {
            const float offsetX = static_cast<size_t>(line) < _linesOffsetX.size()
                                      ? _linesOffsetX[static_cast<size_t>(line)]
                                      : 0.0f;
            float y = lineHeight * static_cast<float>(_numberOfLines - 1 - line);
            if (_strikethroughEnabled) {
                y += lineHeight / 2.0f;
            }
            _underlineNode->drawLine(Vec2(offsetX, y),
                                     Vec2(_linesWidth[static_cast<size_t>(line)] + offsetX, y), color);
        }
    } else if (_textSprite != nullptr) {
        // Along the text's box, which the sprite shows part of.
        const Size& size = Node::getContentSize();
        _underlineNode->setLineWidth(size.height / 6.0f);
        const float y = _strikethroughEnabled ? size.height / 2.0f : 0.0f;
        _underlineNode->drawLine(Vec2(0.0f, y), Vec2(size.width, y),
                                 Color4F(_textSprite->getDisplayedColor(), 1.0f));
    }
}

// --- visiting and drawing

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A label without text is still visited when it has children.
    if (!_visible || (_utf8Text.empty() && _children.empty())) {
        return;
    }
    // The update comes before the pending sprites are made, so that they show the current text,
    // and before the flags and transforms are worked out from the resulting size.
    if (_systemFontDirty || _contentDirty || atlasPagesAreStale() ||
        (_fontAtlas == nullptr && _purgedAtlas != nullptr)) {
        updateContent();
    }
    createPendingSystemFontSprites();
    _firstDrawAllowance.letGo();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!_utf8Text.empty() && _shadowEnabled &&
        (_shadowDirty || (flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) != 0)) {
        // The shadow's matrix is found by moving the label for a moment, computing the transform
        // and moving it back. The offset is added to the position, so it runs along the parent's
        // axes and does not turn with the label.
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        // Needed after each direct write to _position, as otherwise the transform could come from
        // the cached matrix of the old place.
        markTransformDirty();
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        markTransformDirty();
        // The label's own matrix again, for the text pass and the children.
        _modelViewTransform = transform(parentTransform);
        _shadowDirty = false;
    }
    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Stops only when the label would have drawn just itself; children and the text sprite are
    // still visited when the label is outside the camera's view.
    if (_children.empty() && _textSprite == nullptr && !visibleByCamera) {
        return;
    }
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (!_children.empty()) {
        sortAllChildren();
    }
    size_t i = 0;
    // Sorted children with a negative order are visited first and so lie behind the text; the loop
    // after the text goes on from the same index.
    for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    if (_textSprite != nullptr) {
        // Visited before the text sprite, so that the text covers its shadow.
        if (_shadowSprite != nullptr) {
            _shadowSprite->visit(renderer, _modelViewTransform, flags);
        }
        _textSprite->visit(renderer, _modelViewTransform, flags);
    } else if (visibleByCamera && !_utf8Text.empty()) {
        draw(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_batchNodes.empty() || _lengthOfString <= 0) {
        return;
    }
    if (!draw_culling::updateInsideBounds(renderer, transform, _contentSize, flags, &_insideBounds)) {
        return;
    }
    // One command is enough here, because these labels are drawn from the first batch node's atlas
    // under a single matrix.
    if (!_shadowEnabled &&
        (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP)) {
        // Letter sprites pass on their changes before the atlas quads are handed to the command.
        updateLetterTransforms();
        TextureAtlas* atlas = _batchNodes[0]->getTextureAtlas();
        _quadCommand.init(_globalZOrder, atlas->getTexture(), getGLProgramState(), _blendFunc,
                          atlas->getQuads(), atlas->getTotalQuads(), transform, flags);
        renderer->addCommand(&_quadCommand);
        return;
    }
    if (drawPagesThroughRenderer(renderer, transform, flags)) {
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    const bool transformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
    // Runs later, when the renderer executes its commands, so the matrix is captured by value. The
    // label is captured as a plain pointer and must still exist then.
    _customCommand.func = [this, transform, transformUpdated]() { onDraw(transform, transformUpdated); };
    renderer->addCommand(&_customCommand);
}

void Label::updateLetterTransforms() {
    for (auto& letter : _letters) {
        letter.second->updateTransform();
    }
}

void Label::drawAllBatchQuads() {
    // The atlas counts its draw calls with the installed renderer.
    for (SpriteBatchNode* batchNode : _batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas->getTotalQuads() > 0) {
            atlas->drawQuads();
        }
    }
}

void Label::setTextColorUniform(GLProgram* program, const Color4F& color) {
    // A negative location means that the program has no text colour uniform.
    if (_uniformTextColor >= 0) {
        program->setUniformLocationWith4f(_uniformTextColor, color.r, color.g, color.b, color.a);
    }
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/) {
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    // Records the effect type of each pass in drawing order: an outlined TrueType label with a
    // shadow leaves 2, 1, 0, and passes without an effect type leave -1.
    _lastDrawPasses.clear();
    // The program must be current before the uniforms below are set.
    program->use();
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_shadowEnabled) {
        // Drawn first so that the text lies over it. Bold takes the text colour, which makes the
        // shifted copy look like thicker strokes.
        onDrawShadow(program, _boldEnabled ? _textColorF : _shadowColor4F);
    }
    // Set after the shadow pass, which loaded the shadow's matrix into the same uniforms.
    program->setUniformsForBuiltins(transform);
    updateLetterTransforms();
    int pass = -1;
    if (_currentLabelType == LabelType::TTF) {
        switch (_currLabelEffect) {
            case LabelEffect::OUTLINE:
                // An outline draws the same quads twice: type 1 in the effect colour, then type 0
                // in the text colour on top. The second draw is the common one at the end of the
                // method.
                program->setUniformLocationWith1i(_uniformEffectType, 1);
                program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g,
                                                  _effectColorF.b, _effectColorF.a);
                _lastDrawPasses.push_back(1);
                drawAllBatchQuads();
                program->setUniformLocationWith1i(_uniformEffectType, 0);
                setTextColorUniform(program, _textColorF);
                pass = 0;
                break;
            case LabelEffect::GLOW:
                program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g,
                                                  _effectColorF.b, _effectColorF.a);
                setTextColorUniform(program, _textColorF);
                break;
            case LabelEffect::NORMAL:
                setTextColorUniform(program, _textColorF);
                break;
            default:
                break;
        }
    }
    _lastDrawPasses.push_back(pass);
    drawAllBatchQuads();
}

void Label::onDrawShadow(GLProgram* program, const Color4F& shadowColor) {
    const bool ttf = _currentLabelType == LabelType::TTF;
    Color3B realColor;
    uint8_t displayedOpacity = 0;
    int pass = -1;
    if (ttf) {
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            // Type 2 draws the outlined shape as shadow, taking its colour from the effect
            // uniform.
            program->setUniformLocationWith1i(_uniformEffectType, 2);
            program->setUniformLocationWith4f(_uniformEffectColor, shadowColor.r, shadowColor.g,
                                              shadowColor.b, shadowColor.a);
            pass = 2;
        } else {
            setTextColorUniform(program, shadowColor);
            if (_currLabelEffect == LabelEffect::GLOW) {
                // Text and glow both take the shadow's colour here; onDraw sets both uniforms back
                // to their own colours for the text pass.
                program->setUniformLocationWith4f(_uniformEffectColor, shadowColor.r, shadowColor.g,
                                                  shadowColor.b, shadowColor.a);
            }
        }
    } else {
        // Other label types are tinted through the node's colour, so it is changed for this pass
        // and the old values are kept to restore afterwards.
        realColor = _realColor;
        displayedOpacity = _displayedOpacity;
        // Written before setColor, so the shadow's opacity is already in place when the colour is
        // applied.
        _displayedOpacity = static_cast<uint8_t>(shadowColor.a * 255);
        setColor(Color3B(static_cast<uint8_t>(shadowColor.r * 255), static_cast<uint8_t>(shadowColor.g * 255),
                         static_cast<uint8_t>(shadowColor.b * 255)));
    }
    _lastDrawPasses.push_back(pass);
    program->setUniformsForBuiltins(_shadowTransform);
    updateLetterTransforms();
    drawAllBatchQuads();
    if (!ttf) {
        // Restored in the same order, opacity before colour; without this the text pass that
        // follows would be drawn in the shadow's colour.
        _displayedOpacity = displayedOpacity;
        setColor(realColor);
    }
}

}  // namespace lark
