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
// Siblings are found through a table of relative names, and a widget is
// placed right after the sibling it waits for, so a chain of n widgets
// costs at most 2n lookups and n placements in any order. Scratch
// memory lives for one arrange and is handed back at its end. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>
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
    // Where a widget child stands while the arrange runs.
    enum class Progress : int8_t {
        WAITING,
        // On the chain of siblings being followed to one already placed.
        ON_CHAIN,
        PLACED,
        // Waits, directly or through others, for a sibling in a cycle.
        STUCK,
    };

    static constexpr int32_t kLaterSibling = -2;

    // One widget child during an arrange.
    struct Entry {
        Widget* widget = nullptr;
        // Null when the current parameter is not a relative one.
        RelativeLayoutParameter* parameter = nullptr;
        // The sibling it is placed against and waits for, -1 for none;
        // kLaterSibling while the children after it are not all entered.
        int32_t sibling = -1;
        Progress progress = Progress::WAITING;
    };

    // The widget children; each one's own relative name is entered in the
    // table and its sibling looked up when an earlier child carries it.
    void collect(LayoutProtocol* layout, RelativeNameTable* named);
    // The siblings that come later in child order than the widgets aligned
    // to them.
    void findLaterSiblings(const RelativeNameTable& named);
    // The relative name an entry entered in the table.
    const std::string& ownNameOf(int32_t index) const;
    // Places the entry after the chain of siblings it waits for.
    void placeAfterSiblings(int32_t index);
    void place(Entry* entry);
    Vec2 computePosition(const Entry& entry) const;
    // Hands the scratch memory back.
    void releaseScratch();

    // The layout's widget children, retained while the arrange runs.
    Vector<Widget*> _widgetChildren;
    std::vector<Entry> _entries;
    // The chain being followed by placeAfterSiblings.
    std::vector<int32_t> _chain;
    // Widgets with a relative parameter not yet placed.
    int32_t _unplacedCount;
    float _layoutWidth;
    float _layoutHeight;
};

}  // namespace ui
}  // namespace lark
