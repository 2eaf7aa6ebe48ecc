// Names and user-info keys of the platform keyboard's notifications, posted
// on the default notification centre. The frames are lark::Rect in the
// receiving view's points (y down from the top), the duration a double in
// seconds.
#pragma once

namespace lark {
namespace standin {

constexpr const char kUIKeyboardWillShowNotification[] = "UIKeyboardWillShowNotification";
constexpr const char kUIKeyboardDidShowNotification[] = "UIKeyboardDidShowNotification";
constexpr const char kUIKeyboardWillHideNotification[] = "UIKeyboardWillHideNotification";
constexpr const char kUIKeyboardDidHideNotification[] = "UIKeyboardDidHideNotification";

constexpr const char kUIKeyboardFrameBeginUserInfoKey[] = "UIKeyboardFrameBeginUserInfoKey";
constexpr const char kUIKeyboardFrameEndUserInfoKey[] = "UIKeyboardFrameEndUserInfoKey";
constexpr const char kUIKeyboardAnimationDurationUserInfoKey[] = "UIKeyboardAnimationDurationUserInfoKey";

}  // namespace standin
}  // namespace lark
