/*
 * Keeps an edit box's native text widget in step with the box. createNativeView builds the
 * companion from a scaled frame; after that the applyNative* methods pass on one setting each, and
 * do nothing to the widget while there is no companion. Sizes go through editBoxViewScale, and the
 * last computed frame stays in _nativeFrame, from which the default font size is derived. Text
 * read back is filtered into a member buffer before it is handed out.
 */
#include "lark/ui/EditBoxImplIOS.h"

#include "lark/base/GLViewProtocol.h"
#include "lark/scene/Director.h"
#include "lark/ui/EditBox.h"

namespace lark {
namespace ui {

namespace {

// The defaults of 1 leave sizes unchanged when there is no GL view to ask.
struct EditBoxViewScale {
    float x = 1.0f;
    float y = 1.0f;
    float content = 1.0f;
};

EditBoxViewScale editBoxViewScale() {
    EditBoxViewScale scale;
    Director* director = Director::getInstance();
    if (GLViewProtocol* view = director->getOpenGLView()) {
        scale.x = view->getScaleX();
        scale.y = view->getScaleY();
    }
    // Callers divide by content, so a factor of zero or less is passed over and 1 stays.
    if (director->getContentScaleFactor() > 0.0f) {
        scale.content = director->getContentScaleFactor();
    }
    return scale;
}

}  // namespace

EditBoxImpl* createEditBoxImpl(EditBox* editBox) {
    return new EditBoxImplIOS(editBox);
}

EditBoxImplIOS::EditBoxImplIOS(EditBox* editBox) : EditBoxImplCommon(editBox) {}

// The companion's last happenings while it closes reach nobody.
EditBoxImplIOS::~EditBoxImplIOS() {
    beginTeardown();
    // Members die in reverse order of declaration, so left to itself the companion would outlive
    // _textWithoutPlaceholders. Closing it here keeps the whole object intact while the companion
    // can still call its client.
    _companion.reset();
}

void EditBoxImplIOS::createNativeView(const Rect& frame) {
    const EditBoxViewScale scale = editBoxViewScale();
    // With a view scale of 0.5 and a content scale of 2, a box 400 wide gets a native frame 100
    // wide. The origin starts at zero; applyNativeFrame supplies it later.
    _nativeFrame = Rect(0.0f, 0.0f, frame.size.width * scale.x / scale.content,
                        frame.size.height * scale.y / scale.content);
    _companion = createEditBoxCompanion(_nativeFrame, this);
}

bool EditBoxImplIOS::isEditingActive() {
    return _companion != nullptr && _companion->isEditState();
}

void EditBoxImplIOS::moveForKeyboard(float duration, float distance) {
    // A negative distance passes even when no edit is active, so ending the edit first does not
    // lose it. Zero or positive distances need an active edit.
    if (_companion != nullptr && (_companion->isEditState() || distance < 0.0f)) {
        _companion->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

const char* EditBoxImplIOS::getText() {
    if (_companion == nullptr) {
        return EditBoxImplCommon::getText();
    }
    static const std::string kObjectReplacement = "\xEF\xBF\xBC";
    // The returned pointer looks into this member, so the next call of getText invalidates it;
    // callers that keep the text must copy it.
    _textWithoutPlaceholders = _companion->text();
    // The search resumes at the erased position because the following bytes have moved there, so
    // two adjacent placeholders both go. "a", U+FFFC, "b" is five bytes; three are erased at index
    // 1, leaving "ab".
    for (size_t at = _textWithoutPlaceholders.find(kObjectReplacement); at != std::string::npos;
         at = _textWithoutPlaceholders.find(kObjectReplacement, at)) {
        _textWithoutPlaceholders.erase(at, kObjectReplacement.size());
    }
    return _textWithoutPlaceholders.c_str();
}

// The path is cut before the extension, so a dot in a folder name does no harm: "fonts.v2/Arial"
// gives "Arial", not "fonts". "fonts/Arial.ttf" also gives "Arial", and null gives an empty name.
std::string EditBoxImplIOS::nativeFontName(const char* fontName) const {
    std::string name = fontName != nullptr ? fontName : "";
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) {
        name = name.substr(0, dot);
    }
    return name;
}

// Both branches truncate to whole points: for -1 a native frame 40 high gives 26, and a size of 24
// with scale 0.8 and content 1 gives 19. The horizontal scale alone is used for explicit sizes.
// The -1 case needs _nativeFrame to be set beforehand.
float EditBoxImplIOS::nativeFontSize(int fontSize) const {
    if (fontSize == -1) {
        return static_cast<float>(static_cast<int>(_nativeFrame.size.height * 2.0f / 3.0f));
    }
    const EditBoxViewScale scale = editBoxViewScale();
    return static_cast<float>(static_cast<int>(static_cast<float>(fontSize) * scale.x / scale.content));
}

void EditBoxImplIOS::applyNativeFont(const char* fontName, int fontSize) {
    if (_companion != nullptr) {
        _companion->setFont(nativeFontName(fontName), nativeFontSize(fontSize));
    }
}

void EditBoxImplIOS::applyNativePlaceholderFont(const char* fontName, int fontSize) {
    if (_companion != nullptr) {
        _companion->setPlaceholderFont(nativeFontName(fontName), nativeFontSize(fontSize));
    }
}

void EditBoxImplIOS::applyNativeFontColor(const Color4B& color) {
    if (_companion != nullptr) {
        _companion->setTextColor(color);
    }
}

void EditBoxImplIOS::applyNativePlaceholderFontColor(const Color4B& color) {
    if (_companion != nullptr) {
        _companion->setPlaceholderTextColor(color);
    }
}

// Moving the box away and back makes the native widget place its
// placeholder again for the new mode.
void EditBoxImplIOS::applyNativeInputMode(int inputMode) {
    if (_companion == nullptr) {
        return;
    }
    _companion->setInputMode(inputMode);
    // Saved so that the second setPosition restores the exact value instead of subtracting the
    // offset again.
    const Vec2 position = _editBox->getPosition();
    _editBox->setPosition(position + Vec2(10.0f, 10.0f));
    _editBox->setPosition(position);
}

void EditBoxImplIOS::applyNativeInputFlag(int inputFlag) {
    if (_companion != nullptr) _companion->setInputFlag(inputFlag);
}

void EditBoxImplIOS::applyNativeReturnType(int returnType) {
    if (_companion != nullptr) _companion->setReturnType(returnType);
}

void EditBoxImplIOS::applyNativeTextAlignment(int alignment) {
    if (_companion != nullptr) _companion->setTextHorizontalAlignment(alignment);
}

void EditBoxImplIOS::applyNativeText(const char* text) {
    // The null test must come before the comparison, as comparing a std::string with a null
    // pointer is undefined. Text equal to the companion's raw text is not set again.
    if (_companion != nullptr && text != nullptr && _companion->text() != text) {
        _companion->setText(text);
    }
}

void EditBoxImplIOS::applyNativePlaceHolder(const char* text) {
    if (_companion != nullptr && text != nullptr) _companion->setPlaceHolder(text);
}

void EditBoxImplIOS::applyNativeVisible(bool visible) {
    if (_companion != nullptr) _companion->setVisible(visible);
}

void EditBoxImplIOS::applyNativeFrame(const Rect& rect) {
    const float content = editBoxViewScale().content;
    // The view scale is not applied here, unlike in createNativeView: a rect 200 wide at content
    // scale 2 becomes 100 wide. The frame is stored even without a companion.
    _nativeFrame = Rect(rect.origin.x / content, rect.origin.y / content, rect.size.width / content,
                        rect.size.height / content);
    if (_companion != nullptr) {
        _companion->updateFrame(_nativeFrame);
    }
}

std::string EditBoxImplIOS::nativeDefaultFontName() {
    return _companion != nullptr ? _companion->getDefaultFontName() : std::string();
}

void EditBoxImplIOS::openNativeKeyboard() {
    if (_companion != nullptr) {
        // Shown first, so that editing begins on a visible widget. closeNativeKeyboard does not
        // hide it again.
        _companion->setVisible(true);
        _companion->openKeyboard();
    }
}

void EditBoxImplIOS::closeNativeKeyboard() {
    if (_companion != nullptr) _companion->closeKeyboard();
}

}  // namespace ui
}  // namespace lark
