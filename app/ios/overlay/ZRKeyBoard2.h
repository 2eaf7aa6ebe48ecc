// The input bar scripts use for free text (command 1000): a toolbar holding
// a text field, an OK ("确定") and a Cancel ("取消") button, resting hidden
// at the foot of the root view and raised just above the keyboard while the
// player types, with a nearly transparent button over the whole view
// behind it that ends input when touched. It reports to scripts: 211 with
// the field's text before each change, 213 when input ends (once from the
// button and once more as the keyboard hides: scripts accept a repeated
// 213), 216 when it is cancelled. Main thread only.
#pragma once

#include <string>

#include "app/ios/overlay/OverlayControls.h"
#include "app/ios/shell/RootViewController.h"
#include "lark/platform/standin/NotificationCenter.h"

namespace pelu {

class ZRKeyBoard2 : public OverlayTextFieldDelegate {
public:
    static constexpr int kTextFieldTag = 110;
    static constexpr double kToolbarHeight = 48;
    // The toolbar's resting place: this far above the view's foot.
    static constexpr double kRestingOffset = 150;

    static ZRKeyBoard2& ZRInstance();

    void initzrKeyBoardWithView(RootView* view);
    void showkeyboardWithString(const std::string& text);
    void btnDoneClick();
    void btnCancelClick();
    void bgViewEvent() { btnDoneClick(); }

    void addzrKeyBoardNotification() { ZRnotification(); }
    void ZRnotification();
    void releasezrKeyBoardNotification();

    int keyboardy() const { return _keyboardy; }
    RootView* zrView() const { return _zrView; }
    OverlayTextField& textField() { return _textField; }
    OverlayButton& btnDone() { return _btnDone; }
    OverlayButton& btnCancel() { return _btnCancel; }
    OverlayButton& btnBg() { return _btnBg; }
    OverlayToolbar& viewToolbar() { return _viewToolbar; }
    bool isAttached() const { return _zrView != nullptr; }

    // Text-field delegate.
    bool shouldChangeCharacters(OverlayTextField& field, std::size_t location, std::size_t length,
                                const std::string& replacement) override;
    bool shouldReturn(OverlayTextField& field) override;

    // Tests: back to a detached, empty overlay.
    void detach();

private:
    ZRKeyBoard2() = default;

    void ZRBgView();
    void ZRinputAccessoryView();
    void keyboardWillShow(const lark::standin::Notification& notification);
    void keyboardDidShow(const lark::standin::Notification& notification);
    void keyboardWillHide(const lark::standin::Notification& notification);
    bool firstResponderIsOurField() const;

    int _keyboardy = 0;
    RootView* _zrView = nullptr;
    OverlayTextField _textField;
    OverlayButton _btnDone;
    OverlayButton _btnCancel;
    OverlayButton _btnBg;
    OverlayToolbar _viewToolbar;
    bool _hasBackground = false;
};

}  // namespace pelu
