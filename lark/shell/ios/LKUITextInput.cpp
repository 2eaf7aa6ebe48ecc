/*
 * Both widgets inset their text through one padding function, and the multi-line one also runs its
 * placeholder. The label holds the only copy of the placeholder text, so an empty string means
 * there is nothing to show. Text changes reach textChanged through the notification or from
 * setUTF16Text and fade the label, while drawRect shows it at once.
 */
#include "lark/shell/ios/LKUITextInput.h"

#include "lark/scene/Director.h"
#include "lark/shell/GLView.h"

namespace lark {

namespace {

// A 100 x 8 rectangle at the origin with an inset of 5 becomes 90 wide at (5, 5); its height would
// be -2 and is held at 0.
Rect insetRectEvenly(const Rect& bounds, float inset) {
    const float width = bounds.size.width - 2.0f * inset;
    const float height = bounds.size.height - 2.0f * inset;
    return Rect(bounds.origin.x + inset, bounds.origin.y + inset, width > 0.0f ? width : 0.0f,
                height > 0.0f ? height : 0.0f);
}

}  // namespace

float lkuiTextPadding() {
    constexpr float kPaddingInGLPixels = 5.0f;
    const auto* view = dynamic_cast<const GLView*>(Director::getInstance()->getOpenGLView());
    // Written as a negated comparison so that a NaN factor takes the fallback too, along with zero
    // and negative ones. A horizontal scale of 0.5 with a factor of 2 gives 5 x 0.5 / 2 = 1.25.
    if (view == nullptr || !(view->getContentScaleFactor() > 0.0f)) {
        return kPaddingInGLPixels;
    }
    return kPaddingInGLPixels * view->getScaleX() / view->getContentScaleFactor();
}

LKUISingleLineTextField::LKUISingleLineTextField(const Rect& frame) {
    setFrame(frame);
}

Rect LKUISingleLineTextField::textRectForBounds(const Rect& bounds) const {
    return insetRectEvenly(bounds, lkuiTextPadding());
}

LKUIMultilineTextField::LKUIMultilineTextField(const Rect& frame) {
    setFrame(frame);
    // From any text view, as the platform lets it: the label only follows
    // this view's own text.
    standin::NotificationCenter::getDefault()->addObserver(
        this, standin::kUITextViewTextDidChangeNotification,
        [this](const standin::Notification& /*notification*/) { textChanged(); });
}

LKUIMultilineTextField::~LKUIMultilineTextField() {
    // The observer's callback captures this view, so it must be gone before the view is.
    standin::NotificationCenter::getDefault()->removeObserver(this);
}

standin::Label* LKUIMultilineTextField::getPlaceholderLabel() {
    if (_placeHolderLabel == nullptr) {
        const float padding = lkuiTextPadding();
        _placeHolderLabel = std::make_unique<standin::Label>();
        // The zero height is provisional: setPlaceholder fits the label to its text.
        _placeHolderLabel->setFrame(Rect(padding, padding, getBounds().size.width - 2.0f * padding, 0.0f));
        _placeHolderLabel->setWrapsWords(true);
        _placeHolderLabel->setNumberOfLines(0);
        if (getFont()) {
            _placeHolderLabel->setFont(*getFont());
        }
        _placeHolderLabel->setClearBackground(true);
        _placeHolderLabel->setTextColor(Color4B(170, 170, 170, 255));
        _placeHolderLabel->setAlpha(0.0f);
    }
    return _placeHolderLabel.get();
}

std::string LKUIMultilineTextField::getPlaceholder() const {
    return _placeHolderLabel != nullptr ? _placeHolderLabel->getText() : std::string();
}

void LKUIMultilineTextField::setPlaceholder(const std::string& placeholder) {
    standin::Label* label = getPlaceholderLabel();
    label->setText(placeholder);
    label->sizeToFit();
}

void LKUIMultilineTextField::setUTF16Text(const std::u16string& text) {
    standin::TextView::setUTF16Text(text);
    textChanged();
}

void LKUIMultilineTextField::textChanged() {
    // Returning here also avoids getPlaceholderLabel, which would create a label for a view that
    // has no placeholder.
    if (getPlaceholder().empty()) {
        return;
    }
    getPlaceholderLabel()->animateAlpha(getLength() > 0 ? 0.0f : 1.0f, kPlaceholderFadeSeconds);
}

void LKUIMultilineTextField::drawRect() {
    // The label starts out transparent, and setting a placeholder does not change that, so an
    // empty view first shows it here.
    if (getLength() == 0 && !getPlaceholder().empty()) {
        getPlaceholderLabel()->setAlpha(1.0f);
    }
}

void LKUIMultilineTextField::layoutSubviews() {
    if (!getPlaceholder().empty()) {
        getPlaceholderLabel()->setAtBack(true);
    }
}

Rect LKUIMultilineTextField::textRectForBounds(const Rect& bounds) const {
    return insetRectEvenly(bounds, lkuiTextPadding());
}

}  // namespace lark
