// The order in which the searches of a widget tree (Helper's seeks, the
// action-tag index) meet its widgets: the root, then depth first a widget
// before its children, children in order as getChildren gives them (a
// view's items, not its inner container). Children that are not widgets are
// not visited, nor is anything below them. One walk for all of them, so
// that an index built by walking once finds what a search finds.
#pragma once

#include <vector>

#include "lark/base/Vector.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

// Calls visit(widget) for the widgets under root in search order until it
// returns true; returns that widget, or null when none did (or root is
// null). Kept on an explicit stack, so that a tree of any depth is walked.
template <typename Visit>
Widget* walkWidgetsInSearchOrder(Widget* root, Visit&& visit) {
    std::vector<Widget*> pending;
    if (root != nullptr) {
        pending.push_back(root);
    }
    while (!pending.empty()) {
        Widget* widget = pending.back();
        pending.pop_back();
        if (visit(widget)) {
            return widget;
        }
        const Vector<Node*>& children = widget->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (auto* childWidget = dynamic_cast<Widget*>(*child)) {
                pending.push_back(childWidget);
            }
        }
    }
    return nullptr;
}

}  // namespace ui
}  // namespace lark
