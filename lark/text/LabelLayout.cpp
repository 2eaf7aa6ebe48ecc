// The layout of atlas labels: letter records, line widths and offsets,
// content size, the quads of the visible letters and the shrink search.
// Positions are in the label's space, origin at the top-left of the text
// block, Y upwards; pen advances accumulate in font units and are divided
// by the content scale factor when they become positions.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include "lark/base/StringUtils.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontFNT.h"
#include "lark/text/Label.h"

namespace lark {

namespace {

// A unit accepted here stands as a token of its own in getFirstWordLen. CJK characters count, so
// text without spaces can still wrap between any two of them.
bool breaksWord(char16_t unit) {
    return unit == u'\n' || StringUtils::isUnicodeSpace(unit) || StringUtils::isCJKUnicode(unit);
}

}  // namespace

// --- settings

void Label::setDimensions(float width, float height) {
    // In this mode the height follows the text: a stored height of 0 makes multilineTextWrap use
    // _textDesiredHeight as the content height, so a height passed by the caller is dropped.
    if (_overflow == Overflow::RESIZE_HEIGHT) {
        height = 0.0f;
    }
    if (height != _labelHeight || width != _labelWidth) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(width, height);
        _maxLineWidth = width;
        _contentDirty = true;
        // A shrunk label goes back to the requested size first, so the next shrink search starts
        // from there; otherwise a box that grew would keep the smaller letters.
        if (_overflow == Overflow::SHRINK && _originalFontSize > 0.0f) {
            restoreFontSize();
        }
    }
}

void Label::enableWrap(bool enable) {
    // RESIZE_HEIGHT depends on wrapping, so the setting can't be changed while that mode is on.
    if (enable == _enableWrap || _overflow == Overflow::RESIZE_HEIGHT) {
        return;
    }
    _enableWrap = enable;
    rescaleWithOriginalFontSize();
    _contentDirty = true;
}

void Label::setOverflow(Overflow overflow) {
    if (_overflow == overflow) {
        return;
    }
    // A CHARMAP label has no font size to set, as the empty cases in scaleFontSizeDown and
    // restoreFontSize show, so the mode is left as it was.
    if (_currentLabelType == LabelType::CHARMAP && overflow == Overflow::SHRINK) {
        return;
    }
    // This has to run before _overflow is assigned: once the mode is RESIZE_HEIGHT, enableWrap
    // returns at once and wrapping could stay off.
    if (overflow == Overflow::RESIZE_HEIGHT) {
        setDimensions(_labelWidth, 0.0f);
        enableWrap(true);
    }
    _overflow = overflow;
    // Leaving SHRINK must undo a reduced size, and entering it must begin at the full one.
    rescaleWithOriginalFontSize();
    _contentDirty = true;
}

void Label::setBMFontSize(float fontSize) {
    if (_currentLabelType == LabelType::BMFONT) {
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, fontSize);
        _contentDirty = true;
    }
    // Stored after the reload, this is the size that restoreFontSize and
    // rescaleWithOriginalFontSize return to.
    _originalFontSize = fontSize;
}

// --- tokens

int Label::getFirstCharLen(const std::u16string& /*utf16Text*/, int /*startIndex*/, int /*textLen*/) const {
    // Wrapping by character treats one UTF-16 unit as a token, so a line may break between any two
    // units.
    return 1;
}

// Returns the length of the token at startIndex, which is at least 1; multilineTextWrap adds it to
// its index and relies on that to move forward. The caller must pass a startIndex below textLen.
int Label::getFirstWordLen(const std::u16string& utf16Text, int startIndex, int textLen) const {
    const char16_t first = utf16Text[static_cast<size_t>(startIndex)];
    if (breaksWord(first)) {
        return 1;
    }
    if (startIndex + 1 >= textLen) {
        return 1;
    }
    const float scale = _director->getContentScaleFactor();
    int len = 1;
    int nextLetterX = 0;
    FontLetterDefinition definition;
    for (int index = startIndex + 1; index < textLen; ++index) {
        const char16_t unit = utf16Text[static_cast<size_t>(index)];
        // A unit with no definition ends the word and becomes the start of the next token.
        if (!_fontAtlas->getLetterDefinitionForChar(unit, definition)) {
            break;
        }
        // A word too long for a line is cut here so its pieces can wrap separately. With both
        // scales 1, no kerning, letters 10 wide with advance 10 and a limit of 35, the check first
        // fails at index 4 of the word, where 30 + 10 > 35; len is 4, so 3 letters are returned,
        // 30 wide. Requiring len >= 2 keeps the result from reaching 0.
        if (_maxLineWidth > 0.0f &&
            (definition.offsetX * _bmfontScale + static_cast<float>(nextLetterX)) / scale +
                    definition.width * _bmfontScale >
                _maxLineWidth &&
            !StringUtils::isUnicodeSpace(unit) && len >= 2) {
            return len - 1;
        }
        if (breaksWord(unit)) {
            break;
        }
        nextLetterX = static_cast<int>(static_cast<float>(definition.xAdvance) * _bmfontScale +
                                       _additionalKerning + static_cast<float>(nextLetterX));
        len += 1;
    }
    return len;
}

