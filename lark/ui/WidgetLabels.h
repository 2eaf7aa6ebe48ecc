// The labels a widget tree shows through its widgets' own renderers: each
// text's and text field's label, each button's title. Those draw what a UI
// file sized (a text area, a font size), so its read lays them out and
// tests count what they draw.
#pragma once

#include "lark/text/Label.h"
#include "lark/ui/Button.h"
#include "lark/ui/Widget.h"
#include "lark/ui/WidgetSearchOrder.h"

namespace lark {
namespace ui {

// Calls visit(label) for those labels of the widgets under root, in search
// order, until it returns true.
template <typename Visit>
void walkLabelsShown(Widget* root, Visit&& visit) {
    walkWidgetsInSearchOrder(root, [&visit](Widget* widget) {
        if (auto* label = dynamic_cast<Label*>(widget->getVirtualRenderer())) {
            if (visit(label)) {
                return true;
            }
        }
        if (auto* button = dynamic_cast<Button*>(widget)) {
            if (Label* title = button->getTitleRenderer()) {
                return static_cast<bool>(visit(title));
            }
        }
        return false;
    });
}

}  // namespace ui
}  // namespace lark
