// The platform's multi-line text view (stand-in): a text input view where
// Return inserts a line break. After every change the user makes it tells
// its delegate and posts "UITextViewTextDidChangeNotification" (object: the
// view) on the default notification centre.
#pragma once

#include <string>
#include <vector>

#include "lark/platform/standin/TextInputView.h"

namespace lark {
namespace standin {

constexpr const char kUITextViewTextDidChangeNotification[] = "UITextViewTextDidChangeNotification";

class TextView : public TextInputView {
public:
    TextView() : TextInputView({"UITextView", "UIScrollView", "UIView"}) {}

protected:
    explicit TextView(std::vector<std::string> classChain) : TextInputView(std::move(classChain)) {}
    void userDidChangeText() override;
};

}  // namespace standin
}  // namespace lark
