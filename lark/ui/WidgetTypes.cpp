#include "lark/ui/WidgetTypes.h"

#include "lark/base/ObjectFactory.h"
#include "lark/ui/Layout.h"
#include "lark/ui/ListView.h"
#include "lark/ui/PageView.h"
#include "lark/ui/ScrollView.h"

namespace lark {
namespace ui {

void registerWidgetTypes() {
    // Each record registers itself as it is made; a name registered
    // already keeps its first creator.
    ObjectFactory::TInfo("Layout", &Layout::createInstance);
    ObjectFactory::TInfo("ScrollView", &ScrollView::createInstance);
    ObjectFactory::TInfo("ListView", &ListView::createInstance);
    ObjectFactory::TInfo("PageView", &PageView::createInstance);
}

}  // namespace ui
}  // namespace lark
