// What a widget of each class keeps on the heap as a UI file builds it, in
// KiB: the weight the read's budget charges for it (UiReadBudget.h).
//
// Measured from the heap of widgets read from files (with the options an
// editor writes, and with none), rounded up. The views are the heaviest: a
// scroll, list or page view keeps its inner container, its scroll bar and
// the stencil its clipping draws (a draw node that reserves room for 832
// vertices, 16 KiB). A class of the game's own counts as the nearest class
// it derives from; a widget of no class below as the lightest.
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
    // What any widget keeps at least.
    static constexpr int64_t kLightestKiB = 1;

    // The weight of `widget`'s class in KiB; 0 for null.
    int64_t of(const lark::ui::Widget* widget);

    // The same, found without the memo; 0 for null.
    static int64_t classKiB(const lark::ui::Widget* widget);

private:
    ClassMemo<int64_t> _classKiB;
};

}  // namespace larkstudio
