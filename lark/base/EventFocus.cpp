/*
 * Keeps both widget pointers private; the befriended focus listener reads them directly when
 * dispatched.
 */
#include "lark/base/EventFocus.h"

namespace lark {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

EventFocus::~EventFocus() = default;

}  // namespace lark