// --- records

void Label::recordLetterInfo(const Vec2& point, char16_t utf16Char, int letterIndex, int lineIndex) {
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    }
    LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    info.lineIndex = lineIndex;
    info.utf16Char = utf16Char;
    FontLetterDefinition definition;
    // A character can be found in the atlas and still have no drawable glyph; it then advances the
    // pen but gets no quad.
    info.valid = _fontAtlas->getLetterDefinitionForChar(utf16Char, definition) && definition.validDefinition;
    info.positionX = point.x;
    info.positionY = point.y;
    info.atlasIndex = -1;
}

// Keeps the list in step with the string for units that draw nothing. Line, position and atlas
// index are not written here, so they mean nothing while valid is false; the loops over letters
// check that flag first.
void Label::recordPlaceholderInfo(int letterIndex, char16_t utf16Char) {
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    }
    LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    info.utf16Char = utf16Char;
    info.valid = false;
}

void Label::updateBMFontScale() {
    _bmfontScale = 1.0f;
    if (_currentLabelType != LabelType::BMFONT || _fontAtlas == nullptr) {
        return;
    }
    auto* fnt = dynamic_cast<FontFNT*>(_fontAtlas->getFont());
    // A font that reports size 0 keeps the scale at 1, which avoids a division by zero. Otherwise
    // a requested size of 16 with a content scale factor of 2 and an original size of 32 gives 16
    // * 2 / 32 = 1.
    if (fnt != nullptr && fnt->getOriginalFontSize() != 0) {
        _bmfontScale =
            _bmFontSize * _director->getContentScaleFactor() / static_cast<float>(fnt->getOriginalFontSize());
    }
}

// --- wrapping

bool Label::multilineTextWrapByWord() {
    return multilineTextWrap(true);
}

bool Label::multilineTextWrapByChar() {
    return multilineTextWrap(false);
}

