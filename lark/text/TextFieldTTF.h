// An editable single-line text: a Label that is also an input-method
// client. While attached it takes UTF-8 text and backspaces from the
// platform keyboard, shows a placeholder in its own colour while empty,
// can show every character as a password mark and can draw a blinking
// cursor inside the text (a '\b' before the cursor character keeps the
// layout pen, so the cursor takes no room). An optional delegate may refuse
// attaching, detaching, insertions and deletions. Texts that are not UTF-8
// are refused with a log line. Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "lark/platform/IMEDelegate.h"
#include "lark/text/Label.h"

namespace lark {

class Camera;
class TextFieldTTF;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // Each true answer refuses what the field is about to do.
    virtual bool onTextFieldAttachWithIME(TextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*nLen*/) {
        return false;
    }
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*delText*/,
                                           size_t /*nLen*/) {
        return false;
    }
    // True replaces the field's own visit.
    virtual bool onVisit(TextFieldTTF* /*sender*/, Renderer* /*renderer*/, const Mat4& /*transform*/,
                         uint32_t /*flags*/) {
        return false;
    }
};

class TextFieldTTF : public Label, public IMEDelegate {
public:
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                  TextHAlignment alignment, const std::string& fontName,
                                                  float fontSize);
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);

    TextFieldTTF();
    ~TextFieldTTF() override;

    bool initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                             const std::string& fontName, float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    // --- overrides of the label and the node
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    void setTextColor(const Color4B& textColor) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void update(float dt) override;

    // --- own operations, in their fixed order
    bool attachWithIME() override;
    bool detachWithIME() override;
    virtual const Color4B& getColorSpaceHolder() const { return _colorSpaceHolder; }
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    virtual void appendString(const std::string& text);
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool value);
    virtual void setPasswordTextStyle(const std::string& text);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void didAttachWithIME() override;
    void didDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    std::string getContentText() override { return _inputText; }
    void controlKey(int keyCode) override;

    // --- without a virtual slot
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    TextFieldDelegate* getDelegate() const { return _delegate; }
    int getCharCount() const { return _charCount; }
    const std::string& getPasswordTextStyle() const { return _passwordStyleText; }
    // The password style `count` times over: what a secure field shows for
    // `count` characters. False, with a log line and `mask` untouched, when
    // no label could show it (more than Label::kMaxTextLength characters):
    // a long style repeated for a long text would make a string of
    // hundreds of megabytes only for the label to refuse it.
    bool makePasswordMask(int count, std::string& mask) const;
    const Color4B& getTextColor() const { return _colorText; }
    void setCursorEnabled(bool enabled);
    bool isCursorEnabled() const { return _cursorEnabled; }
    void setCursorPosition(size_t cursorPosition);
    size_t getCursorPosition() const { return _cursorPosition; }
    void setCursorChar(char cursor);
    void setCursorFromPoint(const Vec2& point, const Camera* camera);
    bool isAttachedWithIME() const { return _isAttachWithIME; }

    TextFieldTTF(const TextFieldTTF&) = delete;
    TextFieldTTF& operator=(const TextFieldTTF&) = delete;

private:
    void showPlaceHolder();
    void makeCursorVisible();
    void setKeyboardOpen(bool open);
    void moveCursor(int step);

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder = Color4B(127, 127, 127, 255);
    Color4B _colorText = Color4B(255, 255, 255, 255);
    bool _secureTextEntry = false;
    std::string _passwordStyleText = "\xE2\x80\xA2";
    bool _cursorEnabled = false;
    size_t _cursorPosition = 0;
    char _cursorChar = '|';
    float _cursorShowingTime = 0.0f;
    bool _isAttachWithIME = false;
};

}  // namespace lark
