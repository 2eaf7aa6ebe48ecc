/*
 * Runs an input field on top of one renderer, which holds the text, the placeholder, the keyboard
 * connection and four input flags. Setters that can alter the drawn size end in refitToRenderer,
 * which fits the content size and leaves dimensions and position to adaptRenderers. A touch that
 * hits the field attaches the keyboard, and one that misses detaches it. update, scheduled by
 * onEnter, polls the flags and reports them through fireEvent.
 */
#include "lark/ui/TextField.h"

#include <new>

#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/StringUtils.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/NodeHitTest.h"
#include "lark/ui/Helper.h"

namespace lark {
namespace ui {

TextField* TextField::create() {
    auto* field = new (std::nothrow) TextField();
    if (field == nullptr) {
        return nullptr;
    }
    if (!field->init()) {
        // Not yet autoreleased at this point, so a failed init has to delete the object directly.
        delete field;
        return nullptr;
    }
    field->autorelease();
    return field;
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    TextField* field = create();
    if (field != nullptr) {
        field->setFontName(fontName);
        field->setFontSize(fontSize);
        field->setPlaceHolder(placeholder);
    }
    return field;
}

TextField::TextField() = default;

bool TextField::init() {
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    return true;
}

void TextField::createRenderers() {
    _textFieldRenderer = UILKTextField::create("input words here", "Thonburi", 20.0f);
    addProtectedChild(_textFieldRenderer, -1, -1);
}

void TextField::onEnter() {
    // When the script engine reports the event as handled, neither the base onEnter nor
    // scheduleUpdate is called from here. Without a scheduled update the input flags are not
    // polled and no events are fired.
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnter)) {
        return;
    }
    Widget::onEnter();
    scheduleUpdate();
}

// --- text

void TextField::setString(const std::string& text) {
    // A copy is needed even when nothing is cut: setMaxLength and setPasswordStyleText pass in the
    // reference returned by getString, and the password branch empties the renderer's string
    // before it inserts the text again.
    std::string shown = text;
    // The limit counts characters, not bytes. With a limit of 3, "héllo" has 5 characters in 6
    // bytes and is cut to "hél", which takes 4 bytes; a cut by bytes could split a character.
    if (isMaxLengthEnabled() &&
        static_cast<int>(StringUtils::getCharacterCountInUTF8String(text)) > getMaxLength()) {
        shown = Helper::getSubStringOfUTF8String(text, 0, static_cast<size_t>(getMaxLength()));
    }
    if (isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(shown);
        // Clearing first makes insertText start from an empty field; otherwise the new text would
        // be added to the old.
        _textFieldRenderer->setString("");
        _textFieldRenderer->insertText(shown.c_str(), shown.size());
    } else {
        _textFieldRenderer->setString(shown);
    }
    refitToRenderer();
}

void TextField::setPlaceHolder(const std::string& text) {
    _textFieldRenderer->setPlaceHolder(text);
    refitToRenderer();
}

void TextField::setMaxLength(int length) {
    _textFieldRenderer->setMaxLength(length);
    // Setting the current text again applies the new limit at once, if the limit is enabled.
    setString(getString());
}

void TextField::setPasswordStyleText(const char* styleText) {
    if (styleText == nullptr) {
        return;
    }
    _textFieldRenderer->setPasswordStyleText(styleText);
    setString(getString());
}

// --- fonts

void TextField::setFontName(const std::string& name) {
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        // The TrueType configuration carries its own size, so the size stored in the widget is put
        // in along with the path.
        config.fontSize = static_cast<float>(_fontSize);
        _textFieldRenderer->setTTFConfig(config);
        _fontType = 1;
    } else {
        _textFieldRenderer->setSystemFontName(name);
        // Coming from a TrueType file, the renderer is asked explicitly to refresh to the system
        // font; between two system fonts the name alone is passed on.
        if (_fontType == 1) {
            _textFieldRenderer->requestSystemFontRefresh();
        }
        _fontType = 0;
    }
    _fontName = name;
    refitToRenderer();
}

void TextField::setFontSize(int size) {
    // The size goes to whichever font kind setFontName chose last. _fontSize is stored in both
    // cases, so a later switch to a TrueType file uses it.
    if (_fontType == 0) {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    } else {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = static_cast<float>(size);
        _textFieldRenderer->setTTFConfig(config);
    }
    _fontSize = size;
    refitToRenderer();
}

// --- layout

void TextField::setTouchSize(const Size& size) {
    _touchWidth = size.width;
    _touchHeight = size.height;
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    _textFieldRenderer->setHorizontalAlignment(alignment);
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    _textFieldRenderer->setVerticalAlignment(alignment);
}

