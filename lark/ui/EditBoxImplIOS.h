// The platform implementation of an edit box: drives one native text
// widget companion (made through the factory the shell installs) that sits
// over the box while its text is edited, and receives the companion's
// editing happenings. Without an installed factory the box still shows its
// labels and simply never edits.
#pragma once

#include <memory>
#include <string>

#include "lark/platform/ios/EditBoxCompanion.h"
#include "lark/ui/EditBoxImplCommon.h"

namespace lark {
namespace ui {

class EditBoxImplIOS : public EditBoxImplCommon, public EditBoxCompanionClient {
public:
    explicit EditBoxImplIOS(EditBox* editBox);
    ~EditBoxImplIOS() override;

    bool isEditingActive() override;
    void moveForKeyboard(float duration, float distance) override;
    // The companion's text without object replacement characters (U+FFFC)
    // that dictation leaves behind.
    const char* getText() override;

    // EditBoxCompanionClient.
    void dispatchEditingBegan() override { EditBoxImplCommon::dispatchEditingBegan(); }
    void dispatchTextChanged(const std::string& text) override {
        EditBoxImplCommon::dispatchTextChanged(text);
    }
    void dispatchEditingEnded(const std::string& text, int action) override {
        EditBoxImplCommon::dispatchEditingEnded(text, action);
    }
    int getMaxLength() const override { return _maxLength; }
    int getMaxLength() override { return _maxLength; }
    void refreshIdleLabel() override { refreshLabels(); }

    EditBoxCompanion* getCompanion() const { return _companion.get(); }

protected:
    void createNativeView(const Rect& frame) override;
    void applyNativeFont(const char* fontName, int fontSize) override;
    void applyNativeFontColor(const Color4B& color) override;
    void applyNativePlaceholderFont(const char* fontName, int fontSize) override;
    void applyNativePlaceholderFontColor(const Color4B& color) override;
    void applyNativeInputMode(int inputMode) override;
    void applyNativeInputFlag(int inputFlag) override;
    void applyNativeReturnType(int returnType) override;
    void applyNativeTextAlignment(int alignment) override;
    void applyNativeText(const char* text) override;
    void applyNativePlaceHolder(const char* text) override;
    void applyNativeVisible(bool visible) override;
    void applyNativeFrame(const Rect& rect) override;
    std::string nativeDefaultFontName() override;
    void openNativeKeyboard() override;
    void closeNativeKeyboard() override;

private:
    // Name reduced to its last path component without extension, and the
    // point size the native widget uses for a label size (-1: two thirds of
    // the native frame's height).
    std::string nativeFontName(const char* fontName) const;
    float nativeFontSize(int fontSize) const;

    std::unique_ptr<EditBoxCompanion> _companion;
    Rect _nativeFrame;
    std::string _textWithoutPlaceholders;
};

}  // namespace ui
}  // namespace lark
