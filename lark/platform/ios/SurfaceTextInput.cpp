/*
 * Turns typing, composition and keyboard events into calls on the shared IMEDispatcher. Keyboard
 * frames are turned to the interface's orientation, scaled from points to pixels, adjusted for the
 * viewport and divided into design units before clients see them. The view metrics take part in
 * both the conversion and the sliding, so they must be set before either runs, with non-zero
 * scales. The last will-show notification is kept in its raw form so that it can be converted
 * again later.
 */
#include "lark/platform/ios/SurfaceTextInput.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "lark/platform/standin/DeviceProfile.h"

namespace lark {

namespace {

// From version 8.0 the keyboard's frames already follow the interface, so
// they are treated as portrait.
DeviceProfile::Orientation keyboardOrientation() {
    const DeviceProfile* profile = DeviceProfile::getInstance();
    // atof reads only the leading number, so "10.3.1" gives 10.3 and passes the test, where
    // comparing the strings would place "10" before "8". Text with no leading number gives 0 and
    // falls through to the device's orientation.
    if (std::atof(profile->getSystemVersion().c_str()) >= 8.0) {
        return DeviceProfile::Orientation::Portrait;
    }
    return profile->getOrientation();
}

}  // namespace

SurfaceTextInput::SurfaceTextInput(const Rect& frame) : _originalRect(frame), _frame(frame) {}

bool SurfaceTextInput::becomeFirstResponder() {
    // The flag must be cleared first: canBecomeFirstResponder answers its negation, and it starts
    // out true, so the request would otherwise be refused.
    _isUseUITextField = false;
    _firstResponder = canBecomeFirstResponder();
    return _firstResponder;
}

bool SurfaceTextInput::resignFirstResponder() {
    // From here canBecomeFirstResponder answers false until becomeFirstResponder is called again.
    _isUseUITextField = true;
    _firstResponder = false;
    return true;
}

bool SurfaceTextInput::canBecomeFirstResponder() {
    // Asking is not free of side effects: any composition in progress is dropped without being
    // sent to the engine.
    _markedText.reset();
    return !_isUseUITextField;
}

void SurfaceTextInput::insertText(const std::string& text) {
    // The inserted text replaces the composition, so the marked text is discarded here and a later
    // unmarkText has nothing to send a second time.
    _markedText.reset();
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

void SurfaceTextInput::deleteBackward() {
    _markedText.reset();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void SurfaceTextInput::setMarkedText(const std::string& text) {
    _markedText = text;
}

void SurfaceTextInput::unmarkText() {
    // An absent composition sends nothing, but a composition set to empty text is still
    // dispatched, with length 0.
    if (!_markedText) {
        return;
    }
    // The text is moved out and the member reset before dispatching, so a client that looks at
    // getMarkedText during the call finds no composition.
    const std::string committed = std::move(*_markedText);
    _markedText.reset();
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(committed.c_str(), committed.size());
}

void SurfaceTextInput::onKeyboardNotification(const KeyboardNotification& notification) {
    Rect begin = notification.beginFrame;
    Rect end = notification.endFrame;
    float viewWidth = _frame.size.width;
    float viewHeight = _frame.size.height;

    const DeviceProfile::Orientation orientation = keyboardOrientation();
    const bool landscape = orientation == DeviceProfile::Orientation::LandscapeHomeRight ||
                           orientation == DeviceProfile::Orientation::LandscapeHomeLeft;
    if (landscape) {
        // Only the local copies are swapped; _frame keeps its own width and height.
        std::swap(viewWidth, viewHeight);
    }
    for (Rect* frame : {&begin, &end}) {
        // The formulas read this untouched copy because the cases overwrite the frame's fields one
        // after another.
        const Rect old = *frame;
        switch (orientation) {
            case DeviceProfile::Orientation::Portrait:
                // Flips y to measure up from the bottom. In a view 480 high, a keyboard at y 264
                // with height 216 gets 480 - 264 - 216 = 0, the bottom edge.
                frame->origin.y = viewHeight - old.origin.y - old.size.height;
                break;
            case DeviceProfile::Orientation::PortraitUpsideDown:
                frame->origin.x = viewWidth - (old.origin.x + old.size.width);
                break;
            case DeviceProfile::Orientation::LandscapeHomeRight:
                frame->size = Size(old.size.height, old.size.width);
                frame->origin = Vec2(old.origin.y, old.origin.x);
                break;
            case DeviceProfile::Orientation::LandscapeHomeLeft:
                frame->size = Size(old.size.height, old.size.width);
                // frame->size was replaced on the line above, so its height is the old width. With
                // viewHeight 320, old x 0 and old width 162, y becomes 158.
                frame->origin = Vec2(old.origin.y, viewHeight - old.origin.x - frame->size.height);
                break;
            default:
                break;
        }
    }

    // Points to pixels.
    const float scale = _metrics.contentScaleFactor;
    // With a content scale of 2 and a scaleY of 1.5, a height of 216 points becomes 432 pixels
    // here and 288 design units in the last loop, leaving the viewport aside.
    for (Rect* frame : {&begin, &end}) {
        frame->origin = Vec2(frame->origin.x * scale, frame->origin.y * scale);
        frame->size = Size(frame->size.width * scale, frame->size.height * scale);
    }

    // A viewport starting below the surface moves the keyboard's edge.
    const float offsetY = _metrics.viewPort.origin.y;
    if (offsetY < 0.0f) {
        begin.origin.y += offsetY;
        begin.size.height -= offsetY;
        end.size.height -= offsetY;
    }

    // Pixels to design units.
    for (Rect* frame : {&begin, &end}) {
        frame->origin = Vec2(frame->origin.x / _metrics.scaleX, frame->origin.y / _metrics.scaleY);
        frame->size = Size(frame->size.width / _metrics.scaleX, frame->size.height / _metrics.scaleY);
    }

    KeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = static_cast<float>(notification.duration);

    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    switch (notification.name) {
        case KeyboardEvent::WillShow:
            // Stores the unconverted notification, since a replay runs the whole conversion again
            // with the metrics and frame of that moment.
            _keyboardShowNotification = notification;
            dispatcher->dispatchKeyboardWillShow(info);
            break;
        case KeyboardEvent::DidShow: {
            // Clients are told before the caret rectangle and the shown flag change, so during
            // this call they still read the previous values.
            dispatcher->dispatchKeyboardDidShow(info);
            const auto fontSize =
                static_cast<float>(static_cast<int>(DeviceProfile::getInstance()->getSmallSystemFontSize()));
            _caretRect = end;
            _caretRect.origin.y = viewHeight - (end.origin.y + end.size.height + fontSize);
            _caretRect.size.height = 0.0f;
            _keyboardShown = true;
            break;
        }
        case KeyboardEvent::WillHide:
            dispatcher->dispatchKeyboardWillHide(info);
            break;
        case KeyboardEvent::DidHide:
            // The caret rectangle is cleared before clients hear of the hiding, whereas
            // isKeyboardShown stays true until the dispatch returns.
            _caretRect = Rect();
            dispatcher->dispatchKeyboardDidHide(info);
            _keyboardShown = false;
            break;
    }
}

void SurfaceTextInput::doAnimationWhenKeyboardMove(float duration, float distance) {
    _lastAnimationDuration = duration;
    // Design units go back to view points, and negative distances count as 0. A distance of 100
    // with scaleY 1.5 and content scale 2 slides the view by 75 points.
    const float d = std::max(distance, 0.0f) * _metrics.scaleY / _metrics.contentScaleFactor;
    const float restX = _originalRect.origin.x;
    const float restY = _originalRect.origin.y;
    switch (keyboardOrientation()) {
        case DeviceProfile::Orientation::Portrait:
            // Each case starts from the resting frame and not the current one, so repeated calls
            // do not add up and a distance of 0 restores the rest position.
            _frame = Rect(restX, restY - d, _originalRect.size.width, _originalRect.size.height);
            break;
        case DeviceProfile::Orientation::PortraitUpsideDown:
            _frame = Rect(restX, restY + d, _originalRect.size.width, _originalRect.size.height);
            break;
        case DeviceProfile::Orientation::LandscapeHomeRight:
            _frame = Rect(restX + d, restY, _originalRect.size.width, _originalRect.size.height);
            break;
        case DeviceProfile::Orientation::LandscapeHomeLeft:
            _frame = Rect(restX - d, restY, _originalRect.size.width, _originalRect.size.height);
            break;
        default:
            break;
    }
}

void SurfaceTextInput::doAnimationWhenAnotherEditBeClicked() {
    if (_keyboardShowNotification) {
        // A copy is passed because the will-show branch assigns to the very member this value
        // comes from.
        const KeyboardNotification again = *_keyboardShowNotification;
        onKeyboardNotification(again);
    }
}

}  // namespace lark
