/*
 * Keeps the entered text in _inputText and shows it through the Label base as plain text, a
 * password mask or the placeholder, with a cursor spliced in while the field is attached. Edits
 * from insertText, deleteBackward and controlKey build a new text and hand it to setString, which
 * also serves as the redraw when called with _inputText. _charCount and _cursorPosition count
 * UTF-8 characters, not bytes. setString moves the cursor to the end whenever the count differs
 * from _charCount, so an edit that places the cursor itself must update _charCount first.
 */
#include "lark/text/TextFieldTTF.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/EngineKeyCodes.h"
#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/StringUtils.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/NodeHitTest.h"
#include "lark/scene/Sprite.h"

namespace lark {

namespace {

bool isContinuationByte(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// Counts the bytes that start a character: "aé" is the three bytes 61 C3 A9 and counts as 2.
int countCharacters(const std::string& text) {
    int count = 0;
    for (const char byte : text) {
        if (!isContinuationByte(static_cast<unsigned char>(byte))) {
            ++count;
        }
    }
    return count;
}

// The text cut into its UTF-8 characters.
std::vector<std::string> splitCharacters(const std::string& text) {
    std::vector<std::string> characters;
    for (const char byte : text) {
        // The empty check gives a leading continuation byte an entry of its own; without it back()
        // would be called on an empty vector.
        if (characters.empty() || !isContinuationByte(static_cast<unsigned char>(byte))) {
            characters.emplace_back();
        }
        characters.back().push_back(byte);
    }
    return characters;
}

std::string joinCharacters(const std::vector<std::string>& characters) {
    std::string text;
    for (const std::string& character : characters) {
        text += character;
    }
    return text;
}

// Whether the bytes are UTF-8 a label can take; logs why not.
bool acceptableText(const std::string& text, const char* operation) {
    std::u16string units;
    if (!StringUtils::UTF8ToUTF16(text, units)) {
        log("%s: the text is not valid UTF-8; the field keeps its text", operation);
        return false;
    }
    // The limit is in UTF-16 units, so a character outside the basic plane, such as an emoji, uses
    // two.
    if (units.size() > Label::kMaxTextLength) {
        log("%s: a text of %zu characters is longer than a field can show; the field keeps its text",
            operation, units.size());
        return false;
    }
    return true;
}

}  // namespace

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (field == nullptr) {
        return nullptr;
    }
    // The field starts with an empty placeholder and gets the real one from setPlaceHolder, which
    // checks it; initWithPlaceHolder stores its argument unchecked. A placeholder that fails the
    // check leaves the field with an empty one.
    field->initWithPlaceHolder("", dimensions, alignment, fontName, fontSize);
    field->autorelease();
    if (!placeholder.empty()) {
        field->setPlaceHolder(placeholder);
    }
    return field;
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder,
                                                     const std::string& fontName, float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (field == nullptr) {
        return nullptr;
    }
    field->initWithPlaceHolder("", fontName, fontSize);
    field->autorelease();
    if (!placeholder.empty()) {
        field->setPlaceHolder(placeholder);
    }
    return field;
}

TextFieldTTF::TextFieldTTF() = default;

TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                       TextHAlignment alignment, const std::string& fontName,
                                       float fontSize) {
    setDimensions(dimensions.width, dimensions.height);
    setAlignment(alignment, TextVAlignment::CENTER);
    return initWithPlaceHolder(placeholder, fontName, fontSize);
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                       float fontSize) {
    _placeHolder = placeholder;
    bool ttf = false;
    // The name is tried as a font file first. When there is no such file, or the label refuses it,
    // the same name is used as a system font. The outcome matters later, because setCursorEnabled
    // acts on TrueType labels only.
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        TTFConfig config(fontName, fontSize);
        ttf = setTTFConfig(config);
    }
    if (!ttf) {
        Label::setSystemFontName(fontName);
        Label::setSystemFontSize(fontSize);
    }
    showPlaceHolder();
    return true;
}

void TextFieldTTF::showPlaceHolder() {
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
}

// --- attaching

void TextFieldTTF::setKeyboardOpen(bool open) {
    GLViewProtocol* view = Director::getInstance()->getOpenGLView();
    if (view != nullptr) {
        view->setIMEKeyboardState(open);
    }
}

bool TextFieldTTF::attachWithIME() {
    // The keyboard follows the base class's answer: a refused attach does not open it, and a
    // refused detach does not close it.
    const bool attached = IMEDelegate::attachWithIME();
    if (attached) {
        setKeyboardOpen(true);
    }
    return attached;
}

bool TextFieldTTF::detachWithIME() {
    const bool detached = IMEDelegate::detachWithIME();
    if (detached) {
        setKeyboardOpen(false);
    }
    return detached;
}

bool TextFieldTTF::canAttachWithIME() {
    return _delegate == nullptr || !_delegate->onTextFieldAttachWithIME(this);
}

