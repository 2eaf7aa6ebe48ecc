// The strategies that place a layout's child widgets.
//
// A layout whose type is vertical, horizontal or relative makes one manager
// of its type when it is dirty and about to draw, and the manager's arrange
// places the layout's children by their current layout parameters. Children
// that are not widgets, or whose current parameter is not of the manager's
// kind, are left where they are. The linear managers hold no state; the
// relative one (RelativeLayoutManager.h) keeps scratch state while it
// works. Main thread only.
#pragma once

#include "lark/base/Ref.h"

namespace lark {
namespace ui {

class LayoutProtocol;

class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void arrange(LayoutProtocol* layout) = 0;

    // Nothing to prepare: managers are made ready to use.
    bool init() { return true; }
};

// Left to right from the layout's left edge: each child after the previous
// one's right edge and margin, at the top, the bottom or the vertical
// centre by its gravity (the top unless told otherwise).
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    // Autoreleased.
    static LinearHorizontalLayoutManager* create();
    void arrange(LayoutProtocol* layout) override;
};

// Top to bottom from the layout's top edge: each child below the previous
// one's bottom edge and margin, at the left, the right or the horizontal
// centre by its gravity (the left unless told otherwise). Positions are set
// without touching the children's position percentages.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    // Autoreleased.
    static LinearVerticalLayoutManager* create();
    void arrange(LayoutProtocol* layout) override;
};

}  // namespace ui
}  // namespace lark
