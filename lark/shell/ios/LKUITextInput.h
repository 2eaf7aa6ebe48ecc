// The edit box's two native text widgets: a single-line field and a
// multi-line view with a placeholder label, both insetting their text by
// the padding p = 5 x the GL view's horizontal scale / its content scale
// factor, so the text lines up with the idle label the edit box draws.
#pragma once

#include <memory>
#include <string>

#include "lark/platform/standin/Label.h"
#include "lark/platform/standin/NotificationCenter.h"
#include "lark/platform/standin/TextField.h"
#include "lark/platform/standin/TextView.h"

namespace lark {

// The padding above, from the director's GL view (5 without one).
float lkuiTextPadding();

class LKUISingleLineTextField : public standin::TextField {
public:
    explicit LKUISingleLineTextField(const Rect& frame);

    Rect textRectForBounds(const Rect& bounds) const override;
};

class LKUIMultilineTextField : public standin::TextView {
public:
    // Animation of the placeholder's alpha, in seconds.
    static constexpr double kPlaceholderFadeSeconds = 0.25;

    explicit LKUIMultilineTextField(const Rect& frame);
    ~LKUIMultilineTextField() override;

    // Created on first use.
    standin::Label* getPlaceholderLabel() override;
    std::string getPlaceholder() const override;
    void setPlaceholder(const std::string& placeholder) override;

    void setUTF16Text(const std::u16string& text) override;
    // Fades the placeholder out when there is text, in when there is none.
    void textChanged();
    // What drawing does before drawing the text.
    void drawRect();
    void layoutSubviews();

    Rect textRectForBounds(const Rect& bounds) const override;

private:
    std::unique_ptr<standin::Label> _placeHolderLabel;
};

}  // namespace lark
