/*
 * Filters keyboard input on its way into the base text field and redraws the mask after each edit
 * of a secret text. An insertion is cut to the length limit first, then given to TextFieldTTF, and
 * the label is masked last from the resulting string. The object is its own delegate from onEnter
 * on, and the delegate methods mostly just raise flags that stay up until a setter clears them.
 */
#include "lark/ui/UILKTextField.h"

#include <new>

#include "lark/base/StringUtils.h"
#include "lark/ui/Helper.h"

namespace lark {
namespace ui {

namespace {

// Limits count characters, not bytes: "é" is two bytes in UTF-8 but counts as one.
int textFieldCharacterCount(const std::string& text) {
    return static_cast<int>(StringUtils::getCharacterCountInUTF8String(text));
}

}  // namespace

UILKTextField* UILKTextField::create(const std::string& placeholder, const std::string& fontName,
                                     float fontSize) {
    auto* field = new (std::nothrow) UILKTextField();
    if (field == nullptr) {
        return nullptr;
    }
    if (!field->initWithPlaceHolder("", fontName, fontSize)) {
        // Not yet autoreleased at this point, so a failed field is deleted directly.
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (!placeholder.empty()) {
        field->setPlaceHolder(placeholder);
    }
    return field;
}

void UILKTextField::onEnter() {
    TextFieldTTF::onEnter();
    setDelegate(this);
}

// A lone newline skips the limit. With the limit on at its initial 0, nothing else gets in.
void UILKTextField::insertText(const char* text, size_t len) {
    if (text == nullptr) {
        return;
    }
    std::string insert(text, len);
    if (insert != "\n" && _maxLengthEnabled) {
        const int current = textFieldCharacterCount(getString());
        if (current >= _maxLength) {
            if (isSecureTextEntry()) {
                setPasswordText(getString());
            }
            return;
        }
        const int added = textFieldCharacterCount(insert);
        if (current + added > _maxLength) {
            // Cuts on a character boundary: with a limit of 5 and 3 present, "abcd" goes in as
            // "ab".
            insert = Helper::getSubStringOfUTF8String(insert, 0, static_cast<size_t>(_maxLength - current));
        }
    }
    TextFieldTTF::insertText(insert.c_str(), insert.size());
    if (isSecureTextEntry() && getCharCount() > 0) {
        setPasswordText(getString());
    }
}

void UILKTextField::deleteBackward() {
    TextFieldTTF::deleteBackward();
    if (getCharCount() > 0 && isSecureTextEntry()) {
        setPasswordText(getString());
    }
}

void UILKTextField::setPasswordText(const std::string& text) {
    int count = textFieldCharacterCount(text);
    if (_maxLengthEnabled && count > _maxLength) {
        count = _maxLength;
    }
    std::string mask;
    if (makePasswordMask(count, mask)) {
        // Calls the label's version directly, past any override in TextFieldTTF, because the mask
        // is only what is shown. When no mask can be made, the label stays as it was.
        Label::setString(mask);
    }
}

bool UILKTextField::onTextFieldAttachWithIME(TextFieldTTF* /*sender*/) {
    _attachWithIME = true;
    return false;
}

bool UILKTextField::onTextFieldDetachWithIME(TextFieldTTF* /*sender*/) {
    _detachWithIME = true;
    return false;
}

bool UILKTextField::onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* text, size_t len) {
    if (len == 1 && text != nullptr && text[0] == '\n') {
        return false;
    }
    // Raised before the limit is tested, so the flag is set even when the answer is true.
    _insertText = true;
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UILKTextField::onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*delText*/,
                                              size_t /*len*/) {
    _deleteBackward = true;
    return false;
}

}  // namespace ui
}  // namespace lark
