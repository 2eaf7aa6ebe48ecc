// A text input box that edits through the platform's own text widget: a
// nine-slice background and two labels (text and placeholder) while idle;
// a tap opens the keyboard over a native widget that sits on the box, and
// when editing ends the labels show the new text. Settings are kept here
// and forwarded to the platform implementation, which owns the labels and
// the native widget; progress goes to one EditBoxDelegate. The box hears
// keyboard notifications to move the view out of the keyboard's way.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/FontDefinition.h"
#include "lark/base/math/Color.h"
#include "lark/platform/IMEDelegate.h"
#include "lark/ui/EditBoxDelegate.h"
#include "lark/ui/EditBoxImpl.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

class Scale9Sprite;

class EditBox : public Widget, public IMEDelegate {
public:
    enum class KeyboardReturnType : int32_t {
        DEFAULT_KEY = 0,
        DONE_KEY = 1,
        SEND_KEY = 2,
        SEARCH_KEY = 3,
        GO_KEY = 4,
        NEXT_KEY = 5,
    };
    enum class InputMode : int32_t {
        ANY_TEXT = 0,
        EMAIL = 1,
        NUMBER = 2,
        PHONE = 3,
        WEB_ADDRESS = 4,
        DECIMAL_NUMBER = 5,
        SINGLE_LINE_TEXT = 6,
    };
    enum class InputFlag : int32_t {
        PASSWORD_TEXT = 0,
        NO_AUTOCORRECT = 1,
        CAPITALIZE_WORDS = 2,
        CAPITALIZE_SENTENCES = 3,
        CAPITALIZE_ALL = 4,
        NO_CAPITALIZE = 5,
    };

    // Null when the background cannot be loaded.
    static EditBox* create(const Size& size, const std::string& backgroundName,
                           TextureSource source = TextureSource::FILE);
    // Only the normal sprite is used.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite,
                           Scale9Sprite* pressedSprite = nullptr, Scale9Sprite* disabledSprite = nullptr);

    EditBox();
    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& backgroundName,
                                         TextureSource source = TextureSource::FILE);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    void setDelegate(EditBoxDelegate* delegate);
    EditBoxDelegate* getDelegate() const { return _delegate; }

    // Null is ignored.
    void setText(const char* text);
    const char* getText() const;
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return _placeHolder.c_str(); }
    void setInputMode(InputMode inputMode);
    void setInputFlag(InputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }
    void openKeyboard() const;

    EditBoxImpl* getImpl() const { return _editBoxImpl; }

    // Node.
    void setPosition(const Vec2& position) override;
    using Widget::setPosition;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;
    std::string getDescription() const override { return "EditBox"; }

    // Input-method delegate: keyboard avoidance.
    void keyboardWillShow(KeyboardNotificationInfo& info) override;
    void keyboardDidShow(KeyboardNotificationInfo& /*info*/) override {}
    void keyboardWillHide(KeyboardNotificationInfo& info) override;
    void keyboardDidHide(KeyboardNotificationInfo& /*info*/) override {}

    float getAdjustHeight() const { return _adjustHeight; }

protected:
    void adaptRenderers() override;

private:
    bool initWithSize(const Size& size);
    void placeBackground();
    void updatePosition(float dt);

    EditBoxImpl* _editBoxImpl = nullptr;
    EditBoxDelegate* _delegate = nullptr;
    int _editBoxInputMode = 6;
    int _editBoxInputFlag = 5;
    int _keyboardReturnType = 0;
    Scale9Sprite* _backgroundSprite = nullptr;
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color4B _colText = Color4B(255, 255, 255, 255);
    Color4B _colPlaceHolder = Color4B(166, 166, 166, 255);
    int _maxLength = 0;
    float _adjustHeight = 0.0f;
    Size _backgroundFittedSize;
};

}  // namespace ui
}  // namespace lark
