// The platform's single-line text field (stand-in): a text input view with
// its own placeholder, a border style, a vertical content alignment and an
// editing-changed control event. Return typed into it asks the delegate
// (textInputShouldReturn) instead of inserting a line break.
#pragma once

#include <functional>
#include <string>

#include "lark/platform/standin/TextInputView.h"

namespace lark {
namespace standin {

class TextField : public TextInputView {
public:
    enum class VerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

    TextField() : TextInputView({"UITextField", "UIControl", "UIView"}) {}

    std::string getPlaceholder() const override { return _placeholder; }
    void setPlaceholder(const std::string& placeholder) override { _placeholder = placeholder; }

    VerticalAlignment getContentVerticalAlignment() const { return _verticalAlignment; }
    void setContentVerticalAlignment(VerticalAlignment alignment) { _verticalAlignment = alignment; }
    bool hasBorder() const { return _border; }
    void setBorder(bool border) { _border = border; }

    // The control event sent after every change the user makes.
    void setEditingChangedHandler(std::function<void(TextField&)> handler) {
        _editingChanged = std::move(handler);
    }

protected:
    explicit TextField(std::vector<std::string> classChain) : TextInputView(std::move(classChain)) {}
    bool handleLineBreak() override;
    void userDidChangeText() override;

private:
    std::string _placeholder;
    VerticalAlignment _verticalAlignment = VerticalAlignment::Top;
    bool _border = true;
    std::function<void(TextField&)> _editingChanged;
};

}  // namespace standin
}  // namespace lark