// Lays out the text token by token. A token's pen position and extents are held in locals and
// committed only when the whole token fits; if it doesn't, the line is closed and the same token
// is tried again at the start of the next. The caller must clear _linesWidth first, because this
// only appends, one width per line. Empty text still yields one line of width 0.
bool Label::multilineTextWrap(bool byWord) {
    const int textLen = getStringLength();
    int lineIndex = 0;
    float nextTokenX = 0.0f;
    float nextTokenY = 0.0f;
    float longestLine = 0.0f;
    float letterRight = 0.0f;
    const float scale = _director->getContentScaleFactor();
    // Line spacing is given in label units, so it is converted to font units to be added to the
    // line height.
    const float lineSpacing = _lineSpacing * scale;
    float highestY = 0.0f;
    float lowestY = 0.0f;
    bool nextChangeSize = true;
    updateBMFontScale();
    const float lineAdvance = _lineHeight * _bmfontScale + lineSpacing;

    FontLetterDefinition definition;
    for (int index = 0; index < textLen;) {
        const char16_t character = _utf16Text[static_cast<size_t>(index)];
        if (character == u'\n') {
            // Two newlines in a row push a width of 0, so _linesWidth keeps one entry per line,
            // which the line indexes of the letters depend on.
            _linesWidth.push_back(letterRight);
            letterRight = 0.0f;
            lineIndex++;
            nextTokenX = 0.0f;
            nextTokenY -= lineAdvance;
            recordPlaceholderInfo(index, character);
            index++;
            continue;
        }

        const int tokenLen = byWord ? getFirstWordLen(_utf16Text, index, textLen)
                                    : getFirstCharLen(_utf16Text, index, textLen);
        float tokenHighestY = highestY;
        float tokenLowestY = lowestY;
        float tokenRight = letterRight;
        float nextLetterX = nextTokenX;
        bool newLine = false;
        for (int tmp = 0; tmp < tokenLen; ++tmp) {
            const int letterIndex = index + tmp;
            const char16_t unit = _utf16Text[static_cast<size_t>(letterIndex)];
            if (unit == u'\r') {
                recordPlaceholderInfo(letterIndex, unit);
                continue;
            }
            // The unit after a backspace is placed at the current pen position, but it neither
            // advances the pen nor triggers a wrap, so the following letter lands on the same
            // spot. The flag is set back once that unit is recorded.
            if (unit == u'\b') {
                nextChangeSize = false;
                recordPlaceholderInfo(letterIndex, unit);
                continue;
            }
            if (!_fontAtlas->getLetterDefinitionForChar(unit, definition)) {
                recordPlaceholderInfo(letterIndex, unit);
                continue;
            }
            // Offsets and advances are in font units and are divided by the scale factor; the
            // glyph's width and height are added undivided, as sizes already in label units.
            const float letterX = (nextLetterX + definition.offsetX * _bmfontScale) / scale;
            // The nextTokenX > 0 condition stops endless retries: a token at the start of a line
            // is placed even if it is too wide. Spaces never cause a wrap, so trailing ones may
            // run past the edge, though they still count in the line's width.
            if (_enableWrap && _maxLineWidth > 0.0f && nextTokenX > 0.0f &&
                letterX + definition.width * _bmfontScale > _maxLineWidth &&
                !StringUtils::isUnicodeSpace(unit) && nextChangeSize) {
                _linesWidth.push_back(letterRight);
                letterRight = 0.0f;
                lineIndex++;
                nextTokenX = 0.0f;
                nextTokenY -= lineAdvance;
                newLine = true;
                // index is not advanced, so the outer loop takes this token again on the new line,
                // and the records already written for its first letters are overwritten.
                break;
            }
            const Vec2 position(letterX, (nextTokenY - definition.offsetY * _bmfontScale) / scale);
            recordLetterInfo(position, unit, letterIndex, lineIndex);
            if (nextChangeSize) {
                // The kerning entry at letterIndex + 1 belongs to the gap before the next letter,
                // hence the checks against both the text's end and the table's length.
                if (_horizontalKernings && letterIndex < textLen - 1 && letterIndex + 1 < _kerningCount) {
                    nextLetterX +=
                        static_cast<float>(_horizontalKernings[static_cast<size_t>(letterIndex) + 1]);
                }
                nextLetterX += static_cast<float>(definition.xAdvance) * _bmfontScale + _additionalKerning;
                tokenRight = nextLetterX / scale;
            }
            nextChangeSize = true;
            tokenHighestY = std::max(tokenHighestY, position.y);
            tokenLowestY = std::min(tokenLowestY, position.y - definition.height * _bmfontScale);
        }
        if (newLine) {
            continue;
        }
        nextTokenX = nextLetterX;
        letterRight = tokenRight;
        highestY = std::max(highestY, tokenHighestY);
        lowestY = std::min(lowestY, tokenLowestY);
        longestLine = std::max(longestLine, letterRight);
        index += tokenLen;
    }

    // The last line has no newline or wrap to close it, so its width is added here.
    _linesWidth.push_back(letterRight);
    _numberOfLines = lineIndex + 1;
    // Spacing lies only between lines: 3 lines of height 20 with spacing 4, at scale 1, need 60 +
    // 8 = 68.
    _textDesiredHeight = static_cast<float>(_numberOfLines) * _lineHeight * _bmfontScale / scale;
    if (_numberOfLines > 1) {
        _textDesiredHeight += static_cast<float>(_numberOfLines - 1) * _lineSpacing;
    }
    // A dimension of 0 or less means the label is as large as its text on that axis.
    Size contentSize(_labelWidth, _labelHeight);
    if (_labelWidth <= 0.0f) {
        contentSize.width = longestLine;
    }
    if (_labelHeight <= 0.0f) {
        contentSize.height = _textDesiredHeight;
    }
    setContentSize(contentSize);

    // The vertical clip range used by updateQuads. It is widened where glyphs reach beyond their
    // lines, so accents or descenders aren't cut: with a desired height of 68 and a lowest point
    // of -70, the bottom becomes -2.
    _tailoredTopY = contentSize.height;
    _tailoredBottomY = 0.0f;
    if (highestY > 0.0f) {
        _tailoredTopY = contentSize.height + highestY;
    }
    if (lowestY < -_textDesiredHeight) {
        _tailoredBottomY = _textDesiredHeight + lowestY;
    }
    return true;
}

