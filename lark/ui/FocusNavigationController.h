// Moves the keyboard focus between widgets with the directional pad.
//
// Created by Widget::enableDpadNavigation; the widget class owns the one
// instance. While navigation is on, a keyboard listener on the director's
// dispatcher (fixed priority 1) hears the keys; releasing one of the four
// directional keys asks the widget it follows for the next widget in that
// direction and follows that one. Pressing a key does nothing.
//
// The widget followed is weak: a dying widget takes itself out. The
// controller holds its listener and the dispatcher it registered with, and
// it ends with the director (a step of the director's teardown). Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "lark/base/EventKeyboard.h"
#include "lark/ui/Widget.h"

namespace lark {

class EventDispatcher;
class EventListenerKeyboard;

namespace ui {

class Widget::FocusNavigationController {
public:
    // Name of the director's teardown step that destroys the controller.
    static const char* const kTeardownStep;

    FocusNavigationController();
    ~FocusNavigationController();

    // Attaches or detaches the keyboard listener; nothing when unchanged.
    void setNavigationEnabled(bool enabled);
    bool isNavigationEnabled() const { return _enableFocusNavigation; }
    void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }
    Widget* getFirstFocusedWidget() const { return _firstFocusedWidget; }
    // Drops the widget when it is the one followed; a dying widget calls it.
    void forgetWidget(const Widget* widget);

    FocusNavigationController(const FocusNavigationController&) = delete;
    FocusNavigationController& operator=(const FocusNavigationController&) = delete;

private:
    void onNavigationKey(EventKeyboard::KeyCode keyCode, Event* event);
    void attachKeyboardListener();
    void detachKeyboardListener();

    EventListenerKeyboard* _keyboardListener;
    EventDispatcher* _dispatcher;
    Widget* _firstFocusedWidget;
    bool _enableFocusNavigation;
    const int32_t _keyboardEventPriority;
    // Cleared by the destructor: a focus change run from a key may destroy
    // the controller while its key handler is still on the stack.
    std::shared_ptr<bool> _alive;
};

}  // namespace ui
}  // namespace lark
