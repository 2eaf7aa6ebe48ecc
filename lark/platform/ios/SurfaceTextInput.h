// The surface view's side of text input: typed text, composition and the
// keyboard's movements, handed to the engine's input-method dispatcher.
//
// The engine draws its own text fields, so the view itself is the
// keyboard's client: it becomes first responder when the engine asks for
// the keyboard, passes every insertion and deletion to the dispatcher,
// holds composed (marked) text until it is committed, converts the
// keyboard's frames into design coordinates for every input-method client
// and slides the view out of the keyboard's way for native edit boxes.
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "lark/core/math/Rect.h"
#include "lark/text/IMEDispatcher.h"

namespace lark {

class SurfaceTextInput {
public:
    enum class KeyboardEvent { WillShow, DidShow, WillHide, DidHide };

    // What the platform reports: frames in view points, y down from the
    // top of the view.
    struct KeyboardNotification {
        KeyboardEvent name;
        Rect beginFrame;
        Rect endFrame;
        double duration;
    };

    // What is read of the GL view and the surface.
    struct ViewMetrics {
        float contentScaleFactor = 1.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        // In pixels; a negative origin y means the viewport starts below
        // the surface.
        Rect viewPort;
    };

    // The frame right after creation is where the view rests.
    explicit SurfaceTextInput(const Rect& frame);

    void setViewMetrics(const ViewMetrics& metrics) { _metrics = metrics; }
    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }

    // First responder.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool canBecomeFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }

    // Key input.
    bool hasText() const { return false; }
    void insertText(const std::string& text);
    void deleteBackward();

    // Composition: nothing reaches the engine until unmarkText commits.
    void setMarkedText(const std::string& text);
    void unmarkText();
    const std::optional<std::string>& getMarkedText() const { return _markedText; }

    // Keyboard observation.
    void onKeyboardNotification(const KeyboardNotification& notification);
    bool isKeyboardShown() const { return _keyboardShown; }
    const Rect& getCaretRect() const { return _caretRect; }
    const std::optional<KeyboardNotification>& getKeyboardShowNotification() const { return _keyboardShowNotification; }

    // Sliding for native edit boxes: distance in design units (0 or less
    // returns to rest).
    void doAnimationWhenKeyboardMove(float duration, float distance);
    // Runs the will-show handling again for a newly focused edit box.
    void doAnimationWhenAnotherEditBeClicked();
    float getLastAnimationDuration() const { return _lastAnimationDuration; }

private:
    bool _isUseUITextField = true;
    bool _firstResponder = false;
    std::optional<std::string> _markedText;
    Rect _caretRect;
    Rect _originalRect;
    Rect _frame;
    std::optional<KeyboardNotification> _keyboardShowNotification;
    bool _keyboardShown = false;
    ViewMetrics _metrics;
    float _lastAnimationDuration = 0.0f;
};

}  // namespace lark