// Runs one full layout pass. Alignment has to come second, since it uses the line widths, line
// count, desired height and content size that wrapping has just set.
void Label::wrapAndAlign() {
    _linesWidth.clear();
    // Without a width limit there is nothing to wrap at, so the simpler per-character pass is
    // enough and only newlines break lines.
    if (_maxLineWidth > 0.0f && !_lineBreakWithoutSpaces) {
        multilineTextWrapByWord();
    } else {
        multilineTextWrapByChar();
    }
    computeAlignmentOffset();
}

// --- alignment

void Label::computeAlignmentOffset() {
    _linesOffsetX.clear();
    switch (_hAlignment) {
        case TextHAlignment::LEFT:
            _linesOffsetX.assign(static_cast<size_t>(_numberOfLines), 0.0f);
            break;
        case TextHAlignment::CENTER:
            for (float lineWidth : _linesWidth) {
                // A line of 60 in a width of 100 starts at 20. A line wider than the content gets
                // a negative offset and sticks out on both sides.
                _linesOffsetX.push_back((_contentSize.width - lineWidth) / 2.0f);
            }
            break;
        case TextHAlignment::RIGHT:
            for (float lineWidth : _linesWidth) {
                _linesOffsetX.push_back(_contentSize.width - lineWidth);
            }
            break;
    }
    // Letter positions run down from 0, and this offset lifts them into the content box. For a box
    // 100 high and text 40 high, the text's top is at 100, 70 or 40 for top, center and bottom.
    switch (_vAlignment) {
        case TextVAlignment::TOP:
            _letterOffsetY = _contentSize.height;
            break;
        case TextVAlignment::CENTER:
            _letterOffsetY = (_contentSize.height + _textDesiredHeight) / 2.0f;
            break;
        case TextVAlignment::BOTTOM:
            _letterOffsetY = _textDesiredHeight;
            break;
    }
}

// --- quads

bool Label::isVerticalClamp() const {
    return _textDesiredHeight > _contentSize.height;
}

// Tests whether a letter's centre, before the alignment offset, lies past the right edge. With
// wrapping on, it counts only if its line is wider than the content, which happens when a token
// couldn't be broken further.
bool Label::isHorizontalClamp() {
    if (_labelWidth <= 0.0f) {
        return false;
    }
    FontLetterDefinition definition;
    for (int index = 0; index < _lengthOfString && static_cast<size_t>(index) < _lettersInfo.size();
         ++index) {
        const LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        if (!info.valid) {
            continue;
        }
        _fontAtlas->getLetterDefinitionForChar(info.utf16Char, definition);
        const float px = info.positionX + definition.width / 2.0f * _bmfontScale;
        const float lineWidth = static_cast<size_t>(info.lineIndex) < _linesWidth.size()
                                    ? _linesWidth[static_cast<size_t>(info.lineIndex)]
                                    : 0.0f;
        if (px > _contentSize.width && (!_enableWrap || lineWidth > _contentSize.width)) {
            return true;
        }
    }
    return false;
}

void Label::updateLetterSpriteScale(Sprite* sprite) {
    if (_currentLabelType == LabelType::BMFONT && _bmFontSize > 0.0f) {
        sprite->setScale(_bmfontScale);
    } else if (std::fabs(_bmFontSize) < FLT_EPSILON) {
        sprite->setScale(0.0f);
    } else {
        sprite->setScale(1.0f);
    }
}

