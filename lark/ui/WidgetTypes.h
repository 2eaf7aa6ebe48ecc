// The widget classes the object factory creates by name.
//
// Editor files name widget classes ("Layout", ...); their readers create
// them through ObjectFactory::createObject. Registration records kept as
// statics in the widgets' own files would vanish when the engine is linked
// statically (nothing references those object files), so the whole list is
// this one explicit function: call it before creating widgets by name.
// Calling it again changes nothing. The widget base is not registered.
#pragma once

namespace lark {
namespace ui {

void registerWidgetTypes();

}  // namespace ui
}  // namespace lark