bool TextFieldTTF::canDetachWithIME() {
    return _delegate == nullptr || !_delegate->onTextFieldDetachWithIME(this);
}

void TextFieldTTF::didAttachWithIME() {
    if (_isAttachWithIME) {
        return;
    }
    // The flag is set before setString, which reads it to decide whether the cursor belongs in the
    // shown text. The cursor starts after the last character.
    _isAttachWithIME = true;
    if (_cursorEnabled) {
        _cursorPosition = static_cast<size_t>(_charCount);
        makeCursorVisible();
    }
    setString(_inputText);
}

void TextFieldTTF::didDetachWithIME() {
    if (_isAttachWithIME) {
        _isAttachWithIME = false;
        // With the flag down this redraw takes the cursor out, and an empty field shows its
        // placeholder again.
        setString(_inputText);
    }
}

// --- text

void TextFieldTTF::setString(const std::string& text) {
    if (!acceptableText(text, "TextFieldTTF::setString")) {
        return;
    }
    std::string display;
    int count = 0;
    // A mask no label can show leaves the label's text, as the label would.
    bool showable = true;
    if (!text.empty()) {
        // The argument may be _inputText itself, as in the redraw calls; assigning a string to
        // itself leaves it unchanged.
        _inputText = text;
        display = text;
        count = countCharacters(text);
        if (_secureTextEntry) {
            // On failure display still holds the plain text, so nothing below may show it unless
            // showable is true.
            showable = makePasswordMask(count, display);
        }
    } else {
        _inputText.clear();
    }
    if (_cursorEnabled) {
        // _charCount still holds the previous count here. An edit that has already updated it
        // keeps its cursor; for another text of a different length the cursor goes to the end.
        if (count != _charCount) {
            _cursorPosition = static_cast<size_t>(count);
        }
        // The letters are made again for the new text.
        Label::removeAllChildrenWithCleanup(false);
    }
    // An empty field that is attached with its cursor enabled skips the placeholder and shows the
    // cursor alone.
    if (_inputText.empty() && !(_cursorEnabled && _isAttachWithIME)) {
        showPlaceHolder();
    } else if (showable) {
        if (_cursorEnabled && _isAttachWithIME) {
            std::vector<std::string> characters = splitCharacters(display);
            const size_t position = std::min(_cursorPosition, characters.size());
            // The backspace and the cursor character go in as one entry but take two places in the
            // shown string, so the cursor character stands at _cursorPosition + 1, where update()
            // looks for it.
            characters.insert(characters.begin() + static_cast<std::ptrdiff_t>(position),
                              std::string("\b") + _cursorChar);
            display = joinCharacters(characters);
        }
        Label::setTextColor(_colorText);
        Label::setString(display);
    }
    _charCount = count;
}

bool TextFieldTTF::makePasswordMask(int count, std::string& mask) const {
    std::u16string units;
    StringUtils::UTF8ToUTF16(_passwordStyleText, units);
    // Dividing the limit avoids a product that could overflow, and the count test avoids dividing
    // by zero. Were the limit 100, a count of 30 would allow 100 / 30 = 3 units per character, and
    // a style of 4 (120 in all) would be refused.
    if (count > 0 && units.size() > Label::kMaxTextLength / static_cast<size_t>(count)) {
        log("TextFieldTTF: a mask of %d x %zu characters is longer than a field can show; the field keeps "
            "its "
            "text",
            count, units.size());
        return false;
    }
    std::string made;
    made.reserve(static_cast<size_t>(std::max(count, 0)) * _passwordStyleText.size());
    for (int i = 0; i < count; ++i) {
        made += _passwordStyleText;
    }
    // The caller's string is written only on success.
    mask = std::move(made);
    return true;
}

void TextFieldTTF::appendString(const std::string& text) {
    insertText(text.data(), text.size());
}

