// The input-method dispatcher: hands typed text and keyboard notifications
// from the platform to the engine's text-input clients (IMEDelegate).
//
// Delegates register themselves; the newest stands first in the list.
// The one attached delegate receives insertions, deletions and content
// queries; keyboard notifications go to every registered delegate in list
// order. A delegate may unregister while it is being told. Registering,
// unregistering and the check take constant time (on average): every text
// field is a delegate, and a screen may hold tens of thousands. Main thread
// only.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/platform/IMEDelegate.h"

namespace lark {

class IMEDispatcher {
public:
    // Made on first use; lives until the process ends.
    static IMEDispatcher* sharedDispatcher();

    // Null or an already registered delegate is ignored.
    void addDelegate(IMEDelegate* delegate);
    // An attached delegate is forgotten without being told.
    void removeDelegate(IMEDelegate* delegate);

    // False when the delegate is not registered or a side refuses.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    // False unless the delegate is the attached one and agrees.
    bool detachDelegateWithIME(IMEDelegate* delegate);

    // Ignored for null text, a length of 0, or no attached delegate.
    void dispatchInsertText(const char* text, std::size_t length);
    void dispatchDeleteBackward();
    // The attached delegate's text; empty without one.
    std::string getContentText();

    void dispatchKeyboardWillShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(KeyboardNotificationInfo& info);

    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

private:
    IMEDispatcher() = default;

    bool isRegistered(const IMEDelegate* delegate) const;
    void broadcast(KeyboardNotificationInfo& info, void (IMEDelegate::*notify)(KeyboardNotificationInfo&));

    void forget(std::size_t position);

    // Oldest first; a delegate that left is a null until the next
    // compaction, which comes once nulls are half of the list.
    std::vector<IMEDelegate*> _delegates;
    // Each registered delegate's position in _delegates.
    std::unordered_map<const IMEDelegate*, std::size_t> _positions;
    std::size_t _departed = 0;
    IMEDelegate* _attached = nullptr;
};

}  // namespace lark
