// The seam between the UI edit box and the native text widget that edits
// its text over the GL view.
//
// EditBoxCompanionClient is what the companion needs of the edit box (the
// UI layer's platform edit-box implementation provides it): the
// editing-began, text-changed and editing-ended dispatches, the maximum
// length and the refresh of the idle label. EditBoxCompanion is what the
// edit box drives. The shell, which owns the GL surface view the widgets sit
// on, installs the factory; the UI layer creates companions through it
// without seeing the shell. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"

namespace lark {

class EditBoxCompanionClient {
public:
    virtual ~EditBoxCompanionClient() = default;
    virtual void dispatchEditingBegan() = 0;
    virtual void dispatchTextChanged(const std::string& text) = 0;
    // `action`: 0 none, 1 next, 3 go or send (the edit box's end actions).
    virtual void dispatchEditingEnded(const std::string& text, int action) = 0;
    // Negative: no maximum.
    virtual int getMaxLength() const = 0;
    // Shows the stored text again in the idle label.
    virtual void refreshIdleLabel() = 0;
};

class EditBoxCompanion {
public:
    virtual ~EditBoxCompanion() = default;

    // The edit box's input mode (0 any, 1 e-mail, 2 numeric, 3 phone, 4 URL,
    // 5 decimal, 6 single line), input flag (0 password, 1 sensitive, 2
    // initial caps word, 3 initial caps sentence, 4 all caps, 5 lowercase
    // all) and return type (0 default, 1 done, 2 send, 3 search, 4 go, 5
    // next).
    virtual void setInputMode(int mode) = 0;
    virtual void setInputFlag(int flag) = 0;
    virtual void setReturnType(int type) = 0;
    virtual void setFont(const std::string& name, float size) = 0;
    virtual void setTextColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const std::string& name, float size) = 0;
    virtual void setPlaceholderTextColor(const Color4B& color) = 0;
    virtual void setPlaceHolder(const std::string& placeholder) = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void setTextHorizontalAlignment(int alignment) = 0;
    virtual std::string text() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual std::string getDefaultFontName() const = 0;
    // A frame in the GL surface view's points.
    virtual void updateFrame(const Rect& frame) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual bool isEditState() const = 0;
    virtual void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) = 0;
};

using EditBoxCompanionFactory =
    std::function<std::unique_ptr<EditBoxCompanion>(const Rect& frame, EditBoxCompanionClient* client)>;

// Installed by the shell once; an empty factory uninstalls.
void setEditBoxCompanionFactory(EditBoxCompanionFactory factory);
// Null (with a log line) while no factory is installed or for a null client.
std::unique_ptr<EditBoxCompanion> createEditBoxCompanion(const Rect& frame, EditBoxCompanionClient* client);

}  // namespace lark
