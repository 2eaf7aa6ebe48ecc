/*
 * Drives a native text widget on behalf of an edit box and reports the user's editing back through
 * the client pointer. The constructor installs a multi-line widget, and setInputMode swaps it for
 * a single-line one or back; setTextInput is the one place where widgets change, so _textInput is
 * set from construction until the destructor. Calls from the edit box go down to the current
 * widget, while the widget's delegate calls come back up as began, changed and ended events.
 * _returnPressed and _keyboardReturnType together decide the end action sent with the ended event.
 */
#include "lark/shell/ios/UIEditBoxImplIOS_objc.h"

#include <cstdint>

#include "lark/platform/standin/Label.h"
#include "lark/platform/standin/NativeText.h"
#include "lark/platform/standin/RunLoop.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/shell/ios/LKUITextInput.h"
#include "lark/shell/ios/NativeViewHost.h"

namespace lark {

namespace {

// An empty name selects the system font at the given size, so callers need no font name to set a
// size.
standin::NativeFont nativeFontNamed(const std::string& name, float size) {
    return name.empty() ? standin::NativeFont::systemFont(size) : standin::NativeFont{name, size};
}

}  // namespace

void UIEditBoxImplIOS_objc::installFactory() {
    setEditBoxCompanionFactory([](const Rect& frame, EditBoxCompanionClient* client) {
        return std::unique_ptr<EditBoxCompanion>(new UIEditBoxImplIOS_objc(frame, client));
    });
}

UIEditBoxImplIOS_objc::UIEditBoxImplIOS_objc(const Rect& frame, EditBoxCompanionClient* editBox)
    : _editBox(editBox), _frameRect(frame) {
    // _textInput is still null here, so the first widget gets setTextInput's fallback values:
    // white, no text and the system font.
    createMultiLineTextField();
}

UIEditBoxImplIOS_objc::~UIEditBoxImplIOS_objc() {
    // textInputShouldBeginEditing queues a lambda that captures this; left pending, it would run
    // on a destroyed object.
    standin::RunLoop::getMain()->cancelPerforms(this);
    // The edit box is going away with this object: removing the widget must
    // not report an editing end to it.
    if (_textInput != nullptr) {
        _textInput->setDelegate(nullptr);
    }
    // Passing null takes only the removal half of the swap: the widget resigns, leaves its
    // superview and loses its handler.
    setTextInput(nullptr);
}

// May give null when no surface is installed, so callers test the result before using it.
LKEAGLView* UIEditBoxImplIOS_objc::surfaceView() {
    return nativeViewHostSurface();
}

void UIEditBoxImplIOS_objc::createSingleLineTextField() {
    auto field = std::make_shared<LKUISingleLineTextField>(_frameRect);
    field->setContentVerticalAlignment(standin::TextField::VerticalAlignment::Center);
    field->setBorder(false);
    // The handler holds a bare this, which is why setTextInput clears it when the field is
    // replaced: another holder of the shared pointer could otherwise keep the field, and the
    // handler, alive longer than this object.
    field->setEditingChangedHandler([this](standin::TextField& sender) { textChanged(sender); });
    setTextInput(field);
}

void UIEditBoxImplIOS_objc::createMultiLineTextField() {
    setTextInput(std::make_shared<LKUIMultilineTextField>(_frameRect));
}

void UIEditBoxImplIOS_objc::setTextInput(const std::shared_ptr<standin::TextInputView>& textInput) {
    // Installing the current widget again must stop here, because the removal half below would
    // take it off the screen and clear its delegate.
    if (textInput == _textInput) {
        return;
    }
    if (textInput != nullptr) {
        textInput->setClearBackground(true);
        // A new widget starts hidden and stays so until setVisible(true).
        textInput->setHidden(true);
        textInput->setReturnKeyType(standin::ReturnKeyType::Default);
        textInput->setDelegate(this);

        // The values are copied before the old widget resigns, while it is certain to be the
        // current one. With no current widget the fallbacks apply: for a frame 30 points high the
        // font size is 30 * 2 / 3 = 20.
        const standin::TextInputView* current = _textInput.get();
        textInput->setTextColor(current != nullptr && current->getTextColor() ? *current->getTextColor()
                                                                              : Color4B::WHITE);
        textInput->setUTF16Text(current != nullptr ? current->getUTF16Text() : std::u16string());
        textInput->setPlaceholder(current != nullptr ? current->getPlaceholder() : std::string());
        textInput->setFont(current != nullptr && current->getFont()
                               ? *current->getFont()
                               : standin::NativeFont::systemFont(_frameRect.size.height * 2.0f / 3.0f));
    }
    if (_textInput != nullptr) {
        // Held until the swap is done: resigning reports to the delegate.
        const std::shared_ptr<standin::TextInputView> old = _textInput;
        old->resignFirstResponder();
        old->removeFromSuperview();
        // A delegate that is no longer this object belongs to someone else and is left in place.
        if (old->getDelegate() == this) {
            old->setDelegate(nullptr);
        }
        if (auto* field = dynamic_cast<standin::TextField*>(old.get())) {
            field->setEditingChangedHandler(nullptr);
        }
    }
    // Assigned only after the old widget has resigned, so the ended event raised by that still
    // finds the old widget in _textInput.
    _textInput = textInput;
    if (_textInput != nullptr) {
        // The flag and return type live in this object and are applied again, since a new widget
        // knows neither. The keyboard type is not kept here; setInputMode sets it after each swap.
        setInputFlag(_dataInputMode);
        setReturnType(_keyboardReturnType);
    }
}

// Mode 0 needs a multi-line view and every other mode a single-line field. The dynamic_cast tests
// swap the widget only when its kind is wrong, so going from mode 1 to mode 3 keeps the field and
// changes just its keyboard.
void UIEditBoxImplIOS_objc::setInputMode(int mode) {
    if (mode == 0) {
        if (dynamic_cast<standin::TextView*>(_textInput.get()) == nullptr) {
            createMultiLineTextField();
        }
        setKeyboardType(standin::KeyboardType::Default);
        return;
    }
    if (dynamic_cast<standin::TextField*>(_textInput.get()) == nullptr) {
        createSingleLineTextField();
    }
    switch (mode) {
        case 1:
            setKeyboardType(standin::KeyboardType::EmailAddress);
            break;
        case 2:
        case 5:
            setKeyboardType(standin::KeyboardType::DecimalPad);
            break;
        case 3:
            setKeyboardType(standin::KeyboardType::PhonePad);
            break;
        case 4:
            setKeyboardType(standin::KeyboardType::URL);
            break;
        default:
            setKeyboardType(standin::KeyboardType::Default);
            break;
    }
}

void UIEditBoxImplIOS_objc::setInputFlag(int flag) {
    // Stored even when the switch has no case for it, so that setTextInput can hand the same flag
    // to the next widget.
    _dataInputMode = flag;
    switch (flag) {
        case 0:
            _textInput->setSecureTextEntry(true);
            break;
        case 1:
            _textInput->setAutocorrectionType(standin::AutocorrectionType::No);
            break;
        case 2:
            _textInput->setAutocapitalizationType(AutocapitalizationType::Words);
            break;
        case 3:
            _textInput->setAutocapitalizationType(AutocapitalizationType::Sentences);
            break;
        case 4:
            _textInput->setAutocapitalizationType(AutocapitalizationType::AllCharacters);
            break;
        case 5:
            _textInput->setAutocapitalizationType(AutocapitalizationType::None);
            break;
        default:
            break;
    }
}

void UIEditBoxImplIOS_objc::setReturnType(int type) {
    // Kept for two later uses: setTextInput applies it to a new widget, and getEndAction maps it
    // to the end action.
    _keyboardReturnType = type;
    standin::ReturnKeyType key = standin::ReturnKeyType::Default;
    switch (type) {
        case 1:
            key = standin::ReturnKeyType::Done;
            break;
        case 2:
            key = standin::ReturnKeyType::Send;
            break;
        case 3:
            key = standin::ReturnKeyType::Search;
            break;
        case 4:
            key = standin::ReturnKeyType::Go;
            break;
        case 5:
            key = standin::ReturnKeyType::Next;
            break;
        default:
            break;
    }
    _textInput->setReturnKeyType(key);
}

void UIEditBoxImplIOS_objc::setKeyboardType(standin::KeyboardType type) {
    _textInput->setKeyboardType(type);
}

void UIEditBoxImplIOS_objc::setFont(const std::string& name, float size) {
    _textInput->setFont(nativeFontNamed(name, size));
}

void UIEditBoxImplIOS_objc::setTextColor(const Color4B& color) {
    _textInput->setTextColor(color);
}

void UIEditBoxImplIOS_objc::setPlaceholderFont(const std::string& name, float size) {
    if (standin::Label* label = _textInput->getPlaceholderLabel()) {
        label->setFont(nativeFontNamed(name, size));
    }
}

void UIEditBoxImplIOS_objc::setPlaceholderTextColor(const Color4B& color) {
    if (standin::Label* label = _textInput->getPlaceholderLabel()) {
        label->setTextColor(color);
    }
}

void UIEditBoxImplIOS_objc::setPlaceHolder(const std::string& placeholder) {
    _textInput->setPlaceholder(placeholder);
}

void UIEditBoxImplIOS_objc::setText(const std::string& text) {
    _textInput->setText(text);
}

void UIEditBoxImplIOS_objc::setTextHorizontalAlignment(int alignment) {
    _textInput->setTextAlignment(alignment);
}

std::string UIEditBoxImplIOS_objc::text() const {
    return _textInput->getText();
}

void UIEditBoxImplIOS_objc::setVisible(bool visible) {
    _textInput->setHidden(!visible);
}

std::string UIEditBoxImplIOS_objc::getDefaultFontName() const {
    return _textInput->getFont() ? _textInput->getFont()->name : std::string();
}

// Without Return the answer is 0, whatever the return type. After Return, type 5 gives 1 and types
// 2 and 4 give 3, while done (1) and search (3) give 0 like the default.
int UIEditBoxImplIOS_objc::getEndAction() const {
    if (!_returnPressed) {
        return 0;
    }
    switch (_keyboardReturnType) {
        case 5:
            return 1;
        case 4:
        case 2:
            return 3;
        default:
            return 0;
    }
}

void UIEditBoxImplIOS_objc::updateFrame(const Rect& frame) {
    _textInput->setFrame(frame);
}

void UIEditBoxImplIOS_objc::openKeyboard() {
    if (LKEAGLView* surface = surfaceView()) {
        // The widget joins the surface view before it asks for focus, since a view outside the
        // view hierarchy cannot normally become first responder.
        surface->addSubview(_textInput);
    }
    _textInput->becomeFirstResponder();
}

void UIEditBoxImplIOS_objc::closeKeyboard() {
    // Held: resigning may lead the edit box to replace the widget.
    const std::shared_ptr<standin::TextInputView> input = _textInput;
    input->resignFirstResponder();
    input->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    if (LKEAGLView* surface = surfaceView()) {
        surface->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void UIEditBoxImplIOS_objc::animationSelector() {
    if (LKEAGLView* surface = surfaceView()) {
        surface->doAnimationWhenAnotherEditBeClicked();
    }
}

bool UIEditBoxImplIOS_objc::textInputShouldBeginEditing(standin::TextInputView& /*view*/) {
    _editState = true;
    // Cleared for each new session; otherwise a Return from the previous one would give this one a
    // wrong end action.
    _returnPressed = false;
    LKEAGLView* surface = surfaceView();
    if (surface != nullptr && surface->isKeyboardShown()) {
        // A keyboard already on screen means editing moves here from another input. The animation
        // waits for the next run-loop turn, so this delegate call finishes first.
        standin::RunLoop::getMain()->performOnNextTurn(this, [this] { animationSelector(); });
    }
    _editBox->dispatchEditingBegan();
    return true;
}

// Both states are settled before the client hears of the end: isEditState() is already false, and
// getEndAction() still sees whether Return was pressed.
bool UIEditBoxImplIOS_objc::textInputShouldEndEditing(standin::TextInputView& view) {
    _editState = false;
    if (dynamic_cast<standin::TextView*>(&view) != nullptr) {
        _editBox->refreshIdleLabel();
    }
    _editBox->dispatchEditingEnded(view.getText(), getEndAction());
    return true;
}

bool UIEditBoxImplIOS_objc::textInputShouldReturn(standin::TextInputView& view) {
    if (&view == _textInput.get()) {
        // Must come before resigning, because resigning leads to textInputShouldEndEditing, which
        // reads the flag through getEndAction.
        _returnPressed = true;
        view.resignFirstResponder();
    }
    return false;
}

// Judges an edit before it happens, counting UTF-16 units. With a maximum of 10 and 8 units
// present, replacing 2 units by 4 gives 8 - 2 + 4 = 10 and passes; replacing them by 5 gives 11
// and the whole edit is refused, not shortened.
bool UIEditBoxImplIOS_objc::textInputShouldChange(standin::TextInputView& view, std::size_t location,
                                                  std::size_t length, const std::u16string& replacement) {
    const int maxLength = _editBox->getMaxLength();
    if (maxLength < 0) {
        return true;
    }
    const std::size_t current = view.getLength();
    // The location is tested first so that current - location cannot wrap around; the sum below
    // relies on length being at most current.
    if (location > current || length > current - location) {
        return false;
    }
    return current - length + replacement.size() <= static_cast<std::size_t>(maxLength);
}

void UIEditBoxImplIOS_objc::textInputDidChange(standin::TextInputView& view) {
    textChanged(view);
}

// Both widget kinds end up here, the field through its handler and the view through
// textInputDidChange. It trims text that is already in the widget, which the check in
// textInputShouldChange does not do.
void UIEditBoxImplIOS_objc::textChanged(standin::TextInputView& view) {
    // Marked text is an unfinished input-method composition; cutting or reporting it now would
    // disturb or expose half-typed characters.
    if (view.hasMarkedText()) {
        return;
    }
    const int maxLength = _editBox->getMaxLength();
    // Taken as unsigned, so a negative maximum never cuts.
    const auto limit = static_cast<std::size_t>(static_cast<uint32_t>(maxLength));
    if (limit < view.getLength()) {
        // Never between the halves of a surrogate pair: the cut text must
        // stay convertible to UTF-8.
        const std::u16string& text = view.getUTF16Text();
        // With a limit of 5 and a surrogate pair at units 4 and 5, the text is cut to 4 units.
        view.setUTF16Text(text.substr(0, standin::utf16CutLength(text, limit)));
    }
    _editBox->dispatchTextChanged(view.getText());
}

}  // namespace lark
