// A change of focus between two widgets (either may be null). The widgets
// are named, never retained.
#pragma once

#include "lark/base/Event.h"

namespace lark {

namespace ui {
class Widget;
}

class EventFocus : public Event {
public:
    // Note the order: the widget losing focus comes first.
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    ~EventFocus() override;

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;

    friend class EventListenerFocus;
};

}  // namespace lark
