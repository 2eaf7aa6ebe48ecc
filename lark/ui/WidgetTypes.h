// The widget classes the object factory creates by name.
//
// Editor files name widget classes ("Layout", ...); their readers create
// them through ObjectFactory::createObject. Every program using the widgets
// has them registered before main (lark/ui/startup/WidgetRegistrations.cpp);
// this function registers the same creators again for callers that want to
// say so, such as the UI-file reader, and changes nothing when they are
// there. The widget base is not registered.
#pragma once

namespace lark {
namespace ui {

void registerWidgetTypes();

}  // namespace ui
}  // namespace lark
