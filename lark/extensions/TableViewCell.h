// A cell of the table view: a node that knows which row it shows. Cells
// are recycled: the table resets a cell that leaves the view and hands it
// out again through TableView::dequeueCell.
#pragma once

#include <cstdint>
#include <string>

#include "lark/scene/Node.h"

namespace lark {
namespace extension {

class TableViewCell : public Node {
public:
    static constexpr int64_t kNoIndex = -1;

    static TableViewCell* create() { return createAutoreleased<TableViewCell>(); }

    TableViewCell() = default;

    std::string getDescription() const override {
        return "<TableViewCell | Idx = " + std::to_string(_idx) + ">";
    }

    // No index: the cell shows no row.
    void reset() { _idx = kNoIndex; }
    int64_t getIdx() const { return _idx; }
    void setIdx(int64_t index) { _idx = index; }

private:
    int64_t _idx = kNoIndex;
};

}  // namespace extension
}  // namespace lark