// Rebuilds the quads from the letter records, so wrapAndAlign must have run for the current text.
// A false result means that, under SHRINK, a letter fell outside the width and the font must get
// smaller; the quads are then only partly filled.
bool Label::updateQuads() {
    for (SpriteBatchNode* batchNode : _batchNodes) {
        batchNode->getTextureAtlas()->removeAllQuads();
    }
    FontLetterDefinition definition;
    for (int index = 0; index < _lengthOfString && static_cast<size_t>(index) < _lettersInfo.size();
         ++index) {
        LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        if (!info.valid) {
            continue;
        }
        _fontAtlas->getLetterDefinitionForChar(info.utf16Char, definition);
        _reusedRect = Rect(definition.U, definition.V, definition.width, definition.height);
        float py = info.positionY + _letterOffsetY;
        if (_labelHeight > 0.0f) {
            // Cuts the part above the box from the top of the texture rectangle. At scale 1, a
            // letter of height 20 with its top at 105 and a limit of 100 loses 5: the rectangle
            // starts 5 lower, is 15 high and is drawn at 100.
            if (py > _tailoredTopY) {
                const float clipTop = py - _tailoredTopY;
                _reusedRect.origin.y += clipTop;
                _reusedRect.size.height -= clipTop;
                py -= clipTop;
            }
            if (py - definition.height * _bmfontScale < _tailoredBottomY) {
                // Only the part above the bottom limit is kept: a top at 12 with the limit at 0
                // leaves 12. A letter wholly below gets height 0 and so no quad.
                _reusedRect.size.height = py < _tailoredBottomY ? 0.0f : py - _tailoredBottomY;
            }
        }
        const size_t line = static_cast<size_t>(info.lineIndex);
        const float lineOffsetX = line < _linesOffsetX.size() ? _linesOffsetX[line] : 0.0f;
        const float lineWidth = line < _linesWidth.size() ? _linesWidth[line] : 0.0f;
        const float px = info.positionX + definition.width / 2.0f * _bmfontScale + lineOffsetX;
        if (_labelWidth > 0.0f) {
            const bool clamped =
                (px > _contentSize.width || px < 0.0f) && (!_enableWrap || lineWidth > _contentSize.width);
            if (clamped) {
                if (_overflow == Overflow::CLAMP) {
                    _reusedRect.size.width = 0.0f;
                } else if (_overflow == Overflow::SHRINK) {
                    // Shrinking can only help if the box is wider than the glyph; otherwise the
                    // letter is dropped, as under CLAMP.
                    if (_contentSize.width > definition.width) {
                        return false;
                    }
                    _reusedRect.size.width = 0.0f;
                }
            }
        }
        // Each atlas page has its own batch node, so the definition's texture number picks the
        // node that receives the quad.
        const size_t page = static_cast<size_t>(definition.textureID);
        if (_reusedRect.size.height > 0.0f && _reusedRect.size.width > 0.0f && page < _batchNodes.size()) {
            _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
            _reusedLetter->setPosition(info.positionX + lineOffsetX, py);
            SpriteBatchNode* batchNode = _batchNodes[page];
            // The current quad count is the index of the next free slot, so letters are appended
            // in text order within their page.
            const int64_t atlasIndex = batchNode->getTextureAtlas()->getTotalQuads();
            info.atlasIndex = static_cast<int>(atlasIndex);
            updateLetterSpriteScale(_reusedLetter);
            batchNode->insertQuadFromSprite(_reusedLetter, atlasIndex);
        }
    }
    return true;
}

// --- shrinking

float Label::getRenderingFontSize() const {
    switch (_currentLabelType) {
        case LabelType::TTF:
            return _fontConfig.fontSize;
        case LabelType::STRING_TEXTURE:
            return _systemFontSize;
        case LabelType::BMFONT:
            return _bmFontSize;
        case LabelType::CHARMAP:
            // A CHARMAP label has no font size of its own, so its scaled line height stands in for
            // one.
            return _textSprite != nullptr ? 0.0f : _lineHeight * _bmfontScale;
    }
    return 0.0f;
}

