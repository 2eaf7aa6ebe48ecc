#include "lark/ui/WidgetTypes.h"

#include "lark/base/ObjectFactory.h"
#include "lark/ui/Layout.h"
#include "lark/ui/RichText.h"
#include "lark/ui/TextField.h"

namespace lark {
namespace ui {

void registerWidgetTypes() {
    // Each record registers itself as it is made; a name registered
    // already keeps its first creator.
    ObjectFactory::TInfo("Layout", &Layout::createInstance);

    // Text entry and rich text.
    ObjectFactory::TInfo("TextField", &TextField::createInstance);
    ObjectFactory::TInfo("RichText", &RichText::createInstance);
}

}  // namespace ui
}  // namespace lark
