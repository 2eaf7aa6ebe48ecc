#include "lark/ui/ActionTagIndex.h"

#include "lark/ui/WidgetSearchOrder.h"

namespace lark {
namespace ui {

Widget* ActionTagIndex::find(int32_t tag) {
    if (!_walked) {
        _walked = true;
        walkWidgetsInSearchOrder(_root, [this](Widget* widget) {
            ++_widgetsVisited;
            // The first of a tag stays: a search would stop there.
            _widgetsByTag.emplace(widget->getActionTag(), widget);
            return false;
        });
    }
    const auto found = _widgetsByTag.find(tag);
    return found != _widgetsByTag.end() ? found->second : nullptr;
}

}  // namespace ui
}  // namespace lark
