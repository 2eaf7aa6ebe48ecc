// What a widget of each class keeps on the heap as a UI file builds it: the
// weight the read's budget charges for it (UiReadBudget.h).
//
// Measured with a GL context, as every game reads, from the heap of widgets
// read from files (with the options an editor writes, and with none),
// their GL objects included, and rounded up; a test holds every class to
// it. The views are the heaviest: a scroll, list or page view keeps its
// inner container and its scroll bar. What a widget makes to a size the
// file chooses (a text's bitmap, a label's letters, a clipping stencil) is
// not in the weight: it is charged where it is made. A class of the game's
// own counts as the nearest class it derives from; a widget of no class
// below as the lightest.
//
// Owned by one reader and used on its thread only: a file holds a handful
// of classes, and the weight of each is found once, by its class
// (ClassMemo).
#pragma once

#include <cstdint>

#include "lark/studio/readers/ClassMemo.h"

namespace lark {
namespace ui {
class Widget;
}  // namespace ui
}  // namespace lark

namespace larkstudio {

class WidgetHeapWeight {
public:
    struct Weight {
        int64_t bytes = 0;
        // The class, for the line of a refused read: "a scroll view".
        const char* what = "";
    };

    // What any widget keeps at least.
    static constexpr int64_t kLightestBytes = 1024;

    // The weight of `widget`'s class; 0 bytes for null.
    const Weight& of(const lark::ui::Widget* widget);

    // The same, found without the memo.
    static Weight classWeight(const lark::ui::Widget* widget);

private:
    ClassMemo<Weight> _classWeight;
};

}  // namespace larkstudio
