/*
 * Edits UTF-16 text whose last _markedLength units are still being composed. Typing and deleting
 * go through replaceTail, which asks the delegate, changes the end of the text and calls
 * userDidChangeText; there is no cursor, so edits happen only at the end. Keyboard input is
 * ignored unless becomeFirstResponder has succeeded.
 */
#include "lark/platform/standin/TextInputView.h"

#include "lark/base/StringUtils.h"
#include "lark/platform/standin/NativeText.h"

namespace lark {
namespace standin {

std::string TextInputView::getText() const {
    return utf8FromUTF16Lenient(_text);
}

void TextInputView::setText(const std::string& text) {
    setUTF16Text(utf16FromUTF8Lenient(text));
}

void TextInputView::setUTF16Text(const std::u16string& text) {
    _text = text;
    _markedLength = 0;
}

void TextInputView::setTextAlignment(int alignment) {
    // Like the setters below, this journals a call even when the value stays the same.
    _alignment = alignment;
    record("textAlignment " + toString(alignment));
}

void TextInputView::setSecureTextEntry(bool secure) {
    _secureTextEntry = secure;
    record(std::string("secureTextEntry ") + (secure ? "1" : "0"));
}

void TextInputView::setAutocorrectionType(AutocorrectionType type) {
    _autocorrection = type;
    record("autocorrectionType " + toString(static_cast<int>(type)));
}

void TextInputView::setAutocapitalizationType(AutocapitalizationType type) {
    _autocapitalization = type;
    record("autocapitalizationType " + toString(static_cast<int>(type)));
}

void TextInputView::setKeyboardType(KeyboardType type) {
    _keyboardType = type;
    record("keyboardType " + toString(static_cast<int>(type)));
}

void TextInputView::setReturnKeyType(ReturnKeyType type) {
    _returnKeyType = type;
    record("returnKeyType " + toString(static_cast<int>(type)));
}

bool TextInputView::becomeFirstResponder() {
    // Already being first responder succeeds without asking the delegate or journaling again.
    if (isFirstResponder()) {
        return true;
    }
    if (getSuperview() == nullptr) {
        return false;
    }
    if (_delegate != nullptr && !_delegate->textInputShouldBeginEditing(*this)) {
        return false;
    }
    setFirstResponderFlag(true);
    record("becomeFirstResponder");
    return true;
}

bool TextInputView::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    if (_delegate != nullptr && !_delegate->textInputShouldEndEditing(*this)) {
        return false;
    }
    // Ending editing commits what was being composed.
    _markedLength = 0;
    // The base call clears the flag and counts the resignation, so a refused one is not counted.
    Subview::resignFirstResponder();
    record("resignFirstResponder");
    return true;
}

bool TextInputView::replaceTail(std::size_t length, const std::u16string& replacement, bool marked) {
    // length must not exceed the text's size, or the subtraction wraps. With "abcde" and 2 marked
    // units, typing "X" gives location 3 and "abcX".
    const std::size_t location = _text.size() - length;
    if (_delegate != nullptr && !_delegate->textInputShouldChange(*this, location, length, replacement)) {
        return false;
    }
    _text.replace(location, length, replacement);
    _markedLength = marked ? replacement.size() : 0;
    userDidChangeText();
    return true;
}

void TextInputView::insertText(const std::string& text) {
    if (!isFirstResponder() || text.empty()) {
        return;
    }
    // Only a lone line break counts as Return; a pasted "a\nb" is inserted whole.
    if (text == "\n" && handleLineBreak()) {
        return;
    }
    // Typing while composing replaces the composing text.
    replaceTail(_markedLength, utf16FromUTF8Lenient(text), false);
}

void TextInputView::deleteBackward() {
    if (!isFirstResponder() || _text.empty()) {
        return;
    }
    // A surrogate pair is removed as one character, so no half of it stays behind.
    std::size_t units = 1;
    if (_text.size() >= 2 && isLowSurrogate(_text.back()) && isHighSurrogate(_text[_text.size() - 2])) {
        units = 2;
    }
    // replaceTail resets the mark to 0, so the rest is worked out first and put back after: 3
    // marked units less 1 leaves 2. A refusal leaves the mark untouched.
    const bool stillComposing = _markedLength > units;
    const std::size_t markedAfter = stillComposing ? _markedLength - units : 0;
    if (replaceTail(units, std::u16string(), false) && stillComposing) {
        _markedLength = markedAfter;
    }
}

void TextInputView::setMarkedText(const std::string& text) {
    if (!isFirstResponder()) {
        return;
    }
    const std::u16string composed = utf16FromUTF8Lenient(text);
    if (composed.empty() && _markedLength == 0) {
        return;
    }
    // Composing text is replaced without asking the delegate. An empty string removes it: "abc"
    // with 2 marked units becomes "a".
    const std::size_t location = _text.size() - _markedLength;
    _text.replace(location, _markedLength, composed);
    _markedLength = composed.size();
    userDidChangeText();
}

void TextInputView::unmarkText() {
    if (_markedLength == 0) {
        return;
    }
    // The characters stay as they are, yet the subclass is told, since the text now counts as
    // committed.
    _markedLength = 0;
    userDidChangeText();
}

}  // namespace standin
}  // namespace lark
