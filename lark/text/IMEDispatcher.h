// The input-method dispatcher: hands typed text and keyboard notifications
// from the platform to the engine's text fields.
//
// Text fields (input-method clients) register with the shared dispatcher;
// one of them at a time is attached and receives insertions and
// deletions, while every registered client hears the keyboard's show and
// hide notifications, in registration order. Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "lark/core/math/Rect.h"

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
    virtual ~IMEDelegate() = default;

    virtual void insertText(const char* text, std::size_t length) = 0;
    virtual void deleteBackward() = 0;
    virtual void keyboardWillShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardWillHide(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidHide(KeyboardNotificationInfo& /*info*/) {}
};

class IMEDispatcher {
public:
    static IMEDispatcher* sharedDispatcher() {
        static IMEDispatcher dispatcher;
        return &dispatcher;
    }

    void addDelegate(IMEDelegate* delegate) {
        if (delegate != nullptr &&
            std::find(_delegates.begin(), _delegates.end(), delegate) == _delegates.end()) {
            _delegates.push_back(delegate);
        }
    }

    // Also detaches it.
    void removeDelegate(IMEDelegate* delegate) {
        _delegates.erase(std::remove(_delegates.begin(), _delegates.end(), delegate), _delegates.end());
        if (_attached == delegate) {
            _attached = nullptr;
        }
    }

    // Only a registered client can be attached.
    bool attachDelegateWithIME(IMEDelegate* delegate) {
        if (std::find(_delegates.begin(), _delegates.end(), delegate) == _delegates.end()) {
            return false;
        }
        _attached = delegate;
        return true;
    }

    void detachDelegateWithIME(IMEDelegate* delegate) {
        if (_attached == delegate) {
            _attached = nullptr;
        }
    }

    void dispatchInsertText(const char* text, std::size_t length) {
        if (text != nullptr && length != 0 && _attached != nullptr) {
            _attached->insertText(text, length);
        }
    }

    void dispatchDeleteBackward() {
        if (_attached != nullptr) {
            _attached->deleteBackward();
        }
    }

    void dispatchKeyboardWillShow(KeyboardNotificationInfo& info) {
        broadcast(info, &IMEDelegate::keyboardWillShow);
    }
    void dispatchKeyboardDidShow(KeyboardNotificationInfo& info) {
        broadcast(info, &IMEDelegate::keyboardDidShow);
    }
    void dispatchKeyboardWillHide(KeyboardNotificationInfo& info) {
        broadcast(info, &IMEDelegate::keyboardWillHide);
    }
    void dispatchKeyboardDidHide(KeyboardNotificationInfo& info) {
        broadcast(info, &IMEDelegate::keyboardDidHide);
    }

private:
    IMEDispatcher() = default;

    void broadcast(KeyboardNotificationInfo& info, void (IMEDelegate::*notify)(KeyboardNotificationInfo&)) {
        // A client may unregister while being told.
        const std::vector<IMEDelegate*> delegates = _delegates;
        for (IMEDelegate* delegate : delegates) {
            if (std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end()) {
                (delegate->*notify)(info);
            }
        }
    }

    std::vector<IMEDelegate*> _delegates;
    IMEDelegate* _attached = nullptr;
};

}  // namespace lark
