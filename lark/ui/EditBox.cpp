/*
 * Builds a text input widget around an implementation object that does the actual editing. The
 * create functions run an init that makes the implementation, sizes the box and attaches the
 * background; if init fails, the half-built box is deleted. Most setters then store their value
 * and pass it on, while node changes go to the widget base first and to the implementation second.
 * A touch released on the box opens the keyboard, and keyboard notifications become a distance
 * handed to the implementation. Outside init the implementation pointer is tested before use,
 * because it is null before init and during destruction.
 */
#include "lark/ui/EditBox.h"

#include <algorithm>
#include <new>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/math/AffineTransform.h"
#include "lark/ui/Scale9Sprite.h"

namespace lark {
namespace ui {

namespace {

// The four corners of a rectangle through a transform, as one rectangle.
Rect editBoxBoundingBox(const Rect& rect, const AffineTransform& transform) {
    // All four corners are needed because a rotation can make any of them the extreme one. A 200
    // by 40 rectangle at the origin, turned a quarter counterclockwise, has corners (0,0),
    // (0,200), (-40,0) and (-40,200), which gives Rect(-40, 0, 40, 200).
    const Vec2 corners[4] = {
        pointApplyAffineTransform(Vec2(rect.getMinX(), rect.getMinY()), transform),
        pointApplyAffineTransform(Vec2(rect.getMaxX(), rect.getMinY()), transform),
        pointApplyAffineTransform(Vec2(rect.getMinX(), rect.getMaxY()), transform),
        pointApplyAffineTransform(Vec2(rect.getMaxX(), rect.getMaxY()), transform),
    };
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

EditBox* EditBox::create(const Size& size, const std::string& backgroundName, TextureSource source) {
    auto* box = new (std::nothrow) EditBox();
    if (box == nullptr) {
        return nullptr;
    }
    // The box has not been autoreleased yet when init fails, so it is deleted directly. Its
    // destructor also frees an implementation that init had already made.
    if (!box->initWithSizeAndBackgroundSprite(size, backgroundName, source)) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* /*pressedSprite*/,
                         Scale9Sprite* /*disabledSprite*/) {
    auto* box = new (std::nothrow) EditBox();
    if (box == nullptr) {
        return nullptr;
    }
    if (!box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

EditBox::EditBox() = default;

// The implementation goes first: nothing it reports while closing reaches
// the delegate of a box being destroyed.
EditBox::~EditBox() {
    // The member is cleared before the delete, so a call that comes back into the box while the
    // implementation is going finds null and does nothing. The base class destructors run after
    // this body, so the box's children, including the labels the implementation points to, still
    // exist here.
    EditBoxImpl* impl = _editBoxImpl;
    _editBoxImpl = nullptr;
    if (impl != nullptr) {
        impl->setDelegate(nullptr);
    }
    delete impl;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& backgroundName,
                                              TextureSource source) {
    // The background is checked first: a box without one is not made.
    Scale9Sprite* background = source == TextureSource::FILE
                                   ? Scale9Sprite::create(backgroundName)
                                   : Scale9Sprite::createWithSpriteFrameName(backgroundName);
    if (background == nullptr) {
        log("EditBox: the background '%s' cannot be loaded; no edit box",
            printableName(backgroundName).c_str());
        return false;
    }
    return initWithSizeAndBackgroundSprite(size, background);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite) {
    if (normalSprite == nullptr) {
        log("EditBox: no background sprite; no edit box");
        return false;
    }
    if (!Widget::init()) {
        return false;
    }
    // The implementation must exist before setContentSize and setPosition below, since those
    // overrides forward to it. Setting the input mode lays the labels out with the content size
    // the box has at that moment; the setContentSize call that follows lays them out again with
    // the requested size.
    _editBoxImpl = createEditBoxImpl(this);
    _editBoxImpl->initWithSize(size);
    _editBoxImpl->setInputMode(static_cast<int>(InputMode::ANY_TEXT));

    setContentSize(size);
    setPosition(Vec2::ZERO);
    // Half the size puts the sprite in the middle of the box: a 200 by 40 box places it at (100,
    // 20).
    normalSprite->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    normalSprite->setContentSize(size);
    // Kept only as the protected child that holds it: a sprite another node
    // already holds is refused, not kept without a hold.
    addProtectedChild(normalSprite);
    if (normalSprite->getParent() != this) {
        log("EditBox::initWithSizeAndBackgroundSprite: the background sprite has a parent already");
        return false;
    }
    // Stored only now, so an adaptRenderers call made during the resize above would find no sprite
    // and leave it alone. Recording the fitted size tells later calls that the sprite already
    // matches.
    _backgroundSprite = normalSprite;
    _backgroundFittedSize = size;

    setTouchEnabled(true);
    addTouchEventListener([this](Ref* /*sender*/, TouchEventType type) {
        // Only a release on the box starts editing; the other touch events pass without effect.
        if (type == TouchEventType::ENDED && _editBoxImpl != nullptr) {
            _editBoxImpl->openKeyboard();
        }
    });
    return true;
}

// --- settings

void EditBox::setDelegate(EditBoxDelegate* delegate) {
    // The delegate is held as a plain pointer and is not deleted here, so it must outlive the box
    // or be replaced with null first. The implementation gets its own copy, which is the one used
    // for reporting.
    _delegate = delegate;
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setDelegate(delegate);
    }
}

void EditBox::setText(const char* text) {
    if (text == nullptr) {
        return;
    }
    _text = text;
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setText(text);
    }
}

// Reads from the implementation and not from _text, because typed changes are recorded there and
// do not update the box's own copy. The result is not null: without an implementation or a text it
// is an empty string. The pointer belongs to the implementation, so copy the text before changing
// it.
const char* EditBox::getText() const {
    if (_editBoxImpl != nullptr) {
        const char* text = _editBoxImpl->getText();
        if (text != nullptr) {
            return text;
        }
    }
    return "";
}

void EditBox::setFont(const char* fontName, int fontSize) {
    if (fontName == nullptr) {
        log("EditBox::setFont: null font name ignored");
        return;
    }
    _fontName = fontName;
    _fontSize = fontSize;
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setFont(fontName, fontSize);
    }
}

void EditBox::setFontName(const char* fontName) {
    if (fontName == nullptr) {
        log("EditBox::setFontName: null font name ignored");
        return;
    }
    _fontName = fontName;
    // The name and size travel together, so the stored size goes along. Until a size has been set
    // it is -1, which the common implementation does not apply to its label.
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setFont(fontName, _fontSize);
    }
}

void EditBox::setFontSize(int fontSize) {
    _fontSize = fontSize;
    if (_editBoxImpl != nullptr) {
        // With no name set yet this passes an empty string, and the common implementation then
        // keeps the label's present font and changes only the size.
        _editBoxImpl->setFont(_fontName.c_str(), fontSize);
    }
}

void EditBox::setFontColor(const Color3B& color) {
    // Three-component colours become fully opaque, so an alpha set earlier is replaced by 255.
    setFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setFontColor(const Color4B& color) {
    _colText = color;
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setFontColor(color);
    }
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    if (fontName == nullptr) {
        log("EditBox::setPlaceholderFont: null font name ignored");
        return;
    }
    _placeholderFontName = fontName;
    _placeholderFontSize = fontSize;
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setPlaceholderFont(fontName, fontSize);
    }
}

void EditBox::setPlaceholderFontName(const char* fontName) {
    if (fontName == nullptr) {
        log("EditBox::setPlaceholderFontName: null font name ignored");
        return;
    }
    _placeholderFontName = fontName;
    // Same pairing as for the text font, but with the placeholder's own stored size.
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setPlaceholderFont(fontName, _placeholderFontSize);
    }
}

