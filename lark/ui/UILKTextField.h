// The text field widget's renderer: a keyboard-driven label that limits its
// length in characters, masks passwords, and notes each keyboard happening
// in a flag that the widget turns into events at its next frame update (so
// listeners never run inside the keyboard callback).
#pragma once

#include <cstddef>
#include <string>

#include "lark/text/TextFieldTTF.h"

namespace lark {
namespace ui {

class UILKTextField : public TextFieldTTF, public TextFieldDelegate {
public:
    // Null on failure.
    static UILKTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    void onEnter() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;

    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t len) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t len) override;

    void openIME() { attachWithIME(); }
    void closeIME() { detachWithIME(); }

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    // A negative length counts as 0.
    void setMaxLength(int length) { _maxLength = length < 0 ? 0 : length; }
    int getMaxLength() const { return _maxLength; }

    void setPasswordEnabled(bool enable) { setSecureTextEntry(enable); }
    bool isPasswordEnabled() const { return isSecureTextEntry(); }
    void setPasswordStyleText(const std::string& styleText) { setPasswordTextStyle(styleText); }
    // Shows the mask: the style text once per character of text (at most
    // max length of them while the limit is on).
    void setPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleted) { _deleteBackward = deleted; }
    bool getDeleteBackward() const { return _deleteBackward; }

private:
    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

}  // namespace ui
}  // namespace lark
