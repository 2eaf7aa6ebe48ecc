// The native half of an edit box: owns the one native text widget (a
// single-line field or a multi-line view) that edits the edit box's text
// over the GL surface view while the keyboard is open.
//
// It turns the edit box's input mode, input flag and return type into the
// widget's keyboard settings, enforces the maximum length (in UTF-16 units,
// never splitting a surrogate pair), and reports editing began, text
// changed and editing ended (with the end action) to the edit box through
// EditBoxCompanionClient. The edit box (UI layer) creates it through the
// factory the shell installs (installFactory). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "lark/base/math/Rect.h"
#include "lark/platform/ios/EditBoxCompanion.h"
#include "lark/platform/standin/TextInputView.h"

namespace lark {

class LKEAGLView;
namespace standin {
class TextField;
}

class UIEditBoxImplIOS_objc : public EditBoxCompanion, public standin::TextInputDelegate {
public:
    // Makes createEditBoxCompanion hand out instances of this class.
    static void installFactory();

    // `frame` in the surface view's points; `editBox` is not owned and
    // must outlive this object.
    UIEditBoxImplIOS_objc(const Rect& frame, EditBoxCompanionClient* editBox);
    ~UIEditBoxImplIOS_objc() override;
    UIEditBoxImplIOS_objc(const UIEditBoxImplIOS_objc&) = delete;
    UIEditBoxImplIOS_objc& operator=(const UIEditBoxImplIOS_objc&) = delete;

    void createSingleLineTextField();
    void createMultiLineTextField();
    // Installs `textInput` in place of the current widget, carrying the
    // current one's colour, text, placeholder and font over; null only
    // removes the current one.
    void setTextInput(const std::shared_ptr<standin::TextInputView>& textInput);
    standin::TextInputView* getTextInput() const { return _textInput.get(); }

    // EditBoxCompanion.
    void setInputMode(int mode) override;
    void setInputFlag(int flag) override;
    void setReturnType(int type) override;
    void setFont(const std::string& name, float size) override;
    void setTextColor(const Color4B& color) override;
    void setPlaceholderFont(const std::string& name, float size) override;
    void setPlaceholderTextColor(const Color4B& color) override;
    void setPlaceHolder(const std::string& placeholder) override;
    void setText(const std::string& text) override;
    void setTextHorizontalAlignment(int alignment) override;
    std::string text() const override;
    void setVisible(bool visible) override;
    std::string getDefaultFontName() const override;
    void updateFrame(const Rect& frame) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    bool isEditState() const override { return _editState; }
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) override;

    void setKeyboardType(standin::KeyboardType type);
    // 0 none; after Return: 1 for return type next, 3 for go or send, else 0.
    int getEndAction() const;
    // Lets the surface view re-run its keyboard handling for this box.
    void animationSelector();

    bool isReturnPressed() const { return _returnPressed; }
    int getDataInputMode() const { return _dataInputMode; }
    int getKeyboardReturnType() const { return _keyboardReturnType; }
    const Rect& getFrameRect() const { return _frameRect; }

    // The widget's delegate calls.
    bool textInputShouldBeginEditing(standin::TextInputView& view) override;
    bool textInputShouldEndEditing(standin::TextInputView& view) override;
    bool textInputShouldReturn(standin::TextInputView& view) override;
    bool textInputShouldChange(standin::TextInputView& view, std::size_t location, std::size_t length,
                               const std::u16string& replacement) override;
    void textInputDidChange(standin::TextInputView& view) override;
    // The single-line field's editing-changed event.
    void textChanged(standin::TextInputView& view);

private:
    static LKEAGLView* surfaceView();

    bool _editState = false;
    bool _returnPressed = false;
    int _dataInputMode = 5;
    int _keyboardReturnType = 0;
    std::shared_ptr<standin::TextInputView> _textInput;
    EditBoxCompanionClient* _editBox;
    Rect _frameRect;
};

}  // namespace lark
