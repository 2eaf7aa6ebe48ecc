// lark::ui::Widget: keyboard focus, the focus search and directional
// navigation.
#include "lark/base/EventFocus.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/ui/FocusNavigationController.h"
#include "lark/ui/LayoutProtocol.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

Widget* Widget::_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::_focusNavigationController = nullptr;

namespace {

bool isLayout(const Node* node) {
    return dynamic_cast<const LayoutProtocol*>(node) != nullptr;
}

}  // namespace

void Widget::setFocused(bool focused) {
    _focused = focused;
    if (focused) {
        _focusedWidget = this;
        if (_focusNavigationController != nullptr) {
            _focusNavigationController->setFirstFocusedWidget(this);
        }
    }
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus) {
    if (widgetLostFocus != nullptr) {
        widgetLostFocus->setFocused(false);
    }
    if (widgetGetFocus != nullptr) {
        widgetGetFocus->setFocused(true);
    }
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    if (widgetLoseFocus != nullptr && !widgetLoseFocus->isFocused()) {
        widgetLoseFocus = _focusedWidget;
    }
    if (widgetGetFocus == widgetLoseFocus) {
        return;
    }
    // Both stay alive through the callbacks and the event, whatever the
    // callbacks release.
    if (widgetGetFocus != nullptr) {
        widgetGetFocus->retain();
    }
    if (widgetLoseFocus != nullptr) {
        widgetLoseFocus->retain();
    }
    if (widgetGetFocus != nullptr && widgetGetFocus->onFocusChanged) {
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    if (widgetLoseFocus != nullptr && widgetLoseFocus->onFocusChanged) {
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    if (widgetLoseFocus != nullptr) {
        widgetLoseFocus->release();
    }
    if (widgetGetFocus != nullptr) {
        widgetGetFocus->release();
    }
}

void Widget::requestFocus() {
    if (this == _focusedWidget) {
        return;
    }
    dispatchFocusEvent(_focusedWidget, this);
}

Widget* Widget::getCurrentFocusedWidget() {
    return _focusedWidget;
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (nextFocusedWidgetHandler) {
        // Asked once: a handler may answer differently on a second call.
        Widget* next = nextFocusedWidgetHandler(direction);
        if (next != nullptr) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    if (current == nullptr) {
        return nullptr;
    }
    if (!_focused && !isLayout(current)) {
        return current;
    }
    auto* parentLayout = dynamic_cast<Widget*>(_parent);
    if (parentLayout != nullptr && isLayout(parentLayout)) {
        // The enclosing layout searches among its children.
        return parentLayout->findNextFocusedWidget(direction, current);
    }
    // The outermost layout: focus wraps around inside the current layout.
    // A layout's own search lands here with itself as current; asking it
    // again would only come back here.
    if (isLayout(current) && current != this) {
        return current->findNextFocusedWidget(direction, current);
    }
    return current;
}

void Widget::enableDpadNavigation(bool enable) {
    if (enable) {
        if (_focusNavigationController == nullptr) {
            _focusNavigationController = new FocusNavigationController();
            _focusNavigationController->setFirstFocusedWidget(_focusedWidget);
            // The controller listens on the director's dispatcher: it ends
            // with that director.
            TeardownSteps& teardown = Director::getInstance()->getCacheTeardownSteps();
            teardown.remove(FocusNavigationController::kTeardownStep);
            teardown.add(FocusNavigationController::kTeardownStep, [] { enableDpadNavigation(false); });
        }
        _focusNavigationController->setNavigationEnabled(true);
    } else {
        FocusNavigationController* controller = _focusNavigationController;
        _focusNavigationController = nullptr;
        delete controller;
    }
}

}  // namespace ui
}  // namespace lark
