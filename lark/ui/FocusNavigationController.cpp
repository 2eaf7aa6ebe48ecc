/*
 * Turns releases of the directional keys into steps from one followed widget to the next.
 * Switching navigation on registers a key listener and switching it off removes it; the listener
 * and dispatcher pointers are set and cleared together, so a non-null listener means registered.
 * Code that may run after the controller's end shares the _alive flag and tests it before touching
 * a member.
 */
#include "lark/ui/FocusNavigationController.h"

#include "lark/base/EngineKeyCodes.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {
namespace ui {

const char* const Widget::FocusNavigationController::kTeardownStep = "focus navigation";

Widget::FocusNavigationController::FocusNavigationController()
    : _keyboardListener(nullptr),
      _dispatcher(nullptr),
      _firstFocusedWidget(nullptr),
      _enableFocusNavigation(false),
      _keyboardEventPriority(1),
      _alive(std::make_shared<bool>(true)) {}

Widget::FocusNavigationController::~FocusNavigationController() {
    *_alive = false;
    // Gives back both references if navigation is still on; does nothing when it is off.
    detachKeyboardListener();
}

void Widget::FocusNavigationController::setNavigationEnabled(bool enabled) {
    if (_enableFocusNavigation == enabled) {
        return;
    }
    _enableFocusNavigation = enabled;
    if (enabled) {
        attachKeyboardListener();
    } else {
        detachKeyboardListener();
    }
}

// Compares addresses without touching the widget, so it can be called from a widget's destructor.
void Widget::FocusNavigationController::forgetWidget(const Widget* widget) {
    if (_firstFocusedWidget == widget) {
        _firstFocusedWidget = nullptr;
    }
}

void Widget::FocusNavigationController::attachKeyboardListener() {
    if (_keyboardListener != nullptr) {
        return;
    }
    _keyboardListener = EventListenerKeyboard::create();
    _keyboardListener->retain();
    // The listener may outlive the controller inside a dispatch in progress;
    // it then reaches nothing.
    const std::shared_ptr<bool> alive = _alive;
    _keyboardListener->onKeyReleased = [this, alive](EventKeyboard::KeyCode keyCode, Event* event) {
        if (*alive) {
            onNavigationKey(keyCode, event);
        }
    };
    _dispatcher = Director::getInstance()->getEventDispatcher();
    // Retained so that the removal later goes to the same dispatcher the listener was added to,
    // whatever the director returns by then.
    _dispatcher->retain();
    _dispatcher->addEventListenerWithFixedPriority(_keyboardListener, _keyboardEventPriority);
}

void Widget::FocusNavigationController::detachKeyboardListener() {
    if (_keyboardListener == nullptr) {
        return;
    }
    // The listener is removed while both references are still held; the dispatcher is released
    // last because the removal needs it.
    _dispatcher->removeEventListener(_keyboardListener);
    _keyboardListener->release();
    _keyboardListener = nullptr;
    _dispatcher->release();
    _dispatcher = nullptr;
}

void Widget::FocusNavigationController::onNavigationKey(EventKeyboard::KeyCode keyCode, Event* /*event*/) {
    if (!_enableFocusNavigation || _firstFocusedWidget == nullptr) {
        return;
    }
    FocusDirection direction;
    switch (static_cast<int32_t>(keyCode)) {
        case engine_keys::kDpadLeft:
            direction = FocusDirection::LEFT;
            break;
        case engine_keys::kDpadRight:
            direction = FocusDirection::RIGHT;
            break;
        case engine_keys::kDpadUp:
            direction = FocusDirection::UP;
            break;
        case engine_keys::kDpadDown:
            direction = FocusDirection::DOWN;
            break;
        default:
            // Other keys leave the followed widget as it is.
            return;
    }
    // A local copy, because the search may destroy the controller and with it the member. After
    // the search no member may be used until this flag has been read.
    const std::shared_ptr<bool> alive = _alive;
    Widget* first = _firstFocusedWidget;
    // Keeps the widget alive while its own method runs, even if the focus change drops its last
    // other reference.
    first->retain();
    Widget* next = first->findNextFocusedWidget(direction, first);
    if (*alive) {
        // A widget destroyed during the search has taken itself out; the
        // answer itself is a live widget or null.
        _firstFocusedWidget = next;
    }
    first->release();
}

}  // namespace ui
}  // namespace lark