// Looks for the largest size, in steps of 1 below the current one, at which test no longer reports
// an overflow. Each trial scales the metrics in the atlas and lays the text out again without
// loading a font; only the size found is applied for real. If the first test already passes, the
// font isn't touched.
void Label::shrinkLabelToContentSize(bool (Label::*test)()) {
    const float fontSize = getRenderingFontSize();
    // The atlas's definitions are scaled for each trial and put back after.
    std::map<char16_t, FontLetterDefinition> keep;
    for (const char16_t unit : _utf16Text) {
        FontLetterDefinition definition;
        if (keep.count(unit) == 0 && _fontAtlas->getLetterDefinitionForChar(unit, definition)) {
            keep.emplace(unit, definition);
        }
    }
    auto restoreDefinitions = [this, &keep]() {
        for (const auto& entry : keep) {
            _fontAtlas->addLetterDefinition(entry.first, entry.second);
        }
    };
    const float originalLineHeight = _lineHeight;
    int step = 0;
    bool changed = false;
    while ((this->*test)()) {
        ++step;
        const float newSize = fontSize - static_cast<float>(step);
        // A starting size of 0 also leaves here on the first step, before the division, and found
        // is then -1, so no size is applied.
        if (newSize <= 0.0f) {
            changed = true;
            break;
        }
        const float ratio = newSize / fontSize;
        restoreDefinitions();
        // Scaling starts from the kept definitions, not the last trial's, so ratios don't build
        // up. From size 20, step 3 gives 17 / 20 = 0.85, and an advance of 11 becomes 9 after
        // truncation.
        for (const auto& entry : keep) {
            FontLetterDefinition scaled = entry.second;
            scaled.width *= ratio;
            scaled.height *= ratio;
            scaled.offsetX *= ratio;
            scaled.offsetY *= ratio;
            scaled.xAdvance = static_cast<int>(static_cast<float>(scaled.xAdvance) * ratio);
            _fontAtlas->addLetterDefinition(entry.first, scaled);
        }
        _lineHeight = originalLineHeight * ratio;
        // The test reads line widths, letter positions and the desired height, so without a new
        // layout it would give the same answer forever.
        wrapAndAlign();
        changed = true;
    }
    // The trial metrics must be gone before scaleFontSizeDown sets the real size, or the text
    // would be laid out with reductions counted twice.
    _lineHeight = originalLineHeight;
    restoreDefinitions();
    const float found = fontSize - static_cast<float>(step);
    if (changed && found >= 0.0f) {
        scaleFontSizeDown(found);
    }
}

void Label::scaleFontSizeDown(float fontSize) {
    bool shouldUpdateContent = true;
    switch (_currentLabelType) {
        case LabelType::TTF: {
            TTFConfig config = _fontConfig;
            config.fontSize = fontSize;
            const float requested = _originalFontSize;
            setTTFConfig(config);
            // The requested size is put back after the config change, so a shrunk size can't
            // replace the one to return to later.
            _originalFontSize = requested;
            break;
        }
        case LabelType::BMFONT:
            // A size of 0 is replaced by 0.1 and the immediate rebuild is skipped; the dirty flag
            // set below still marks the content for a later one.
            if (std::fabs(fontSize) < FLT_EPSILON) {
                fontSize = 0.1f;
                shouldUpdateContent = false;
            }
            setBMFontFilePath(_bmFontPath, Vec2::ZERO, fontSize);
            _contentDirty = true;
            break;
        case LabelType::STRING_TEXTURE:
            setSystemFontSize(fontSize);
            break;
        case LabelType::CHARMAP:
            break;
    }
    if (shouldUpdateContent) {
        updateContent();
    }
}

// Goes back to the requested size without rebuilding the content itself, unlike scaleFontSizeDown;
// setDimensions has marked it dirty before calling.
void Label::restoreFontSize() {
    switch (_currentLabelType) {
        case LabelType::STRING_TEXTURE:
            setSystemFontSize(_originalFontSize);
            break;
        case LabelType::BMFONT:
            setBMFontFilePath(_bmFontPath, Vec2::ZERO, _originalFontSize);
            _contentDirty = true;
            break;
        case LabelType::TTF: {
            TTFConfig config = _fontConfig;
            config.fontSize = _originalFontSize;
            setTTFConfig(config);
            break;
        }
        case LabelType::CHARMAP:
            break;
    }
}

void Label::rescaleWithOriginalFontSize() {
    // The search shrinks in whole steps, so a gap under 1 is not treated as a shrink. Despite its
    // name, the call below raises the size here: a label requested at 24 and shown at 18 goes back
    // to 24.
    if (_originalFontSize - getRenderingFontSize() >= 1.0f) {
        scaleFontSizeDown(_originalFontSize);
    }
}

}  // namespace lark
