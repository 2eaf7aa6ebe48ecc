#include "lark/platform/IMEDispatcher.h"

#include <algorithm>

namespace lark {

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
    // Never destroyed: delegates with static storage unregister after
    // static destructors have run.
    static IMEDispatcher* dispatcher = new IMEDispatcher();
    return dispatcher;
}

bool IMEDispatcher::isRegistered(const IMEDelegate* delegate) const {
    return std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (delegate == nullptr || isRegistered(delegate)) {
        return;
    }
    _delegates.insert(_delegates.begin(), delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (delegate == nullptr) {
        return;
    }
    if (_attached == delegate) {
        _attached = nullptr;
    }
    _delegates.erase(std::remove(_delegates.begin(), _delegates.end(), delegate), _delegates.end());
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (delegate == nullptr || !isRegistered(delegate)) {
        return false;
    }
    if (_attached != nullptr) {
        if (_attached == delegate) {
            return true;
        }
        if (!_attached->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        IMEDelegate* previous = _attached;
        _attached = nullptr;
        previous->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    _attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (delegate == nullptr || delegate != _attached || !delegate->canDetachWithIME()) {
        return false;
    }
    _attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, std::size_t length) {
    if (text != nullptr && length != 0 && _attached != nullptr) {
        _attached->insertText(text, length);
    }
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_attached != nullptr) {
        _attached->deleteBackward();
    }
}

std::string IMEDispatcher::getContentText() {
    return _attached != nullptr ? _attached->getContentText() : std::string();
}

void IMEDispatcher::dispatchKeyboardWillShow(KeyboardNotificationInfo& info) {
    broadcast(info, &IMEDelegate::keyboardWillShow);
}

void IMEDispatcher::dispatchKeyboardDidShow(KeyboardNotificationInfo& info) {
    broadcast(info, &IMEDelegate::keyboardDidShow);
}

void IMEDispatcher::dispatchKeyboardWillHide(KeyboardNotificationInfo& info) {
    broadcast(info, &IMEDelegate::keyboardWillHide);
}

void IMEDispatcher::dispatchKeyboardDidHide(KeyboardNotificationInfo& info) {
    broadcast(info, &IMEDelegate::keyboardDidHide);
}

void IMEDispatcher::broadcast(KeyboardNotificationInfo& info,
                              void (IMEDelegate::*notify)(KeyboardNotificationInfo&)) {
    // A delegate told may destroy itself or another: walk a copy and skip
    // whoever has left the list meanwhile.
    const std::vector<IMEDelegate*> delegates = _delegates;
    for (IMEDelegate* delegate : delegates) {
        if (isRegistered(delegate)) {
            (delegate->*notify)(info);
        }
    }
}

}  // namespace lark
