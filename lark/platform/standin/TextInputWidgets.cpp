/*
 * Passes what the user does in a text field or text view on to the delegate, the change handler or
 * the notification centre, skipping a delegate or handler that is not set.
 */
#include "lark/platform/standin/NotificationCenter.h"
#include "lark/platform/standin/TextField.h"
#include "lark/platform/standin/TextView.h"

namespace lark {
namespace standin {

bool TextField::handleLineBreak() {
    if (getDelegate() != nullptr) {
        getDelegate()->textInputShouldReturn(*this);
    }
    return true;
}

void TextField::userDidChangeText() {
    if (_editingChanged) {
        // A copy: the handler may replace itself.
        const std::function<void(TextField&)> handler = _editingChanged;
        handler(*this);
    }
}

void TextView::userDidChangeText() {
    if (getDelegate() != nullptr) {
        getDelegate()->textInputDidChange(*this);
    }
    // Posted with or without a delegate, and after the delegate has been told.
    NotificationCenter::getDefault()->postNotificationName(kUITextViewTextDidChangeNotification, this);
}

}  // namespace standin
}  // namespace lark
