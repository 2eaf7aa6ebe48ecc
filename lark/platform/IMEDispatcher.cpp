/*
 * Keeps the registry of text-input delegates and routes typed text to the attached one and
 * keyboard notifications to all registered ones. _delegates holds the order and _positions the
 * index of each live entry, so the two must change together. Attaching first asks both sides, then
 * detaches the old delegate, then tells the new one.
 */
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
    return _positions.find(delegate) != _positions.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (delegate == nullptr || isRegistered(delegate)) {
        return;
    }
    // The size before the push is the index the delegate is about to get; null slots count too.
    _positions.emplace(delegate, _delegates.size());
    _delegates.push_back(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (delegate == nullptr) {
        return;
    }
    // The base destructor calls this when the derived part is already gone, so didDetachWithIME()
    // could no longer reach an override.
    if (_attached == delegate) {
        _attached = nullptr;
    }
    const auto found = _positions.find(delegate);
    if (found == _positions.end()) {
        return;
    }
    const std::size_t position = found->second;
    _positions.erase(found);
    forget(position);
}

// Nulls the slot and compacts once nulls make up half the list, which keeps removal constant on
// average. With 4 entries the first removal only leaves a null (2 < 4); the second (4 < 4 fails)
// packs the remaining two.
void IMEDispatcher::forget(std::size_t position) {
    _delegates[position] = nullptr;
    ++_departed;
    if (_departed * 2 < _delegates.size()) {
        return;
    }
    std::size_t kept = 0;
    for (IMEDelegate* each : _delegates) {
        if (each != nullptr) {
            _positions[each] = kept;
            _delegates[kept++] = each;
        }
    }
    _delegates.resize(kept);
    _departed = 0;
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (delegate == nullptr || !isRegistered(delegate)) {
        return false;
    }
    if (_attached != nullptr) {
        if (_attached == delegate) {
            return true;
        }
        // Both are asked before anything changes, so a refusal leaves the current delegate
        // attached.
        if (!_attached->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        IMEDelegate* previous = _attached;
        // Cleared before the hook runs, so text dispatched from inside it does not reach the
        // delegate being detached.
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
    // A delegate told may destroy itself or another: walk a copy, newest
    // first, and skip whoever has left the list meanwhile.
    const std::vector<IMEDelegate*> delegates = _delegates;
    // Nulls are slots awaiting compaction. A delegate registered during the walk is not in the
    // copy and misses this notification.
    for (auto delegate = delegates.rbegin(); delegate != delegates.rend(); ++delegate) {
        if (*delegate != nullptr && isRegistered(*delegate)) {
            ((*delegate)->*notify)(info);
        }
    }
}

}  // namespace lark