// Takes len bytes, which need no terminating zero. Text is used up to the first line break and the
// rest is dropped: "ab\ncd" inserts "ab", then the break is offered to the delegate, and the field
// detaches unless the delegate takes it.
void TextFieldTTF::insertText(const char* text, size_t len) {
    if (text == nullptr) {
        return;
    }
    std::string insert(text, len);
    const size_t lineBreak = insert.find('\n');
    if (lineBreak != std::string::npos) {
        insert.resize(lineBreak);
    }
    if (!insert.empty()) {
        // The whole resulting text is checked before the delegate is asked and before _charCount
        // changes, so setString's own check cannot turn the edit down halfway.
        if (!acceptableText(_inputText + insert, "TextFieldTTF::insertText")) {
            return;
        }
        if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, insert.c_str(), insert.size())) {
            return;
        }
        const int inserted = countCharacters(insert);
        // Raised before setString so that the counts agree there. With "ac" and the cursor at 1,
        // inserting "b" makes the count 3 and the cursor 2, and setString leaves both as they are.
        _charCount += inserted;
        if (_cursorEnabled) {
            std::vector<std::string> characters = splitCharacters(_inputText);
            const size_t position = std::min(_cursorPosition, characters.size());
            characters.insert(characters.begin() + static_cast<std::ptrdiff_t>(position), insert);
            if (_cursorPosition + static_cast<size_t>(inserted) <= static_cast<size_t>(_charCount)) {
                _cursorPosition += static_cast<size_t>(inserted);
            }
            makeCursorVisible();
            setString(joinCharacters(characters));
        } else {
            setString(_inputText + insert);
        }
    }
    if (lineBreak == std::string::npos) {
        return;
    }
    if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, "\n", 1)) {
        return;
    }
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    if (_inputText.empty()) {
        return;
    }
    size_t deleteLength = 1;
    // Steps back over continuation bytes to the start of the last character. For "a€" (61 E2 82
    // AC) it passes AC and 82 and stops at E2, giving a length of 3.
    while (deleteLength < _inputText.size() &&
           isContinuationByte(static_cast<unsigned char>(_inputText[_inputText.size() - deleteLength]))) {
        ++deleteLength;
    }
    if (_delegate != nullptr &&
        _delegate->onTextFieldDeleteBackward(this, _inputText.c_str() + _inputText.size() - deleteLength,
                                             deleteLength)) {
        return;
    }
    // The text is a single character, so it is emptied without splitting. Later code can rely on
    // at least two characters.
    if (deleteLength >= _inputText.size()) {
        _inputText.clear();
        _charCount = 0;
        _cursorPosition = 0;
        if (_cursorEnabled) {
            makeCursorVisible();
        }
        setString(_inputText);
        return;
    }
    if (!_cursorEnabled) {
        setString(_inputText.substr(0, _inputText.size() - deleteLength));
        return;
    }
    if (_cursorPosition == 0) {
        return;
    }
    std::vector<std::string> characters = splitCharacters(_inputText);
    // The cursor moves first and then names the character to erase. In "abc" with the cursor at 2
    // it becomes 1, "b" goes, and "ac" remains with the cursor before "c".
    _cursorPosition = std::min(_cursorPosition - 1, characters.size() - 1);
    makeCursorVisible();
    characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(_cursorPosition));
    _charCount = static_cast<int>(characters.size());
    setString(joinCharacters(characters));
}

// Acts only while the cursor is enabled. Keys that move the cursor break out of the switch to the
// redraw at the end; the delete keys redraw with their new text and return.
void TextFieldTTF::controlKey(int keyCode) {
    if (!_cursorEnabled) {
        return;
    }
    switch (keyCode) {
        case engine_keys::kEscape:
            detachWithIME();
            return;
        case engine_keys::kHome:
        case engine_keys::kKeypadHome:
            _cursorPosition = 0;
            makeCursorVisible();
            break;
        case engine_keys::kDelete:
        case engine_keys::kKeypadDelete:
            // Erases the character after the cursor, which stays where it is; at the end of the
            // text there is none and nothing happens. The count is updated before setString to
            // hold the cursor in place.
            if (_cursorPosition < static_cast<size_t>(_charCount)) {
                std::vector<std::string> characters = splitCharacters(_inputText);
                if (_cursorPosition < characters.size()) {
                    characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(_cursorPosition));
                }
                makeCursorVisible();
                _charCount = static_cast<int>(characters.size());
                setString(joinCharacters(characters));
            }
            return;
        case engine_keys::kEnd:
            _cursorPosition = static_cast<size_t>(_charCount);
            makeCursorVisible();
            break;
        case engine_keys::kLeftArrow:
            moveCursor(-1);
            break;
        case engine_keys::kRightArrow:
            moveCursor(1);
            break;
        default:
            return;
    }
    // The cursor is part of the shown string, so a move becomes visible only when that string is
    // built again.
    setString(_inputText);
}

// Keeps the cursor within 0.._charCount, where _charCount is the place after the last character.
// The caller redraws.
void TextFieldTTF::moveCursor(int step) {
    if (step < 0 && _cursorPosition > 0) {
        --_cursorPosition;
        makeCursorVisible();
    } else if (step > 0 && _cursorPosition < static_cast<size_t>(_charCount)) {
        ++_cursorPosition;
        makeCursorVisible();
    }
}

// --- appearance

void TextFieldTTF::setTextColor(const Color4B& textColor) {
    _colorText = textColor;
    // While the field is empty the colour is only stored; setString applies it once there is text
    // to show.
    if (!_inputText.empty()) {
        Label::setTextColor(_colorText);
    }
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color) {
    setColorSpaceHolder(Color4B(color, 255));
}

