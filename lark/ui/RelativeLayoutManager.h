// The relative layout manager: places each child widget by the align code
// of its relative layout parameter, inside the layout (codes 0 to 9) or
// against the sibling whose relative name it names (codes 10 to 21), with
// its margins.
//
// A widget aligned to a sibling is placed once that sibling is placed,
// whatever their order among the children; widgets aligned to each other
// in a cycle, or to themselves, are never placed and keep their positions
// (a log line says how many). A name no sibling carries, or an empty one,
// places the widget at (0, 0) plus its margins; two siblings with the same
// relative name: the first in child order is the one aligned to. Codes
// above 21 place the widget at (0, 0), with a log line.
//
// The siblings are found through a map of relative names and each widget is
// placed the moment its sibling is, so a chain of n widgets costs n
// placements in any order. Scratch state lives for one arrange. Main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/base/Vector.h"
#include "lark/base/math/Vec2.h"
#include "lark/ui/LayoutManager.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

class RelativeLayoutParameter;
class RelativeNameTable;

class RelativeLayoutManager : public LayoutManager {
public:
    // Autoreleased.
    static RelativeLayoutManager* create();

    RelativeLayoutManager();
    ~RelativeLayoutManager() override;

    void arrange(LayoutProtocol* layout) override;

private:
    // One widget child during an arrange.
    struct Entry {
        Widget* widget = nullptr;
        // Null when the current parameter is not a relative one.
        RelativeLayoutParameter* parameter = nullptr;
        // Index of the sibling it is placed against, -1 for none.
        int32_t relative = -1;
        // Whether it waits for that sibling to be placed first.
        bool waits = false;
        // The entries waiting for this one, a list in child order: the
        // first, then each one's next.
        int32_t firstFollower = -1;
        int32_t nextFollower = -1;
    };

    // The widget children, their own relative names entered in the table.
    void collect(LayoutProtocol* layout, RelativeNameTable* named);
    void findRelatives(const RelativeNameTable& named);
    // Places the entry, then every entry that was waiting for it.
    void placeWithFollowers(int32_t index);
    Vec2 computePosition(const Entry& entry) const;

    // The layout's widget children, retained while the arrange runs.
    Vector<Widget*> _widgetChildren;
    std::vector<Entry> _entries;
    // Scratch of placeWithFollowers.
    std::vector<int32_t> _ready;
    // Widgets with a relative parameter not yet placed.
    int32_t _unplacedCount;
    float _layoutWidth;
    float _layoutHeight;
};

}  // namespace ui
}  // namespace lark
