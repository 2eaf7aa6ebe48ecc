// The native controls the input overlay is made of, as views over the GL
// surface (stand-ins for the platform's text field, button and toolbar):
// frames in points, hidden flags, titles and actions, and a text field that
// the player types into (SDL's text input in a window, tests directly).
// The key window has one first responder: a text field that becomes it
// brings up the system keyboard (SystemKeyboard.h); one that resigns hides
// it. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lark/base/math/Rect.h"

namespace pelu {

class OverlayTextField;

class OverlayTextFieldDelegate {
public:
    virtual ~OverlayTextFieldDelegate() = default;
    // Asked before each change; false refuses it.
    virtual bool shouldChangeCharacters(OverlayTextField& field, std::size_t location, std::size_t length,
                                        const std::string& replacement) = 0;
    virtual bool shouldReturn(OverlayTextField& field) = 0;
};

struct OverlayViewState {
    lark::Rect frame;
    bool hidden = false;
    float alpha = 1.0f;
};

class OverlayButton {
public:
    OverlayViewState state;
    std::string title;
    std::string titleColor = "black";
    std::function<void()> touchUpInside;

    void tap() {
        if (touchUpInside) {
            touchUpInside();
        }
    }
};

class OverlayTextField {
public:
    OverlayViewState state;
    int tag = 0;
    int borderStyle = 0;
    float fontSize = 0;
    int clearButtonMode = 0;
    int returnKeyType = 0;
    OverlayTextFieldDelegate* delegate = nullptr;

    ~OverlayTextField();

    const std::string& text() const { return _text; }
    void setText(const std::string& text) { _text = text; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // The keyboard: typed text (UTF-8), the delete key, the return key.
    void insertText(const std::string& text);
    void deleteBackward();
    void pressReturn();

private:
    std::string _text;
};

class OverlayToolbar {
public:
    OverlayViewState state;
    // The items in order, by name ("textField", "done", "cancel").
    std::vector<std::string> items;
};

// The key window's first responder among the overlay's fields (null when
// another responder, such as the GL surface, or none holds it).
class KeyWindow {
public:
    static OverlayTextField* firstResponderField();
    // Ends editing in the window: the first responder resigns.
    static void endEditing();

private:
    friend class OverlayTextField;
    static void setFirstResponderField(OverlayTextField* field);
};

}  // namespace pelu
