/*
 * Runs a text input bar that follows the system keyboard and reports to scripts through
 * ZODudovozi::callback. Attaching a view lays out the controls and registers the keyboard
 * observers; opening the bar then only focuses the field. The toolbar and background are revealed
 * and hidden by the keyboard notifications, not by the calls that start or end input. Return, the
 * OK button and a touch on the background all end in btnDoneClick(), while Cancel has its own
 * path.
 */
#include "app/ios/overlay/ZRKeyBoard2.h"

#include "app/ios/overlay/SystemKeyboard.h"
#include "app/ios/shell/ZODudovozi.h"
#include "lark/base/Log.h"
#include "lark/base/math/Rect.h"
#include "lark/platform/standin/KeyboardNotifications.h"

namespace pelu {

ZRKeyBoard2& ZRKeyBoard2::ZRInstance() {
    static ZRKeyBoard2 overlay;
    return overlay;
}

void ZRKeyBoard2::initzrKeyBoardWithView(RootView* view) {
    _keyboardy = 0;
    _zrView = view;
    // A null view is stored, but the controls and observers are left as they were; the handlers
    // that need the view test for null.
    if (view == nullptr) {
        return;
    }
    // The keyboard's frames are computed from this size, so it has to match the view the toolbar
    // is placed in.
    SystemKeyboard::setScreenSize(view->width(), view->height());
    ZRBgView();
    ZRinputAccessoryView();
    ZRnotification();
}

void ZRKeyBoard2::ZRBgView() {
    _btnBg.state.frame =
        lark::Rect(0, 0, static_cast<float>(_zrView->width()), static_cast<float>(_zrView->height()));
    _btnBg.title = "";
    _btnBg.state.alpha = 0.1f;
    _btnBg.state.hidden = true;
    _btnBg.touchUpInside = [this] { btnDoneClick(); };
    _hasBackground = true;
}

void ZRKeyBoard2::ZRinputAccessoryView() {
    const auto width = static_cast<float>(_zrView->width());
    const auto height = static_cast<float>(_zrView->height());
    // The 150 points taken off leave room for the two 60-point buttons and 30 more: on a 960-point
    // view the field is 810 wide.
    _textField.state.frame = lark::Rect(0, 0, width - 150, 30);
    _textField.delegate = this;
    _textField.borderStyle = 3;
    _textField.fontSize = 20;
    _textField.clearButtonMode = 3;
    _textField.returnKeyType = 9;
    _textField.tag = kTextFieldTag;
    _btnDone.state.frame = lark::Rect(0, 0, 60, 48);
    _btnDone.title = "确定";
    _btnDone.touchUpInside = [this] { btnDoneClick(); };
    _btnCancel.state.frame = lark::Rect(0, 0, 60, 48);
    _btnCancel.title = "取消";
    _btnCancel.touchUpInside = [this] { btnCancelClick(); };
    // The resting place, hidden: on a 640-point view the top is at 490.
    _viewToolbar.state.frame =
        lark::Rect(0, height - static_cast<float>(kRestingOffset), width, static_cast<float>(kToolbarHeight));
    _viewToolbar.state.hidden = true;
    _viewToolbar.items = {"textField", "done", "cancel"};
}

void ZRKeyBoard2::ZRnotification() {
    auto* center = lark::standin::NotificationCenter::getDefault();
    // Dropping earlier registrations first keeps a second call from having each handler run twice.
    center->removeObserver(this);
    center->addObserver(this, lark::standin::kUIKeyboardWillShowNotification,
                        [this](const lark::standin::Notification& n) { keyboardWillShow(n); });
    center->addObserver(this, lark::standin::kUIKeyboardDidShowNotification,
                        [this](const lark::standin::Notification& n) { keyboardDidShow(n); });
    center->addObserver(this, lark::standin::kUIKeyboardWillHideNotification,
                        [this](const lark::standin::Notification& n) { keyboardWillHide(n); });
}

void ZRKeyBoard2::releasezrKeyBoardNotification() {
    lark::standin::NotificationCenter::getDefault()->removeObserver(this);
}

void ZRKeyBoard2::showkeyboardWithString(const std::string& text) {
    // Must come before becomeFirstResponder(), which refuses a hidden field. setText() bypasses
    // the delegate, so the starting text raises no 211.
    _textField.state.hidden = false;
    _textField.setText(text);
    _textField.becomeFirstResponder();
}

bool ZRKeyBoard2::firstResponderIsOurField() const {
    const OverlayTextField* field = KeyWindow::firstResponderField();
    // Matched by tag rather than by address, so another field with tag 110 would count as ours
    // too.
    return field != nullptr && field->tag == kTextFieldTag;
}

void ZRKeyBoard2::keyboardWillShow(const lark::standin::Notification&) {
    if (firstResponderIsOurField() && _hasBackground && _btnBg.state.hidden) {
        _btnBg.state.hidden = false;
    }
}

void ZRKeyBoard2::keyboardDidShow(const lark::standin::Notification& notification) {
    lark::log("###keyboardDidShow");
    if (!firstResponderIsOurField() || _zrView == nullptr) {
        return;
    }
    const lark::Rect* end = notification.find<lark::Rect>(lark::standin::kUIKeyboardFrameEndUserInfoKey);
    // Without an end frame the height counts as 0, which puts the toolbar at the foot of the view.
    _keyboardy = end != nullptr ? static_cast<int>(end->size.height) : 0;
    lark::log("###keyboardDidShow 110:%d", _keyboardy);
    _viewToolbar.state.hidden = false;
    const std::string& language = SystemKeyboard::primaryLanguage();
    // For these input modes the toolbar is shown but keeps its present frame; only the height is
    // recorded.
    if (language.empty() || language == "emoji") {
        lark::log("表情键盘,不改变输入框位置");
        return;
    }
    // Rests the toolbar on the keyboard's top edge: with a 640-point view and a 216-point
    // keyboard, y is 640 - 216 - 48 = 376, and the bar ends at 424.
    _viewToolbar.state.frame =
        lark::Rect(0, static_cast<float>(_zrView->height() - _keyboardy - kToolbarHeight),
                   static_cast<float>(_zrView->width()), static_cast<float>(kToolbarHeight));
}

void ZRKeyBoard2::keyboardWillHide(const lark::standin::Notification&) {
    if (_hasBackground) {
        _btnBg.state.hidden = true;
    }
    _viewToolbar.state.hidden = true;
    if (_zrView != nullptr) {
        _viewToolbar.state.frame =
            lark::Rect(0, static_cast<float>(_zrView->height() - kRestingOffset),
                       static_cast<float>(_zrView->width()), static_cast<float>(kToolbarHeight));
    }
    _keyboardy = 0;
    // Runs a run-loop turn after the resignation. When btnDoneClick() ended the input it has
    // already emptied the field, so this second 213 carries an empty string.
    ZODudovozi::callback(213, _textField.text());
    lark::log("###keyboardWillHide");
}

void ZRKeyBoard2::btnDoneClick() {
    // Reported before anything else, because the text is cleared at the end of this method.
    ZODudovozi::callback(213, _textField.text());
    // Read before endEditing(), which is there to take the focus away.
    const bool wasFirstResponder = _textField.isFirstResponder();
    if (_zrView != nullptr) {
        _zrView->endEditing();
    }
    if (wasFirstResponder) {
        if (_zrView != nullptr) {
            _zrView->endEditing();
        }
        lark::log("###btnDoneClick self.textField.isFirstResponder");
    } else {
        lark::log("###btnDoneClick self.textField.isFirstResponder else");
    }
    _textField.setText("");
}

// Leaves the text in the field; the next showkeyboardWithString() replaces it.
void ZRKeyBoard2::btnCancelClick() {
    const bool wasFirstResponder = _textField.isFirstResponder();
    if (_zrView != nullptr) {
        _zrView->endEditing();
        if (wasFirstResponder) {
            _zrView->endEditing();
        }
    }
    ZODudovozi::callback(216, "");
}

bool ZRKeyBoard2::shouldChangeCharacters(OverlayTextField& field, std::size_t, std::size_t,
                                         const std::string& replacement) {
    // Sends the text as it stands before the edit: typing "b" after "a" reports "a".
    ZODudovozi::callback(211, field.text());
    if (replacement == "\n") {
        lark::log("###即按下return");
        btnDoneClick();
        // Refusing the change stops insertText() from appending the newline to the field
        // btnDoneClick() has just cleared. Only a replacement that is exactly "\n" counts as
        // return.
        return false;
    }
    return true;
}

bool ZRKeyBoard2::shouldReturn(OverlayTextField&) {
    btnDoneClick();
    lark::log("###textFieldShouldReturn");
    return true;
}

void ZRKeyBoard2::detach() {
    // Goes first, so the hide notifications queued by the resignation below find no observer here
    // and send no 213.
    releasezrKeyBoardNotification();
    _textField.resignFirstResponder();
    _textField.setText("");
    _zrView = nullptr;
    _keyboardy = 0;
    _hasBackground = false;
    _viewToolbar.state = OverlayViewState();
    _btnBg.state = OverlayViewState();
}

}  // namespace pelu
