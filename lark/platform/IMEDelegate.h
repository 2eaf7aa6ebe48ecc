// A client of the input method: anything that can receive typed text.
//
// Every delegate registers with the shared dispatcher for its whole life
// (the constructor adds it, the destructor removes it). At most one
// delegate is attached at a time and receives insertions, deletions and
// content queries; every registered delegate hears the keyboard's show and
// hide notifications. Attaching and detaching are where a delegate opens
// and closes the platform keyboard; the dispatcher never touches it.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "lark/base/math/Rect.h"

namespace lark {

// The keyboard's frame before and after a change, in design coordinates
// (y up from the bottom of the design space), and the animation's length.
struct KeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // Ask the dispatcher to attach or detach this delegate.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

    // The dispatcher asks before a change and tells after it. A delegate
    // refuses both unless it says otherwise.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    // Only the attached delegate hears these.
    virtual void insertText([[maybe_unused]] const char* text, [[maybe_unused]] std::size_t length) {}
    virtual void deleteBackward() {}
    virtual void controlKey(int /*keyCode*/) {}
    virtual std::string getContentText() { return std::string(); }

    // Every registered delegate hears these.
    virtual void keyboardWillShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardWillHide(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidHide(KeyboardNotificationInfo& /*info*/) {}

    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;

protected:
    IMEDelegate();
};

}  // namespace lark
