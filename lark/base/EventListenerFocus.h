// Focus listener: told of the widget losing focus and the widget getting
// it, in that order. Widgets are named, never retained.
#pragma once

#include <functional>
#include <string>

#include "lark/base/EventListener.h"

namespace lark {

namespace ui {
class Widget;
}

class EventListenerFocus : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__lk_focus_event"

    using FocusCallback = std::function<void(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)>;

    static EventListenerFocus* create();

    EventListenerFocus();
    ~EventListenerFocus() override;
    bool init();

    bool checkAvailable() override;
    EventListenerFocus* clone() override;

    FocusCallback onFocusChanged;
};

}  // namespace lark