void TextFieldTTF::setColorSpaceHolder(const Color4B& color) {
    _colorSpaceHolder = color;
    if (_inputText.empty()) {
        Label::setTextColor(_colorSpaceHolder);
    }
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    if (!acceptableText(text, "TextFieldTTF::setPlaceHolder")) {
        return;
    }
    _placeHolder = text;
    if (_inputText.empty()) {
        showPlaceHolder();
    }
}

void TextFieldTTF::setSecureTextEntry(bool value) {
    if (_secureTextEntry != value) {
        _secureTextEntry = value;
        // _inputText keeps the plain text in either mode, so a redraw is enough to put the mask on
        // or take it off.
        setString(_inputText);
    }
}

void TextFieldTTF::setPasswordTextStyle(const std::string& text) {
    // An empty style is ignored, since a mask built from it would show nothing however much is
    // typed.
    if (text.empty() || text == _passwordStyleText ||
        !acceptableText(text, "TextFieldTTF::setPasswordTextStyle")) {
        return;
    }
    _passwordStyleText = text;
    setString(_inputText);
}

// --- cursor

void TextFieldTTF::makeCursorVisible() {
    _cursorShowingTime = 1.0f;
}

void TextFieldTTF::setCursorEnabled(bool enabled) {
    if (_currentLabelType != LabelType::TTF || _cursorEnabled == enabled) {
        return;
    }
    _cursorEnabled = enabled;
    if (enabled) {
        _cursorPosition = static_cast<size_t>(_charCount);
        // The scheduled update() drives the blinking, so it runs only while the cursor is enabled.
        scheduleUpdate();
    } else {
        _cursorPosition = 0;
        unscheduleUpdate();
    }
}

// A position past the end is ignored, not clamped; _charCount itself is allowed and means after
// the last character.
void TextFieldTTF::setCursorPosition(size_t cursorPosition) {
    if (_cursorEnabled && cursorPosition <= static_cast<size_t>(_charCount)) {
        _cursorPosition = cursorPosition;
        makeCursorVisible();
    }
}

void TextFieldTTF::setCursorChar(char cursor) {
    if (_cursorChar != cursor) {
        _cursorChar = cursor;
        setString(_inputText);
    }
}

void TextFieldTTF::update(float dt) {
    if (!_cursorEnabled || !_isAttachWithIME) {
        return;
    }
    // The cursor shows while the time is at or above zero. After makeCursorVisible sets 1.0 it
    // stays for a second, hides until the time falls below -0.5, then restarts at 0.5: about half
    // a second on and half a second off.
    _cursorShowingTime -= dt;
    if (_cursorShowingTime < -0.5f) {
        _cursorShowingTime = 0.5f;
    }
    Sprite* cursor = getLetter(static_cast<int>(_cursorPosition) + 1);
    if (cursor != nullptr) {
        cursor->setOpacity(_cursorShowingTime >= 0.0f ? 255 : 0);
        cursor->setDirty(true);
    }
}

void TextFieldTTF::setCursorFromPoint(const Vec2& point, const Camera* camera) {
    if (!_cursorEnabled) {
        return;
    }
    const bool attached = _isAttachWithIME;
    // The flag is lowered for the hit test so that setString leaves the cursor out; its two extra
    // characters would shift the index of the letters behind it. The flag must be restored before
    // the last setString, which puts the cursor back at its new place.
    _isAttachWithIME = false;
    setString(_inputText);
    auto* view = const_cast<Camera*>(camera);
    const Rect bounds(0, 0, getContentSize().width, getContentSize().height);
    if (screenPointInNodeRect(point, view, getWorldToNodeTransform(), bounds, nullptr)) {
        const int length = getStringLength();
        int hit = -1;
        for (int index = 0; index < length && hit < 0; ++index) {
            // Entries without a valid letter are skipped, so they cannot be hit. The first letter
            // that contains the point wins, and the cursor goes in front of it.
            if (static_cast<size_t>(index) >= _lettersInfo.size() ||
                !_lettersInfo[static_cast<size_t>(index)].valid) {
                continue;
            }
            Sprite* letter = getLetter(index);
            if (letter == nullptr) {
                continue;
            }
            const Rect letterRect(0, 0, letter->getContentSize().width, letter->getContentSize().height);
            if (screenPointInNodeRect(point, view, letter->getWorldToNodeTransform(), letterRect, nullptr)) {
                hit = index;
            }
        }
        _cursorPosition = static_cast<size_t>(hit >= 0 ? hit : length);
    }
    _isAttachWithIME = attached;
    setString(_inputText);
}

// --- visiting

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A delegate that returns true takes over the visit, and the label's own visit is skipped for
    // this call.
    if (_delegate != nullptr && _delegate->onVisit(this, renderer, parentTransform, parentFlags)) {
        return;
    }
    Label::visit(renderer, parentTransform, parentFlags);
}

}  // namespace lark
