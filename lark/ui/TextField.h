// A single-line text input drawn by the engine: the renderer receives
// keyboard input through the input-method dispatcher, and the widget turns
// what happened into events once per frame (detach, attach, delete, insert,
// in that order). Events flow while the field is in a running scene.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/text/TextFieldTTF.h"
#include "lark/ui/UILKTextField.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

// Text, placeholder, colours, limit, password mode, cursor and input flags live in the renderer,
// and the accessors forward to it. The widget itself stores the font choice, the touch area, the
// listener and the layout flag. The forwarding calls do not check the renderer for null, so a
// field that was constructed but not initialised must not be used through them.
class TextField : public Widget {
public:
    // The numbers are visible outside: fireEvent casts the value to int for the widget's general
    // event callback, so renumbering would change what those listeners receive.
    enum class EventType : int32_t {
        ATTACHED_TO_IME = 0,
        DETACHED_FROM_IME = 1,
        TEXT_INSERTED = 2,
        TEXT_DELETED = 3,
    };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static TextField* create();
    // Applies the font name, then the size, then the placeholder, each with its own refit.
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    static Ref* createInstance() { return create(); }

    TextField();

    bool init() override;
    void onEnter() override;
    void update(float dt) override;
    bool hitTest(const Vec2& point, Camera* camera, Vec3* hitPoint) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void handleSizeChanged() override;
    Node* getVirtualRenderer() override { return _textFieldRenderer; }
    Size getVirtualRendererSize() const override;
    std::string getDescription() const override { return "TextField"; }

    // Called when a touch misses the field; it releases the keyboard. An override that does not
    // call this version leaves the keyboard attached.
    virtual void didNotSelectSelf();
    // The size the text takes without a custom size. With one, the renderer's dimensions are
    // changed for the measurement and then restored, so this is not a const read.
    virtual Size getAutoRenderSize();

    // Text over an enabled limit is shortened, so getString may return less than was passed in.
    void setString(const std::string& text);
    const std::string& getString() const { return _textFieldRenderer->getString(); }
    int getStringLength() const { return _textFieldRenderer->getCharCount(); }

    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _textFieldRenderer->getPlaceHolder(); }
    void setPlaceHolderColor(const Color3B& color) { _textFieldRenderer->setColorSpaceHolder(color); }
    void setPlaceHolderColor(const Color4B& color) { _textFieldRenderer->setColorSpaceHolder(color); }
    const Color4B& getPlaceHolderColor() const { return _textFieldRenderer->getColorSpaceHolder(); }
    void setTextColor(const Color4B& color) { _textFieldRenderer->setTextColor(color); }
    const Color4B& getTextColor() const { return _textFieldRenderer->getTextColor(); }

    // A name that is an existing file selects TrueType; any other name is handed on as a system
    // font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }

    // Passes on the switch alone. Text already in the field is not set again from here, so call
    // setMaxLength or setString afterwards to have it cut.
    void setMaxLengthEnabled(bool enable) { _textFieldRenderer->setMaxLengthEnabled(enable); }
    bool isMaxLengthEnabled() const { return _textFieldRenderer->isMaxLengthEnabled(); }
    void setMaxLength(int length);
    int getMaxLength() const { return _textFieldRenderer->getMaxLength(); }

    // Like the limit switch, this does not set the current text again; a following setString or
    // setPasswordStyleText does so in the new mode.
    void setPasswordEnabled(bool enable) { _textFieldRenderer->setPasswordEnabled(enable); }
    bool isPasswordEnabled() const { return _textFieldRenderer->isPasswordEnabled(); }
    // Null is ignored.
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return _textFieldRenderer->getPasswordTextStyle().c_str(); }

    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(_touchWidth, _touchHeight); }
    // Set the touch size too: it starts at 0 by 0, which leaves an area without any extent. While
    // this is off, the widget's usual hit test applies.
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }

    // The area is the widget's content size, and it reaches the renderer's dimensions only when
    // the widget does not ignore its custom size.
    void setTextAreaSize(const Size& size) { setContentSize(size); }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const { return _textFieldRenderer->getHorizontalAlignment(); }
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const { return _textFieldRenderer->getVerticalAlignment(); }

    void setCursorEnabled(bool enabled) { _textFieldRenderer->setCursorEnabled(enabled); }
    void setCursorChar(char cursor) { _textFieldRenderer->setCursorChar(cursor); }
    void setCursorPosition(size_t position) { _textFieldRenderer->setCursorPosition(position); }
    void setCursorFromPoint(const Vec2& point, const Camera* camera) {
        _textFieldRenderer->setCursorFromPoint(point, camera);
    }

    // Asks the renderer to take the keyboard, whereas setAttachWithIME below only writes the flag
    // that update reports.
    void attachWithIME() { _textFieldRenderer->attachWithIME(); }

    // These four flags are the renderer's notes for update, which fires the matching event and
    // then clears the flag. Setting one to true by hand makes the next update report that event
    // without any keyboard action.
    void setAttachWithIME(bool attach) { _textFieldRenderer->setAttachWithIME(attach); }
    bool getAttachWithIME() const { return _textFieldRenderer->getAttachWithIME(); }
    void setDetachWithIME(bool detach) { _textFieldRenderer->setDetachWithIME(detach); }
    bool getDetachWithIME() const { return _textFieldRenderer->getDetachWithIME(); }
    void setInsertText(bool insert) { _textFieldRenderer->setInsertText(insert); }
    bool getInsertText() const { return _textFieldRenderer->getInsertText(); }
    void setDeleteBackward(bool deleted) { _textFieldRenderer->setDeleteBackward(deleted); }
    bool getDeleteBackward() const { return _textFieldRenderer->getDeleteBackward(); }

    // Holds one listener: a second call replaces the first, and an empty function turns it off.
    // The widget's general callback is separate and is called after this one.
    void addEventListener(const EventCallback& callback) { _eventCallback = callback; }

protected:
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override { return create(); }
    void copyWidgetProperties(Widget* model) override;

private:
    void fireEvent(EventType type);
    void refitToRenderer();

    // Not owned through this pointer; the renderer is attached as a protected child in
    // createRenderers. Null until then.
    UILKTextField* _textFieldRenderer = nullptr;
    float _touchWidth = 0.0f;
    float _touchHeight = 0.0f;
    bool _useTouchArea = false;
    EventCallback _eventCallback;
    // Starts true so that the first adaptRenderers call lays the renderer out.
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    // Decides which branch setFontSize takes, so it has to change together with the font given to
    // the renderer.
    int _fontType = 0;  // 0 system font, 1 TrueType file
};

}  // namespace ui
}  // namespace lark
