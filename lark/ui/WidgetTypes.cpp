#include "lark/ui/WidgetTypes.h"

#include "lark/base/ObjectFactory.h"
#include "lark/ui/Layout.h"

namespace lark {
namespace ui {

void registerWidgetTypes() {
    // Each record registers itself as it is made; a name registered
    // already keeps its first creator.
    ObjectFactory::TInfo("Layout", &Layout::createInstance);
}

}  // namespace ui
}  // namespace lark