void EditBox::setPlaceholderFontSize(int fontSize) {
    _placeholderFontSize = fontSize;
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), fontSize);
    }
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    _colPlaceHolder = color;
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setPlaceholderFontColor(color);
    }
}

void EditBox::setPlaceHolder(const char* text) {
    if (text == nullptr) {
        return;
    }
    _placeHolder = text;
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setPlaceHolder(text);
    }
}

void EditBox::setInputMode(InputMode inputMode) {
    // The enum is stored and forwarded as a plain int because the implementation interface does
    // not know the box's enum types. Its numeric values are therefore part of the contract: the
    // common implementation compares the mode with 0 to choose the multi-line layout.
    _editBoxInputMode = static_cast<int>(inputMode);
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setInputMode(_editBoxInputMode);
    }
}

void EditBox::setInputFlag(InputFlag inputFlag) {
    _editBoxInputFlag = static_cast<int>(inputFlag);
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setInputFlag(_editBoxInputFlag);
    }
}

void EditBox::setReturnType(KeyboardReturnType returnType) {
    // Not stored in the box: the value reaches only the implementation, so a call made before init
    // has no effect.
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setReturnType(static_cast<int>(returnType));
    }
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setTextHorizontalAlignment(static_cast<int>(alignment));
    }
}

void EditBox::setMaxLength(int maxLength) {
    // Zero is the value before the first call. The number is forwarded as given, without a range
    // check.
    _maxLength = maxLength;
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setMaxLength(maxLength);
    }
}