Size TextField::getVirtualRendererSize() const {
    return _textFieldRenderer->getContentSize();
}

void TextField::refitToRenderer() {
    // Set here as well as in handleSizeChanged, because a new text or font needs a new layout even
    // if the content size stays the same.
    _textFieldRendererAdaptDirty = true;
    fitContentSizeToRenderer(*_textFieldRenderer);
}

void TextField::handleSizeChanged() {
    Widget::handleSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers() {
    if (!_textFieldRendererAdaptDirty) {
        return;
    }
    // With a custom size the renderer is laid out inside the content size. Otherwise the content
    // size follows the renderer, and fixing its dimensions would stop it from growing with the
    // text.
    if (!_ignoreSize) {
        _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    _textFieldRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    _textFieldRendererAdaptDirty = false;
}

Size TextField::getAutoRenderSize() {
    if (_ignoreSize) {
        return _textFieldRenderer->getContentSize();
    }
    // Zero dimensions lift the custom size for the measurement. The result is copied before the
    // dimensions are put back, so restoring them cannot change it.
    _textFieldRenderer->setDimensions(0.0f, 0.0f);
    const Size size = _textFieldRenderer->getContentSize();
    _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return size;
}

// --- touch and events

bool TextField::hitTest(const Vec2& point, Camera* camera, Vec3* hitPoint) {
    if (!_useTouchArea) {
        return Widget::hitTest(point, camera, hitPoint);
    }
    // The touch area is placed by the anchor point. For a 100 by 40 field with a 200 by 80 touch
    // size, an anchor of (0.5, 0.5) starts the area at (-50, -20), evenly around the field; an
    // anchor of (0, 0) starts it at the field's own corner.
    const Rect area((_contentSize.width - _touchWidth) * _anchorPoint.x,
                    (_contentSize.height - _touchHeight) * _anchorPoint.y, _touchWidth, _touchHeight);
    return screenPointInNodeRect(point, camera, getWorldToNodeTransform(), area, hitPoint);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    const bool result = Widget::onTouchBegan(touch, event);
    // Read after the base call, which handles the touch first. The base result is returned
    // unchanged, whether the keyboard was attached or detached.
    if (_hitted) {
        if (isFocusEnabled()) {
            requestFocus();
        }
        _textFieldRenderer->attachWithIME();
    } else {
        didNotSelectSelf();
    }
    return result;
}

void TextField::didNotSelectSelf() {
    _textFieldRenderer->detachWithIME();
}

// Each flag is a single bool, so several insertions between two frames give one TEXT_INSERTED. For
// deletions and insertions the refit comes before the event, so a listener already sees the new
// content size.
void TextField::update(float /*dt*/) {
    if (getDetachWithIME()) {
        fireEvent(EventType::DETACHED_FROM_IME);
        setDetachWithIME(false);
    }
    if (getAttachWithIME()) {
        fireEvent(EventType::ATTACHED_TO_IME);
        setAttachWithIME(false);
    }
    if (getDeleteBackward()) {
        refitToRenderer();
        fireEvent(EventType::TEXT_DELETED);
        setDeleteBackward(false);
    }
    if (getInsertText()) {
        refitToRenderer();
        fireEvent(EventType::TEXT_INSERTED);
        setInsertText(false);
    }
}

// The widget stays alive through the callbacks, which may drop the last
// outside reference to it.
void TextField::fireEvent(EventType type) {
    const ScopedRetain self(this);
    if (_eventCallback) {
        _eventCallback(this, type);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(type));
    }
}

void TextField::copyWidgetProperties(Widget* model) {
    auto* field = dynamic_cast<TextField*>(model);
    if (field == nullptr) {
        return;
    }
    // The order matters. The text goes in before the limit and password settings, and setMaxLength
    // and setPasswordStyleText then set it again under the copied rules. The font size precedes
    // the name because setFontName builds a TrueType configuration from the stored size. The input
    // flags come late, so they replace whatever the earlier calls left in them.
    setString(field->getString());
    setPlaceHolder(field->getPlaceHolder());
    setFontSize(field->getFontSize());
    setFontName(field->getFontName());
    setMaxLengthEnabled(field->isMaxLengthEnabled());
    setMaxLength(field->getMaxLength());
    setPasswordEnabled(field->isPasswordEnabled());
    setPasswordStyleText(field->getPasswordStyleText());
    setAttachWithIME(field->getAttachWithIME());
    setDetachWithIME(field->getDetachWithIME());
    setInsertText(field->getInsertText());
    setDeleteBackward(field->getDeleteBackward());
    _eventCallback = field->_eventCallback;
    _ccEventCallback = field->_ccEventCallback;
}

}  // namespace ui
}  // namespace lark
