// The widgets of a tree by action tag: for each tag, the widget that
// Helper::seekActionWidgetByActionTag finds under the same root (the first
// in search order, WidgetSearchOrder.h), all found by one walk of the tree.
// A UI file's action nodes each name a widget by its tag: a search from the
// root for each node costs nodes x widgets, the index nodes + widgets.
//
// The tree is walked at the first lookup, not before (a file without
// actions pays nothing), and must not change while the index is used. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace lark {
namespace ui {

class Widget;

class ActionTagIndex {
public:
    // An index of root's tree; of nothing for a null root.
    explicit ActionTagIndex(Widget* root) : _root(root) {}
    ActionTagIndex(const ActionTagIndex&) = delete;
    ActionTagIndex& operator=(const ActionTagIndex&) = delete;

    Widget* getRoot() const { return _root; }
    // The first widget with the tag in search order, or null.
    Widget* find(int32_t tag);
    // The widgets walked so far: the whole tree once anything was looked
    // up, however many lookups.
    size_t getWidgetsVisited() const { return _widgetsVisited; }

private:
    Widget* _root;
    bool _walked = false;
    size_t _widgetsVisited = 0;
    std::unordered_map<int32_t, Widget*> _widgetsByTag;
};

}  // namespace ui
}  // namespace lark