void EditBox::openKeyboard() const {
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->openKeyboard();
    }
}

// --- node

void EditBox::setPosition(const Vec2& position) {
    Widget::setPosition(position);
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setPosition(position);
    }
}

void EditBox::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setVisible(visible);
    }
}

void EditBox::setContentSize(const Size& size) {
    // The base goes first, so the widget already has its new size when the implementation lays out
    // its labels.
    Widget::setContentSize(size);
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setContentSize(size);
    }
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint) {
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setAnchorPoint(anchorPoint);
    }
}

void EditBox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    if (_editBoxImpl != nullptr) {
        // Only the transform bit is passed on. The common implementation takes a nonzero value as
        // a sign that the native view must be repositioned, so other flags must not get through
        // and cause needless moves.
        _editBoxImpl->draw(renderer, transform, flags & FLAGS_TRANSFORM_DIRTY);
    }
}

void EditBox::adaptRenderers() {
    // Resizes and recentres the background only when the size has really changed. Going from 200
    // by 40 to 300 by 60 moves the sprite's centre from (100, 20) to (150, 30); a second call at
    // the same size does nothing.
    if (_backgroundSprite != nullptr && !_contentSize.equals(_backgroundFittedSize)) {
        _backgroundSprite->setContentSize(_contentSize);
        _backgroundSprite->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
        _backgroundFittedSize = _contentSize;
    }
}

void EditBox::onEnter() {
    // When the script call returns true, everything below is skipped: the base's enter, the
    // implementation's, and the scheduling of updatePosition.
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnter)) {
        return;
    }
    Widget::onEnter();
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->onEnter();
    }
    // Polls the implementation about ten times a second, for platforms that must follow the box by
    // means other than draw.
    schedule(static_cast<SEL_SCHEDULE>(&EditBox::updatePosition), 0.1f);
}

void EditBox::onExit() {
    // As on entering, a true result from the script call skips the rest, including closing the
    // keyboard.
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnExit)) {
        return;
    }
    Widget::onExit();
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->closeKeyboard();
    }
}

void EditBox::updatePosition(float dt) {
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->updatePosition(dt);
    }
}

// --- keyboard avoidance

void EditBox::keyboardWillShow(KeyboardNotificationInfo& info) {
    // The box is compared with the keyboard in world coordinates, so scaled or rotated parents are
    // taken into account.
    Rect box = editBoxBoundingBox(Rect(0.0f, 0.0f, _contentSize.width, _contentSize.height),
                                  getNodeToWorldAffineTransform());
    // Lowering the rectangle by 4 leaves a small gap between box and keyboard, and counts a box
    // just above the keyboard as covered.
    box.origin.y -= 4.0f;
    if (!box.intersectsRect(info.end)) {
        return;
    }
    // The distance from the lowered bottom edge to the keyboard's top. With the box's bottom at
    // 100, lowered to 96, and the keyboard's top at 300, it is 204. It is kept so that
    // keyboardWillHide can pass the same amount with the opposite sign.
    _adjustHeight = info.end.getMaxY() - box.getMinY();
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->moveForKeyboard(info.duration, _adjustHeight);
    }
}

void EditBox::keyboardWillHide(KeyboardNotificationInfo& info) {
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->moveForKeyboard(info.duration, -_adjustHeight);
    }
}

}  // namespace ui
}  // namespace lark
