/*
 * Keeps one shared pointer to the text field that holds first responder, and drives focus and
 * editing around it. Gaining focus sets the pointer and then shows the system keyboard; resigning
 * clears it and then hides the keyboard. Keyboard edits do nothing on a field without focus, and
 * the delegate, when set, can refuse one before the stored text changes.
 */
#include "app/ios/overlay/OverlayControls.h"

#include "app/ios/overlay/SystemKeyboard.h"

namespace pelu {

namespace {
OverlayTextField* s_firstResponderField = nullptr;
}

OverlayTextField* KeyWindow::firstResponderField() {
    return s_firstResponderField;
}

void KeyWindow::setFirstResponderField(OverlayTextField* field) {
    s_firstResponderField = field;
}

void KeyWindow::endEditing() {
    if (s_firstResponderField != nullptr) {
        s_firstResponderField->resignFirstResponder();
    }
}

// Clears the shared pointer so that it can't outlive the field it names.
OverlayTextField::~OverlayTextField() {
    if (s_firstResponderField == this) {
        s_firstResponderField = nullptr;
    }
}

bool OverlayTextField::becomeFirstResponder() {
    // A hidden field refuses focus, so callers must unhide it first.
    if (state.hidden) {
        return false;
    }
    if (s_firstResponderField == this) {
        return true;
    }
    KeyWindow::setFirstResponderField(this);
    SystemKeyboard::show();
    return true;
}

bool OverlayTextField::resignFirstResponder() {
    if (s_firstResponderField != this) {
        return true;
    }
    KeyWindow::setFirstResponderField(nullptr);
    SystemKeyboard::hide();
    return true;
}

bool OverlayTextField::isFirstResponder() const {
    return s_firstResponderField == this;
}

void OverlayTextField::insertText(const std::string& text) {
    if (!isFirstResponder()) {
        return;
    }
    // Typed text goes at the end, so the delegate sees an insertion: a byte offset equal to the
    // size, and length 0.
    const std::size_t end = _text.size();
    if (delegate != nullptr && !delegate->shouldChangeCharacters(*this, end, 0, text)) {
        return;
    }
    _text += text;
}

void OverlayTextField::deleteBackward() {
    if (!isFirstResponder() || _text.empty()) {
        return;
    }
    // The last character, however many bytes it takes.
    std::size_t start = _text.size() - 1;
    // UTF-8 continuation bytes have the form 10xxxxxx, so this steps back to the lead byte. For
    // "确" (E7 A1 AE) start goes 2, 1, 0 and all three bytes are erased.
    while (start > 0 && (static_cast<unsigned char>(_text[start]) & 0xC0) == 0x80) {
        --start;
    }
    if (delegate != nullptr && !delegate->shouldChangeCharacters(*this, start, _text.size() - start, "")) {
        return;
    }
    _text.erase(start);
}

void OverlayTextField::pressReturn() {
    if (isFirstResponder() && delegate != nullptr) {
        delegate->shouldReturn(*this);
    }
}

}  // namespace pelu
