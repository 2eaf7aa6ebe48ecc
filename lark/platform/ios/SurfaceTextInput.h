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

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lark/base/math/Rect.h"
#include "lark/platform/IMEDispatcher.h"
#include "lark/platform/ios/TextInputTypes.h"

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

    AutocapitalizationType autocapitalizationType() const { return AutocapitalizationType::None; }

    // Document queries. The engine keeps the text, so the document the
    // platform sees is empty: empty ranges and text, no positions, no
    // offsets, natural writing direction; edits and selections are ignored.
    std::unique_ptr<TextRange> selectedTextRange() const { return std::make_unique<TextRange>(); }
    void setSelectedTextRange(const TextRange* /*range*/) {}
    std::string textInRange(const TextRange* /*range*/) const { return std::string(); }
    void replaceRange(const TextRange* /*range*/, const std::string& /*text*/) {}
    const TextRange* markedTextRange() const { return nullptr; }
    void setMarkedTextRange(const TextRange* /*range*/) {}
    const void* markedTextStyle() const { return nullptr; }
    void setMarkedTextStyle(const void* /*style*/) {}
    const TextPosition* beginningOfDocument() const { return nullptr; }
    const TextPosition* endOfDocument() const { return nullptr; }
    const void* tokenizer() const { return nullptr; }
    // Stored, never used (not owned).
    void setInputDelegate(void* delegate) { _inputDelegate = delegate; }
    void* inputDelegate() const { return _inputDelegate; }
    const TextRange* textRangeFromPosition(const TextPosition* /*from*/, const TextPosition* /*to*/) const {
        return nullptr;
    }
    const TextPosition* positionFromPosition(const TextPosition* /*position*/, int /*offset*/) const {
        return nullptr;
    }
    const TextPosition* positionFromPosition(const TextPosition* /*position*/, TextDirection /*direction*/,
                                             int /*offset*/) const {
        return nullptr;
    }
    const TextPosition* positionWithinRange(const TextRange* /*range*/, TextDirection /*direction*/) const {
        return nullptr;
    }
    const TextRange* characterRangeByExtendingPosition(const TextPosition* /*position*/,
                                                       TextDirection /*direction*/) const {
        return nullptr;
    }
    const TextPosition* closestPositionToPoint(const Vec2& /*point*/) const { return nullptr; }
    const TextPosition* closestPositionToPoint(const Vec2& /*point*/, const TextRange* /*range*/) const {
        return nullptr;
    }
    const TextRange* characterRangeAtPoint(const Vec2& /*point*/) const { return nullptr; }
    const std::vector<Rect>* selectionRectsForRange(const TextRange* /*range*/) const { return nullptr; }
    ComparisonResult comparePosition(const TextPosition* /*a*/, const TextPosition* /*b*/) const {
        return ComparisonResult::Same;
    }
    int offsetFromPosition(const TextPosition* /*from*/, const TextPosition* /*to*/) const { return 0; }
    WritingDirection baseWritingDirectionForPosition(const TextPosition* /*position*/,
                                                     TextDirection /*direction*/) const {
        return WritingDirection::Natural;
    }
    void setBaseWritingDirection(WritingDirection /*direction*/, const TextRange* /*range*/) {}
    Rect firstRectForRange(const TextRange* /*range*/) const { return nullTextRect(); }
    Rect caretRectForPosition(const TextPosition* /*position*/) const { return _caretRect; }

    // Keyboard observation.
    void onKeyboardNotification(const KeyboardNotification& notification);
    bool isKeyboardShown() const { return _keyboardShown; }
    const Rect& getCaretRect() const { return _caretRect; }
    const std::optional<KeyboardNotification>& getKeyboardShowNotification() const {
        return _keyboardShowNotification;
    }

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
    void* _inputDelegate = nullptr;
};

}  // namespace lark
