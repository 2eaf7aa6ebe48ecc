/*
 * Runs the platform-independent half of an edit box: two labels shown while it is idle and a
 * native view that takes their place during editing. Settings reach the native view through the
 * applyNative hooks, and fonts and colours go to the labels as well. openKeyboard swaps the labels
 * for the native view, which reports back through the dispatch methods until dispatchEditingEnded
 * restores the labels. The shared state is _text, written by setText and by the dispatches that
 * carry text; refreshLabels picks the visible label from it. initWithSize must come before the
 * setters, which use the labels without a null test.
 */
#include "lark/ui/EditBoxImplCommon.h"

#include "lark/base/ScopedRetain.h"
#include "lark/base/StringUtils.h"
#include "lark/text/Label.h"
#include "lark/ui/EditBox.h"
#include "lark/ui/EditBoxDelegate.h"
#include "lark/ui/Helper.h"

namespace lark {
namespace ui {

namespace {

constexpr float kEditBoxLabelPadding = 5.0f;
constexpr int kEditBoxLabelZOrder = 9999;
// Shown once per character of a password while the box is not edited.
constexpr const char* kEditBoxPasswordMask = "\xE2\x97\x8F";

}  // namespace

EditBoxImplCommon::EditBoxImplCommon(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplCommon::~EditBoxImplCommon() = default;

bool EditBoxImplCommon::initWithSize(const Size& size) {
    // The order matters: createLabels sets fonts on the native view as well, so that view comes
    // first, and setContentSize positions the labels, so they must exist by then.
    createNativeView(Rect(0.0f, 0.0f, size.width, size.height));
    createLabels(size);
    setContentSize(size);
    return true;
}

// The box holds both labels as children, and the pointers kept here are plain ones. The top-left
// anchor means that label positions name their upper left corner.
void EditBoxImplCommon::createLabels(const Size& size) {
    const std::string font = nativeDefaultFontName();

    _label = Label::create();
    _label->setAnchorPoint(Vec2(0.0f, 1.0f));
    _label->setOverflow(Label::Overflow::CLAMP);
    _label->setVisible(false);
    _editBox->addChild(_label, kEditBoxLabelZOrder);

    _placeholderLabel = Label::create();
    _placeholderLabel->setAnchorPoint(Vec2(0.0f, 1.0f));
    _placeholderLabel->setColor(Color3B(166, 166, 166));
    _placeholderLabel->enableWrap(false);
    _editBox->addChild(_placeholderLabel, kEditBoxLabelZOrder);

    // Two thirds of the box height, cut to a whole number: a height of 40 gives a font size of 26.
    // This must follow the creation of both labels, whose transforms the font setters read.
    const int fontSize = static_cast<int>(size.height * 2.0f / 3.0f);
    setFont(font.c_str(), fontSize);
    setPlaceholderFont(font.c_str(), fontSize);
}

void EditBoxImplCommon::placeLabels(const Size& size) {
    _label->setDimensions(size.width, size.height);
    // The height is needed to centre the placeholder by its top edge. In a box 40 high, a
    // placeholder 20 high gets its top at (40 + 20) / 2 = 30 and so covers 10 to 30.
    const float placeholderHeight = _placeholderLabel->getContentSize().height;
    // Mode 0 is ANY_TEXT, the multi-line mode: text wraps and starts at the top. Every other mode
    // is a single line centred vertically; there the text label spans the full box height and its
    // own alignment does the centring.
    if (_editBoxInputMode == 0) {
        _label->setPosition(Vec2(kEditBoxLabelPadding, size.height - kEditBoxLabelPadding));
        _label->setVerticalAlignment(TextVAlignment::TOP);
        _label->enableWrap(true);
        _placeholderLabel->setPosition(Vec2(kEditBoxLabelPadding, size.height - kEditBoxLabelPadding));
        _placeholderLabel->setVerticalAlignment(TextVAlignment::TOP);
    } else {
        _label->enableWrap(false);
        _label->setPosition(Vec2(kEditBoxLabelPadding, size.height));
        _label->setVerticalAlignment(TextVAlignment::CENTER);
        _placeholderLabel->setPosition(Vec2(kEditBoxLabelPadding, (size.height + placeholderHeight) * 0.5f));
        _placeholderLabel->setVerticalAlignment(TextVAlignment::CENTER);
    }
}

// --- settings

void EditBoxImplCommon::setFont(const char* fontName, int fontSize) {
    const std::string name = fontName != nullptr ? fontName : "";
    // The native view does not inherit the scene's scale, so the size is multiplied by the
    // horizontal term of the label's world transform. Size 24 under a scale of 1.5 becomes 36. The
    // label keeps the unscaled size, as the scene scales it when drawing.
    applyNativeFont(name.c_str(), static_cast<int>(static_cast<float>(fontSize) *
                                                   _label->getNodeToWorldAffineTransform().a));
    // An empty name or a size of zero or less leaves that property of the label as it was, so
    // either can be changed alone.
    if (!name.empty()) {
        _label->setSystemFontName(name);
    }
    if (fontSize > 0) {
        _label->setSystemFontSize(static_cast<float>(fontSize));
    }
}

void EditBoxImplCommon::setPlaceholderFont(const char* fontName, int fontSize) {
    const std::string name = fontName != nullptr ? fontName : "";
    applyNativePlaceholderFont(name.c_str(),
                               static_cast<int>(static_cast<float>(fontSize) *
                                                _placeholderLabel->getNodeToWorldAffineTransform().a));
    if (!name.empty()) {
        _placeholderLabel->setSystemFontName(name);
    }
    if (fontSize > 0) {
        _placeholderLabel->setSystemFontSize(static_cast<float>(fontSize));
    }
}

void EditBoxImplCommon::setFontColor(const Color4B& color) {
    applyNativeFontColor(color);
    _label->setTextColor(color);
}

void EditBoxImplCommon::setPlaceholderFontColor(const Color4B& color) {
    applyNativePlaceholderFontColor(color);
    _placeholderLabel->setTextColor(color);
}

void EditBoxImplCommon::setInputMode(int inputMode) {
    _editBoxInputMode = inputMode;
    applyNativeInputMode(inputMode);
    // The mode decides between the wrapped and the centred layout, so the labels are placed again.
    placeLabels(_editBox->getContentSize());
}

void EditBoxImplCommon::setInputFlag(int inputFlag) {
    _editBoxInputFlag = inputFlag;
    applyNativeInputFlag(inputFlag);
}

void EditBoxImplCommon::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    applyNativeMaxLength(maxLength);
}

void EditBoxImplCommon::setTextHorizontalAlignment(int alignment) {
    _alignment = alignment;
    applyNativeTextAlignment(alignment);
}

void EditBoxImplCommon::setReturnType(int returnType) {
    _keyboardReturnType = returnType;
    applyNativeReturnType(returnType);
}

void EditBoxImplCommon::setText(const char* text) {
    if (text == nullptr) {
        return;
    }
    applyNativeText(text);
    _text = text;
    refreshLabels();
}

void EditBoxImplCommon::setPlaceHolder(const char* text) {
    if (text == nullptr) {
        return;
    }
    _placeHolder = text;
    _placeholderLabel->setString(_placeHolder);
    applyNativePlaceHolder(text);
}

void EditBoxImplCommon::setVisible(bool visible) {
    // Showing the box brings back a label and not the native view, which only openKeyboard makes
    // visible. Hiding must cover all three, because the native view is not drawn by the scene and
    // would otherwise stay on screen.
    if (visible) {
        refreshLabels();
    } else {
        applyNativeVisible(false);
        _label->setVisible(false);
        _placeholderLabel->setVisible(false);
    }
}

void EditBoxImplCommon::setContentSize(const Size& size) {
    _contentSize = size;
    placeLabels(size);
}

void EditBoxImplCommon::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t flags) {
    // The native view lives outside the scene, so its frame is recomputed in screen coordinates
    // whenever the box's transform has changed.
    if (flags != 0) {
        applyNativeFrame(Helper::convertBoundingBoxToScreen(_editBox));
    }
}

void EditBoxImplCommon::onEnter() {
    const char* text = getText();
    if (text != nullptr) {
        showInactiveText(text);
    }
}

// --- editing

void EditBoxImplCommon::openKeyboard() {
    // The labels go first, so the same text is not seen twice, once in a label and once in the
    // native view.
    _label->setVisible(false);
    _placeholderLabel->setVisible(false);
    applyNativeVisible(true);
    openNativeKeyboard();
}

void EditBoxImplCommon::closeKeyboard() {
    closeNativeKeyboard();
}

// The argument is not needed here, as the caller has already stored the text in _text, from which
// the labels are refreshed.
void EditBoxImplCommon::finishEditing(const std::string& /*text*/) {
    applyNativeVisible(false);
    refreshLabels();
}

void EditBoxImplCommon::showInactiveText(const char* text) {
    const std::string shown = text != nullptr ? text : "";
    // Flag 0 is PASSWORD_TEXT. The mask counts characters and not UTF-8 bytes: a password of three
    // characters that takes four bytes shows three marks.
    if (_editBoxInputFlag == 0) {
        std::string mask;
        const size_t characters = StringUtils::getCharacterCountInUTF8String(shown);
        for (size_t i = 0; i < characters; ++i) {
            mask += kEditBoxPasswordMask;
        }
        _label->setString(mask);
    } else {
        _label->setString(shown);
    }
    const Size labelSize = _label->getContentSize();
    const Size& boxSize = _editBox->getContentSize();
    // Text larger than the box in either direction gets the box's size as its limits, so that the
    // label's clamping cuts it there.
    if (labelSize.width > boxSize.width || labelSize.height > boxSize.height) {
        _label->setDimensions(boxSize.width, boxSize.height);
    }
}

void EditBoxImplCommon::refreshLabels() {
    showInactiveText(_text.c_str());
    const auto alignment = static_cast<TextHAlignment>(_alignment);
    _label->setHorizontalAlignment(alignment);
    _placeholderLabel->setHorizontalAlignment(alignment);
    // Exactly one label is left visible: the text if there is any, otherwise the placeholder.
    _label->setVisible(!_text.empty());
    _placeholderLabel->setVisible(_text.empty());
}

// The box (and so this object and the native view that called) stays alive
// through each delegate call, which may drop the last outside reference to
// it: it goes when the frame's pool drains.
void EditBoxImplCommon::dispatchEditingBegan() {
    // Tested before the hold below, since a box already being destroyed cannot be kept alive by
    // retaining it.
    if (_tearingDown) {
        return;
    }
    const ScopedRetain held(_editBox);
    if (_delegate != nullptr) {
        _delegate->editBoxEditingDidBegin(_editBox);
    }
}

void EditBoxImplCommon::dispatchTextChanged(const std::string& text) {
    if (_tearingDown) {
        return;
    }
    // Stored before the delegate is told, so getText gives the new text inside the callback. The
    // labels are left alone, as they are hidden during editing.
    _text = text;
    const ScopedRetain held(_editBox);
    if (_delegate != nullptr) {
        _delegate->editBoxTextChanged(_editBox, text);
    }
}

void EditBoxImplCommon::dispatchEditingEnded(const std::string& text, int action) {
    if (_tearingDown) {
        return;
    }
    _text = text;
    const ScopedRetain held(_editBox);
    if (_delegate != nullptr) {
        _delegate->editBoxEditingDidEndByAction(_editBox, static_cast<EditBoxDelegate::EndAction>(action));
        _delegate->editBoxEditingDidEnd(_editBox);
        _delegate->editBoxReturn(_editBox);
    }
    // Comes after the callbacks and passes _text, not the argument, because a delegate may have
    // called setText in the meantime, for example to clear the box after sending. The labels then
    // show that newer text.
    finishEditing(_text);
}

}  // namespace ui
}  // namespace lark
