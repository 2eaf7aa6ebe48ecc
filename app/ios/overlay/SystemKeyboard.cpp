/*
 * Holds the keyboard's shown flag, height, language and screen size as process-wide state, and
 * turns changes of the flag into notifications. Showing or hiding flips the flag at once, then
 * queues a "will" and a "did" notification on the main queue. Observers therefore hear of a change
 * after isShown() already reports it.
 */
#include "app/ios/overlay/SystemKeyboard.h"

#include "app/ios/shell/MainDispatchQueue.h"
#include "lark/base/math/Rect.h"
#include "lark/platform/standin/KeyboardNotifications.h"
#include "lark/platform/standin/NotificationCenter.h"

namespace pelu {

namespace {

bool s_keyboardShown = false;
double s_keyboardHeight = 216;
std::string s_keyboardLanguage = "en-US";
double s_keyboardScreenWidth = 960;
double s_keyboardScreenHeight = 640;

// The keyboard animates in and out: its notifications reach observers at
// the run loop's next turn, after the responder change that caused them.
void postKeyboard(const char* name, bool showing) {
    // The size and height are read when the block runs, not when it is queued, so a setHeight()
    // made in between still shapes the frames.
    MainDispatchQueue::main().async([name, showing] {
        const float w = static_cast<float>(s_keyboardScreenWidth);
        const float h = static_cast<float>(s_keyboardScreenHeight);
        const float kh = static_cast<float>(s_keyboardHeight);
        // The hidden frame sits just below the screen and the shown one against its foot. With
        // height 640 and keyboard 216, the tops are at 640 and 424.
        const lark::Rect hiddenFrame(0, h, w, kh);
        const lark::Rect shownFrame(0, h - kh, w, kh);
        std::map<std::string, std::any> info;
        info[lark::standin::kUIKeyboardFrameBeginUserInfoKey] = showing ? hiddenFrame : shownFrame;
        info[lark::standin::kUIKeyboardFrameEndUserInfoKey] = showing ? shownFrame : hiddenFrame;
        info[lark::standin::kUIKeyboardAnimationDurationUserInfoKey] = 0.25;
        lark::standin::NotificationCenter::getDefault()->postNotificationName(name, nullptr, std::move(info));
    });
}

}  // namespace

void SystemKeyboard::show() {
    // A repeated show posts nothing, as when focus moves between fields while the keyboard is up.
    if (s_keyboardShown) {
        return;
    }
    s_keyboardShown = true;
    postKeyboard(lark::standin::kUIKeyboardWillShowNotification, true);
    postKeyboard(lark::standin::kUIKeyboardDidShowNotification, true);
}

void SystemKeyboard::hide() {
    if (!s_keyboardShown) {
        return;
    }
    s_keyboardShown = false;
    postKeyboard(lark::standin::kUIKeyboardWillHideNotification, false);
    postKeyboard(lark::standin::kUIKeyboardDidHideNotification, false);
}

bool SystemKeyboard::isShown() {
    return s_keyboardShown;
}

void SystemKeyboard::setHeight(double height) {
    s_keyboardHeight = height;
}

double SystemKeyboard::height() {
    return s_keyboardHeight;
}

void SystemKeyboard::setPrimaryLanguage(const std::string& language) {
    s_keyboardLanguage = language;
}

const std::string& SystemKeyboard::primaryLanguage() {
    return s_keyboardLanguage;
}

void SystemKeyboard::setScreenSize(double width, double height) {
    s_keyboardScreenWidth = width;
    s_keyboardScreenHeight = height;
}

// Posts no hide notifications, and leaves the screen size and any blocks already queued as they
// are.
void SystemKeyboard::reset() {
    s_keyboardShown = false;
    s_keyboardHeight = 216;
    s_keyboardLanguage = "en-US";
}

}  // namespace pelu
