// The interface an edit box drives: one implementation per box, made by
// the box's init and deleted first by its destructor.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class Renderer;

namespace ui {

class EditBox;
class EditBoxDelegate;

// The box calls these methods from its own setters and node overrides, on the main path of its
// life: initWithSize first, then settings and layout. Enum settings arrive as plain ints holding
// the values of the box's enums.
class EditBoxImpl {
public:
    explicit EditBoxImpl(EditBox* editBox) : _editBox(editBox) {}
    // Virtual because the box deletes its implementation through this base type.
    virtual ~EditBoxImpl() = default;

    virtual bool initWithSize(const Size& size) = 0;
    // The name may be empty and the size may be -1 when the caller has set only one of the two.
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color4B& color) = 0;
    virtual void setInputMode(int inputMode) = 0;
    virtual void setInputFlag(int inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setTextHorizontalAlignment(int alignment) = 0;
    virtual void setReturnType(int returnType) = 0;
    virtual bool isEditingActive() = 0;
    virtual void setText(const char* text) = 0;
    // May return null; the box then reports an empty string.
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    // The distance is positive when the keyboard appears and negative when it hides.
    virtual void moveForKeyboard(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void updatePosition(float dt) = 0;
    // The box passes only the transform-dirty bit in flags, so zero means it has not moved.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) = 0;
    virtual void onEnter() = 0;

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    EditBox* getEditBox() const { return _editBox; }

protected:
    // Not owned. Null means that nobody is told, and the box's destructor sets it so before the
    // delete.
    EditBoxDelegate* _delegate = nullptr;
    // A back pointer without a hold, since the box owns this object.
    EditBox* _editBox;
};

// Made by the box's init: the platform implementation over the native text
// widget companion.
EditBoxImpl* createEditBoxImpl(EditBox* editBox);

}  // namespace ui
}  // namespace lark
