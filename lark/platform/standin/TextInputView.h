// What the platform's native text field and text view share (stand-in):
// UTF-16 text with the composing (marked) part at its end, text colour,
// font, alignment, secure entry, autocorrection, capitalisation, keyboard
// type, return key and background, and a delegate asked before
// editing begins or ends and before every change, told after it.
//
// While first responder the view takes the keyboard: insertText (also a
// paste), deleteBackward, setMarkedText and unmarkText. Programmatic
// setText neither asks nor tells the delegate. A journal records the
// settings the view was given ("keyboardType 8", "returnKeyType 4", ...),
// for tests. Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/math/Color.h"
#include "lark/platform/ios/TextInputTypes.h"
#include "lark/platform/standin/NativeFont.h"
#include "lark/platform/standin/Subview.h"

namespace lark {
namespace standin {

class Label;
class TextInputView;

// The platform's keyboard types, numbered as it numbers them.
enum class KeyboardType {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
};

// The platform's return keys, numbered as it numbers them.
enum class ReturnKeyType {
    Default = 0,
    Go = 1,
    Google = 2,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Done = 9
};

enum class AutocorrectionType { Default = 0, No = 1, Yes = 2 };

class TextInputDelegate {
public:
    virtual ~TextInputDelegate() = default;
    virtual bool textInputShouldBeginEditing(TextInputView& /*view*/) { return true; }
    virtual bool textInputShouldEndEditing(TextInputView& /*view*/) { return true; }
    // Return typed in a single-line field.
    virtual bool textInputShouldReturn(TextInputView& /*view*/) { return true; }
    // Range in UTF-16 units of the current text, and its replacement.
    virtual bool textInputShouldChange(TextInputView& /*view*/, std::size_t /*location*/,
                                       std::size_t /*length*/, const std::u16string& /*replacement*/) {
        return true;
    }
    // A text view's text changed by the user (a text field reports through
    // its editing-changed handler instead).
    virtual void textInputDidChange(TextInputView& /*view*/) {}
};

class TextInputView : public Subview {
public:
    // UTF-8 (ill-formed parts become U+FFFD).
    std::string getText() const;
    void setText(const std::string& text);
    virtual void setUTF16Text(const std::u16string& text);
    const std::u16string& getUTF16Text() const { return _text; }
    std::size_t getLength() const { return _text.size(); }
    bool hasMarkedText() const { return _markedLength > 0; }
    std::size_t getMarkedLength() const { return _markedLength; }

    // Placeholder: the text field has its own; a plain text view has none
    // (empty answers, settings ignored) unless a subclass gives it one.
    virtual std::string getPlaceholder() const { return std::string(); }
    virtual void setPlaceholder(const std::string& /*placeholder*/) {}
    virtual Label* getPlaceholderLabel() { return nullptr; }

    const std::optional<Color4B>& getTextColor() const { return _textColor; }
    void setTextColor(const std::optional<Color4B>& color) { _textColor = color; }
    const std::optional<NativeFont>& getFont() const { return _font; }
    virtual void setFont(const std::optional<NativeFont>& font) { _font = font; }
    // 0 left, 1 centre, 2 right.
    int getTextAlignment() const { return _alignment; }
    void setTextAlignment(int alignment);
    bool isSecureTextEntry() const { return _secureTextEntry; }
    void setSecureTextEntry(bool secure);
    AutocorrectionType getAutocorrectionType() const { return _autocorrection; }
    void setAutocorrectionType(AutocorrectionType type);
    AutocapitalizationType getAutocapitalizationType() const { return _autocapitalization; }
    void setAutocapitalizationType(AutocapitalizationType type);
    KeyboardType getKeyboardType() const { return _keyboardType; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType getReturnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(ReturnKeyType type);
    bool hasClearBackground() const { return _clearBackground; }
    void setClearBackground(bool clear) { _clearBackground = clear; }

    TextInputDelegate* getDelegate() const { return _delegate; }
    void setDelegate(TextInputDelegate* delegate) { _delegate = delegate; }

    // Where text is laid out and edited: the whole bounds unless a
    // subclass insets them.
    virtual Rect textRectForBounds(const Rect& bounds) const { return bounds; }
    virtual Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    Rect getBounds() const { return Rect(0.0f, 0.0f, getFrame().size.width, getFrame().size.height); }

    // Editing. Becoming first responder needs a superview and the
    // delegate's consent; so does resigning.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void paste(const std::string& text) { insertText(text); }
    void deleteBackward() override;
    // Replaces the composing text (empty ends it without committing).
    void setMarkedText(const std::string& text) override;
    // Commits the composing text.
    void unmarkText();

    const std::vector<std::string>& getJournal() const { return _journal; }

protected:
    explicit TextInputView(std::vector<std::string> classChain) : Subview(std::move(classChain)) {}

    // The user typed a line break: a field treats it as Return.
    virtual bool handleLineBreak() { return false; }
    // The user changed the text.
    virtual void userDidChangeText() = 0;
    void record(const std::string& entry) { _journal.push_back(entry); }

private:
    // Replaces the last `length` units with `replacement` when the delegate
    // agrees; `marked` says whether the result is still being composed.
    bool replaceTail(std::size_t length, const std::u16string& replacement, bool marked);

    std::u16string _text;
    std::size_t _markedLength = 0;
    std::optional<Color4B> _textColor;
    std::optional<NativeFont> _font;
    int _alignment = 0;
    bool _secureTextEntry = false;
    AutocorrectionType _autocorrection = AutocorrectionType::Default;
    AutocapitalizationType _autocapitalization = AutocapitalizationType::Sentences;
    KeyboardType _keyboardType = KeyboardType::Default;
    ReturnKeyType _returnKeyType = ReturnKeyType::Default;
    bool _clearBackground = false;
    TextInputDelegate* _delegate = nullptr;
    std::vector<std::string> _journal;
};

}  // namespace standin
}  // namespace lark
