/*
 * Forwards registration and attach requests to the shared dispatcher, which calls back the can and
 * did hooks; constructing a delegate therefore creates the dispatcher if needed.
 */
#include "lark/platform/IMEDelegate.h"

#include "lark/platform/IMEDispatcher.h"

namespace lark {

IMEDelegate::IMEDelegate() {
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

IMEDelegate::~IMEDelegate() {
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME() {
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME() {
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

}  // namespace lark
