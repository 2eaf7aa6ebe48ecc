// The table view: a scroll view that shows a long list of cells without
// making them all. A data source says how many cells there are, how big
// each is and, only for the cells in view, gives the cell itself. Cells
// that leave the view go to a free list, from which the data source takes
// them again (dequeueCell). A table delegate hears of highlights, touches
// and recycling.
//
// What the data source says is checked: a negative count is 0, a count
// above kMaxCells is cut to it, sizes that are negative or not finite
// count as 0, and an index it gives no cell for is skipped (logged). The
// geometry follows the count of the last reload or insertion, so a count
// that changes meanwhile never reaches beyond the known cells.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lark/base/Vector.h"
#include "lark/extensions/ScrollView.h"
#include "lark/extensions/TableViewCell.h"

namespace lark {
namespace extension {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size tableCellSizeForIndex(TableView* table, int64_t /*index*/) {
        return cellSizeForTable(table);
    }
    virtual Size cellSizeForTable(TableView* /*table*/) { return Size::ZERO; }
    // A new cell or one from dequeueCell.
    virtual TableViewCell* tableCellAtIndex(TableView* table, int64_t index) = 0;
    virtual int64_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellUnhighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder : int32_t { TOP_DOWN = 0, BOTTOM_UP = 1 };

    // More cells than this are not shown.
    static constexpr int64_t kMaxCells = 1000000;

    // A table of `size` with the data source; the cells are loaded.
    static TableView* create(TableViewDataSource* dataSource, const Size& size, Node* container = nullptr);

    TableView();
    ~TableView() override;

    bool initWithViewSize(const Size& size, Node* container = nullptr) override;

    std::string getDescription() const override;

    TableViewDataSource* getDataSource() const { return _dataSource; }
    // Not retained.
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() const { return _tableViewDelegate; }
    // Not retained.
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }
    void setVerticalFillOrder(VerticalFillOrder order);

    // Every cell in use is recycled; the geometry is asked for again and
    // the table shows its start.
    void reloadData();
    // The cell in use at the index, or null.
    TableViewCell* cellAtIndex(int64_t index) const;
    // A recycled cell (autoreleased), or null when none waits.
    TableViewCell* dequeueCell();
    // Asks the data source again for the cell at the index.
    void updateCellAtIndex(int64_t index);
    // After the data source has grown by a cell at the index.
    void insertCellAtIndex(int64_t index);
    // After the data source has lost the cell at the index.
    void removeCellAtIndex(int64_t index);

    // The container's size from the cell geometry; a new direction shows
    // the start of the content.
    void _updateContentSize();

    // The scroll view's notifications: cells enter and leave here.
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* /*view*/) override {}

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The start of each cell along the scrolling axis, then the end of the
    // last (for inspection).
    const std::vector<float>& getCellPositions() const { return _vCellsPositions; }
    const Vector<TableViewCell*>& getCellsInUse() const { return _cellsUsed; }
    std::size_t getFreeCellCount() const { return _cellsFreed.size(); }

    TableView(const TableView&) = delete;
    TableView& operator=(const TableView&) = delete;

protected:
    // The data source's count, made sound (0 without a data source).
    int64_t askCellCount();
    // The count the geometry knows, bounded by the data source's.
    int64_t knownCellCount();
    Size askCellSize(int64_t index);
    float extentOf(const Size& size) const;
    void computeCellPositions();
    Vec2 cellOriginForIndex(int64_t index);
    int64_t cellIndexForOffset(Vec2 offset, int64_t count) const;
    int64_t rawIndexForOffset(Vec2 offset, int64_t count) const;
    void placeCellAtIndex(int64_t index, TableViewCell* cell);
    void adoptCell(TableViewCell* cell);
    void recycleCell(TableViewCell* cell);
    void sortUsedCells();
    // Tells the delegate to unhighlight the touched cell and forgets it.
    void dropTouchedCell();

    TableViewCell* _touchedCell = nullptr;
    VerticalFillOrder _vordering = VerticalFillOrder::TOP_DOWN;
    std::set<int64_t> _indices;
    std::vector<float> _vCellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    Direction _oldDirection = Direction::NONE;
    bool _isUsedCellsDirty = false;
    bool _recyclingForReload = false;
    // The cells the last two index searches found (hints; -1 for none).
    mutable int64_t _lastFoundIndices[2] = {-1, -1};
    mutable int _nextHintSlot = 0;
};

}  // namespace extension
}  // namespace lark
