// What every edit box implementation shares: the two engine labels shown
// while the box is not being edited (the text, masked for passwords, and
// the placeholder), their layout inside the box, the native view kept over
// the box, and native editing happenings turned into delegate calls. The
// native operations are the platform's.
#pragma once

#include <string>

#include "lark/base/math/Rect.h"
#include "lark/ui/EditBoxImpl.h"

namespace lark {

class Label;

namespace ui {

class EditBoxImplCommon : public EditBoxImpl {
public:
    explicit EditBoxImplCommon(EditBox* editBox);
    ~EditBoxImplCommon() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(int inputMode) override;
    void setInputFlag(int inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxLength; }
    void setTextHorizontalAlignment(int alignment) override;
    void setReturnType(int returnType) override;
    void setText(const char* text) override;
    const char* getText() override { return _text.c_str(); }
    void setPlaceHolder(const char* text) override;
    void moveForKeyboard(float /*duration*/, float /*distance*/) override {}
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& /*position*/) override {}
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& /*anchorPoint*/) override {}
    void updatePosition(float /*dt*/) override {}
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;

    virtual void refreshLabels();
    virtual void finishEditing(const std::string& text);

    // Called by the native view, on the main thread. Nothing reaches the
    // delegate once the box is being destroyed.
    void dispatchEditingBegan();
    void dispatchTextChanged(const std::string& text);
    void dispatchEditingEnded(const std::string& text, int action);

    Label* getLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _placeholderLabel; }

protected:
    virtual void createNativeView(const Rect& frame) = 0;
    virtual void applyNativeFont(const char* fontName, int fontSize) = 0;
    virtual void applyNativeFontColor(const Color4B& color) = 0;
    virtual void applyNativePlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void applyNativePlaceholderFontColor(const Color4B& color) = 0;
    virtual void applyNativeInputMode(int inputMode) = 0;
    virtual void applyNativeInputFlag(int inputFlag) = 0;
    virtual void applyNativeReturnType(int returnType) = 0;
    virtual void applyNativeTextAlignment(int alignment) = 0;
    virtual void applyNativeText(const char* text) = 0;
    virtual void applyNativePlaceHolder(const char* text) = 0;
    virtual void applyNativeVisible(bool visible) = 0;
    virtual void applyNativeFrame(const Rect& rect) = 0;
    virtual std::string nativeDefaultFontName() = 0;
    virtual void openNativeKeyboard() = 0;
    virtual void closeNativeKeyboard() = 0;
    virtual void applyNativeMaxLength(int /*maxLength*/) {}

    // Set by the owner before it tears the native view down, so that the
    // view's last happenings reach nobody.
    void beginTeardown() { _tearingDown = true; }

    void showInactiveText(const char* text);
    void placeLabels(const Size& size);

    Label* _label = nullptr;
    Label* _placeholderLabel = nullptr;
    int _editBoxInputMode = 6;
    int _editBoxInputFlag = 4;
    int _keyboardReturnType = 0;
    int _alignment = 0;
    std::string _text;
    std::string _placeHolder;
    Color4B _colText = Color4B(255, 255, 255, 255);
    Color4B _colPlaceHolder = Color4B(166, 166, 166, 255);
    int _maxLength = -1;
    Size _contentSize;
    bool _tearingDown = false;

private:
    void createLabels(const Size& size);
};

}  // namespace ui
}  // namespace lark
