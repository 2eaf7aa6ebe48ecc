// lark::extension::TableView: the cell geometry, which cells are in view,
// and moving cells between use and the free list.
#include "lark/extensions/TableView.h"

#include <algorithm>
#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"

namespace lark {
namespace extension {

namespace {

// A length from a data source: negative or not finite counts as 0.
float soundLength(float length) {
    // A single NaN or infinite length would spoil the position of every cell after it, since
    // positions are a running sum.
    return std::isfinite(length) && length > 0.0f ? length : 0.0f;
}

}  // namespace

TableView* TableView::create(TableViewDataSource* dataSource, const Size& size, Node* container) {
    TableView* table = createAutoreleasedBy<TableView>([&](TableView* made) {
        made->setDataSource(dataSource);
        return made->initWithViewSize(size, container);
    });
    if (table != nullptr) {
        // The data source must be ready to answer before create returns. No table delegate is set
        // yet, so none hears of this first load.
        table->reloadData();
    }
    return table;
}

TableView::TableView() = default;

TableView::~TableView() {
    // onTouchBegan retains the touched cell until its touch ends or is dropped; a table destroyed
    // in between still owes that release.
    if (_touchedCell != nullptr) {
        _touchedCell->release();
        _touchedCell = nullptr;
    }
}

std::string TableView::getDescription() const {
    return "<TableView | Tag = " + std::to_string(getTag()) + ">";
}

bool TableView::initWithViewSize(const Size& size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) {
        return false;
    }
    _indices.clear();
    // Replaces the member's initial TOP_DOWN, so an initialised table fills from the bottom until
    // it is told otherwise.
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    // The table is its own scroll delegate and passes scroll notices on to the table delegate. The
    // call is qualified because TableView::setDelegate takes the table delegate instead.
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (_vordering == order) {
        return;
    }
    _vordering = order;
    // Cell origins and the search for cells in view both depend on the order, so cells already
    // placed have to be loaded anew.
    if (!_cellsUsed.empty()) {
        reloadData();
    }
}

// --- what the data source says, made sound

int64_t TableView::askCellCount() {
    if (_dataSource == nullptr) {
        return 0;
    }
    const int64_t count = _dataSource->numberOfCellsInTableView(this);
    if (count < 0) {
        log("TableView: the data source counts %lld cells; taken as 0", static_cast<long long>(count));
        return 0;
    }
    if (count > kMaxCells) {
        log("TableView: the data source counts %lld cells; only the first %lld are shown",
            static_cast<long long>(count), static_cast<long long>(kMaxCells));
        return kMaxCells;
    }
    return count;
}

// The positions hold one entry more than there are cells. With 10 cells known, a data source that
// now counts 12 gives 10 and one that counts 7 gives 7, so for an index below the result both its
// start and its end can be read.
int64_t TableView::knownCellCount() {
    const int64_t known = _vCellsPositions.empty() ? 0 : static_cast<int64_t>(_vCellsPositions.size()) - 1;
    return std::min(askCellCount(), known);
}

Size TableView::askCellSize(int64_t index) {
    if (_dataSource == nullptr) {
        return Size::ZERO;
    }
    const Size size = _dataSource->tableCellSizeForIndex(this, index);
    return Size(soundLength(size.width), soundLength(size.height));
}

float TableView::extentOf(const Size& size) const {
    return _direction == Direction::HORIZONTAL ? size.width : size.height;
}

// --- geometry

void TableView::computeCellPositions() {
    const int64_t count = askCellCount();
    // Built aside: the data source may reload the table while it answers.
    std::vector<float> positions(static_cast<std::size_t>(count) + 1, 0.0f);
    // Extents 10, 20, 0 and 5 give the positions 0, 10, 30, 30, 35: each cell's start, then the
    // end of the last, which is also the content's length.
    float start = 0.0f;
    for (int64_t i = 0; i < count; ++i) {
        positions[static_cast<std::size_t>(i)] = start;
        start += extentOf(askCellSize(i));
    }
    positions[static_cast<std::size_t>(count)] = start;
    _vCellsPositions.swap(positions);
}

void TableView::_updateContentSize() {
    Size size = Size::ZERO;
    const std::size_t count = _vCellsPositions.empty() ? 0 : _vCellsPositions.size() - 1;
    if (count >= 1) {
        const float total = _vCellsPositions[count];
        size = _direction == Direction::HORIZONTAL ? Size(total, _viewSize.height)
                                                   : Size(_viewSize.width, total);
    }
    setContentSize(size);
    if (_direction != _oldDirection) {
        // A new direction shows the start of the content.
        if (_direction == Direction::HORIZONTAL) {
            setContentOffset(Vec2::ZERO);
        } else {
            setContentOffset(Vec2(0.0f, minContainerOffset().y));
        }
        _oldDirection = _direction;
    }
}

Vec2 TableView::cellOriginForIndex(int64_t index) {
    float start = 0.0f;
    if (index >= 0 && static_cast<std::size_t>(index) < _vCellsPositions.size()) {
        start = _vCellsPositions[static_cast<std::size_t>(index)];
    }
    Vec2 origin = _direction == Direction::HORIZONTAL ? Vec2(start, 0.0f) : Vec2(0.0f, start);
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        // Positions count from the top here, while a cell is placed by its lower edge: in content
        // 100 high, a cell that starts at 20 and is 30 high gets y = 50. In a horizontal table
        // this lines the cells up with the upper edge.
        origin.y = getContentSize().height - origin.y - askCellSize(index).height;
    }
    return origin;
}

// Halving search for the cell that holds the offset along the scrolling axis. The count must not
// exceed the cells in _vCellsPositions, because the entry after a cell's own is read too; callers
// pass knownCellCount.
int64_t TableView::rawIndexForOffset(Vec2 offset, int64_t count) const {
    if (count < 1) {
        return 0;
    }
    const float value = _direction == Direction::HORIZONTAL ? offset.x : offset.y;
    // Scrolling asks about the same few cells again and again: a value
    // strictly inside the cell found last has no other answer (the
    // positions never fall), so the search is needed only elsewhere and on
    // boundaries, where it decides which of two cells an edge belongs to.
    // Two hints: the first and the last cell in view are asked for in turn.
    for (const int64_t hinted : _lastFoundIndices) {
        // A hint may date from before a reload. It is checked against the present count and
        // positions, so nothing has to clear it when the geometry changes.
        if (hinted >= 0 && hinted < count) {
            const std::size_t hint = static_cast<std::size_t>(hinted);
            if (value > _vCellsPositions[hint] && value < _vCellsPositions[hint + 1]) {
                return hinted;
            }
        }
    }
    int64_t low = 0;
    int64_t high = count - 1;
    while (high >= low) {
        const int64_t middle = low + (high - low) / 2;
        const float start = _vCellsPositions[static_cast<std::size_t>(middle)];
        const float end = _vCellsPositions[static_cast<std::size_t>(middle) + 1];
        // Both edges count as inside, so a shared edge goes to the cell the halving meets first:
        // with four cells of length 10, the value 20 gives cell 1, not cell 2.
        if (value >= start && value <= end) {
            _lastFoundIndices[_nextHintSlot] = middle;
            _nextHintSlot ^= 1;
            return middle;
        }
        if (value < start) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    // A value before the first cell leaves low at 0 and gives cell 0; one beyond the last cell
    // gives -1.
    return low <= 0 ? 0 : -1;
}

// Gives -1 past the last cell and 0 before the first. With a count of 0 the search's 0 becomes -1,
// so a touch on an empty table finds no cell.
int64_t TableView::cellIndexForOffset(Vec2 offset, int64_t count) const {
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        // The positions of a top-down table count from the top: in content 100 high, a point at y
        // = 70 lies 30 along.
        offset.y = getContentSize().height - offset.y;
    }
    int64_t index = rawIndexForOffset(offset, count);
    if (index != -1) {
        index = std::max<int64_t>(0, index);
        if (index >= count) {
            index = -1;
        }
    }
    return index;
}

// --- cells in view

void TableView::scrollViewDidScroll(ScrollView* /*view*/) {
    // An empty table stops here, so its delegate is not told of the scroll either.
    if (knownCellCount() == 0) {
        return;
    }
    // The delegate or the data source may drop the last outside reference to the table while this
    // runs.
    ScopedRetain keep(this);
    sortUsedCells();
    if (_tableViewDelegate != nullptr) {
        _tableViewDelegate->scrollViewDidScroll(this);
    }
    // The delegate may have reloaded or emptied the table.
    const int64_t count = knownCellCount();
    if (count == 0 || _container == nullptr) {
        return;
    }
    const float scaleX = _container->getScaleX();
    const float scaleY = _container->getScaleY();
    // The view size is divided by both scales below.
    if (scaleX == 0.0f || scaleY == 0.0f) {
        return;
    }
    const int64_t lastIndex = count - 1;
    // The negated offset is the view's lower left corner within the content. Top-down, the first
    // cell in view is at the upper edge, so the view's height is added for the start and taken off
    // again for the end. Content 100 high, a view of 40 and an offset of -60 give y = 100 and then
    // 60, which is 0 and 40 from the top.
    Vec2 offset = getContentOffset() * -1.0f;
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        offset.y += _viewSize.height / scaleY;
    }
    int64_t startIndex = cellIndexForOffset(offset, count);
    // Scrolled past the end of the content: the last cell stands in, so the range below is not
    // empty.
    if (startIndex == -1) {
        startIndex = lastIndex;
    }
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        offset.y -= _viewSize.height / scaleY;
    } else {
        offset.y += _viewSize.height / scaleY;
    }
    offset.x += _viewSize.width / scaleX;
    int64_t endIndex = cellIndexForOffset(offset, count);
    if (endIndex == -1) {
        endIndex = lastIndex;
    }

    // The delegate may have changed the cells since the first sort. The trimming below needs the
    // lowest index in front and the highest at the back.
    sortUsedCells();
    // The front is read anew each round, since recycleCell tells the delegate, which may reload
    // the table.
    while (!_cellsUsed.empty() && _cellsUsed.front()->getIdx() < startIndex) {
        recycleCell(_cellsUsed.front());
    }
    while (!_cellsUsed.empty()) {
        const int64_t index = _cellsUsed.back()->getIdx();
        if (index > std::max<int64_t>(lastIndex, 0) || index <= endIndex) {
            break;
        }
        recycleCell(_cellsUsed.back());
    }
    // _indices names the rows that already have a cell, so the data source is asked only for rows
    // that lack one. updateCellAtIndex checks the count itself, in case it shrinks during the
    // loop.
    for (int64_t index = startIndex; index <= endIndex; ++index) {
        if (_indices.count(index) == 0) {
            updateCellAtIndex(index);
        }
    }
}

// adoptCell appends cells in whatever order they come. Sorting waits until the order matters, and
// the flag spares it while the list is unchanged.
void TableView::sortUsedCells() {
    if (!_isUsedCellsDirty) {
        return;
    }
    std::stable_sort(
        _cellsUsed.begin(), _cellsUsed.end(),
        [](const TableViewCell* a, const TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    _isUsedCellsDirty = false;
}

// --- cells between use and the free list

TableViewCell* TableView::cellAtIndex(int64_t index) const {
    // A row without a cell is answered from the set; the walk through the cells in use is made
    // only for a listed row.
    if (_indices.count(index) == 0) {
        return nullptr;
    }
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() == index) {
            return cell;
        }
    }
    return nullptr;
}

TableViewCell* TableView::dequeueCell() {
    if (_cellsFreed.empty()) {
        return nullptr;
    }
    TableViewCell* cell = _cellsFreed.front();
    // Erasing drops the free list's reference, which may be the last one. This one keeps the cell
    // alive and then passes to the autorelease pool, so the caller need not release it.
    cell->retain();
    _cellsFreed.erase(static_cast<std::size_t>(0));
    cell->autorelease();
    return cell;
}

// Moves and renumbers the cell but leaves _indices alone: adoptCell adds the new number
// afterwards, and removeCellAtIndex rebuilds the set once all cells have moved.
void TableView::placeCellAtIndex(int64_t index, TableViewCell* cell) {
    // With the anchor at zero, the position is the cell's lower left corner, as cellOriginForIndex
    // computes it.
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(cellOriginForIndex(index));
    cell->setIdx(index);
}

// The cell must have its index already (placeCellAtIndex), since that number goes into the set; a
// cell still reset would enter as -1.
void TableView::adoptCell(TableViewCell* cell) {
    if (_container != nullptr && cell->getParent() != _container) {
        _container->addChild(cell);
    }
    _cellsUsed.pushBack(cell);
    _indices.insert(cell->getIdx());
    _isUsedCellsDirty = true;
}

void TableView::recycleCell(TableViewCell* cell) {
    ScopedRetain keep(cell);
    if (_tableViewDelegate != nullptr) {
        _tableViewDelegate->tableCellWillRecycle(this, cell);
        // The delegate may have reloaded the table, which recycled it.
        if (!_cellsUsed.contains(cell)) {
            return;
        }
    }
    _cellsFreed.pushBack(cell);
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;
    // Must come before reset, which sets the cell's index to -1 and would leave the row listed as
    // shown.
    _indices.erase(cell->getIdx());
    cell->reset();
    if (_container != nullptr && cell->getParent() == _container) {
        _container->removeChild(cell, true);
    }
}

void TableView::reloadData() {
    // A delegate that reloads while it hears of the recycled cells asks for
    // what this reload does next anyway; nesting would never end.
    if (_recyclingForReload) {
        return;
    }
    ScopedRetain keep(this);
    // Makes _updateContentSize take the direction as new and go to the start of the content. An
    // insertion leaves this field alone and so keeps the scroll offset.
    _oldDirection = Direction::NONE;
    // Taken out first: the delegate may change the table while it hears
    // of each cell.
    const Vector<TableViewCell*> used(std::move(_cellsUsed));
    _cellsUsed.clear();
    _indices.clear();
    _isUsedCellsDirty = false;
    _recyclingForReload = true;
    for (TableViewCell* cell : used) {
        if (_tableViewDelegate != nullptr) {
            _tableViewDelegate->tableCellWillRecycle(this, cell);
        }
        _cellsFreed.pushBack(cell);
        cell->reset();
        if (_container != nullptr && cell->getParent() == _container) {
            _container->removeChild(cell, true);
        }
    }
    // Lowered before the data source is asked: a reload it starts while answering is carried out,
    // unlike one from the delegate above.
    _recyclingForReload = false;
    computeCellPositions();
    _updateContentSize();
    if (askCellCount() > 0) {
        // Fills the view with cells. The table delegate hears of a scroll through this call too.
        scrollViewDidScroll(this);
    }
}

// The data source's cell for the index, or null (logged) when it gives
// none or one that already shows another index.
static TableViewCell* cellFromDataSource(TableView* table, TableViewDataSource* source, int64_t index,
                                         const Vector<TableViewCell*>& used) {
    TableViewCell* cell = source != nullptr ? source->tableCellAtIndex(table, index) : nullptr;
    if (cell == nullptr) {
        log("TableView: the data source gave no cell for index %lld; the index is skipped",
            static_cast<long long>(index));
        return nullptr;
    }
    // Using the cell again would move it away from its present row while _indices still listed
    // that row. The list is the table's own, so it is read as it stands after the data source has
    // answered.
    if (used.contains(cell)) {
        log("TableView: the data source gave the cell of index %lld again for index %lld; skipped",
            static_cast<long long>(cell->getIdx()), static_cast<long long>(index));
        return nullptr;
    }
    return cell;
}

void TableView::updateCellAtIndex(int64_t index) {
    if (index < 0) {
        return;
    }
    const int64_t count = knownCellCount();
    if (count == 0 || index >= count) {
        return;
    }
    ScopedRetain keep(this);
    // Recycled before the data source is asked, so dequeueCell can hand out this same cell for the
    // row.
    if (TableViewCell* old = cellAtIndex(index)) {
        recycleCell(old);
    }
    TableViewCell* cell = cellFromDataSource(this, _dataSource, index, _cellsUsed);
    // Counted again, because the data source may have changed the table while it made the cell.
    if (cell == nullptr || index >= knownCellCount()) {
        return;
    }
    // The free list may hold the only reference, and the next step drops it; this one lasts until
    // the cell is in use.
    ScopedRetain keepCell(cell);
    // A cell handed out without dequeueCell leaves the free list too.
    _cellsFreed.eraseObject(cell);
    placeCellAtIndex(index, cell);
    adoptCell(cell);
}

void TableView::insertCellAtIndex(int64_t index) {
    if (index < 0) {
        return;
    }
    // Not knownCellCount: the geometry does not have the new cell yet. With 5 cells known and 6 in
    // the data source, index 5 would be refused.
    const int64_t count = askCellCount();
    if (count == 0 || index >= count) {
        return;
    }
    ScopedRetain keep(this);
    sortUsedCells();
    if (TableViewCell* at = cellAtIndex(index)) {
        // The list is sorted, so this cell and all after it move up by one. Inserting at 2 with
        // rows 1 to 4 in use gives 1, 3, 4, 5, and row 2 is free for the new cell.
        const std::ptrdiff_t from = _cellsUsed.getIndex(at);
        for (std::size_t i = static_cast<std::size_t>(from); i < _cellsUsed.size(); ++i) {
            TableViewCell* cell = _cellsUsed.at(i);
            cell->setIdx(cell->getIdx() + 1);
        }
        _indices.clear();
        for (TableViewCell* cell : _cellsUsed) {
            _indices.insert(cell->getIdx());
        }
    }
    // Before any cell is placed, since origins are read from the positions and, top-down, from the
    // content's height.
    computeCellPositions();
    _updateContentSize();
    if (TableViewCell* cell = cellFromDataSource(this, _dataSource, index, _cellsUsed)) {
        ScopedRetain keepCell(cell);
        _cellsFreed.eraseObject(cell);
        placeCellAtIndex(index, cell);
        adoptCell(cell);
    }
    // Every cell where the new geometry puts it (a top-down table's
    // cells all move when the content grows).
    const Vector<TableViewCell*> used(_cellsUsed);
    // Walks a copy: placing a top-down cell asks the data source for its size, and the answer may
    // come with a change to the cells in use.
    for (TableViewCell* cell : used) {
        placeCellAtIndex(cell->getIdx(), cell);
    }
}

void TableView::removeCellAtIndex(int64_t index) {
    if (index < 0) {
        return;
    }
    // The count the table shows, from before the data source lost the cell:
    // the last cell can be removed too.
    const int64_t count = _vCellsPositions.empty() ? 0 : static_cast<int64_t>(_vCellsPositions.size()) - 1;
    if (count == 0 || index >= count) {
        return;
    }
    TableViewCell* cell = cellAtIndex(index);
    if (cell == nullptr) {
        return;
    }
    ScopedRetain keep(this);
    // Sorted first, so the cells behind this one in the list are exactly those with higher rows.
    sortUsedCells();
    const std::ptrdiff_t at = _cellsUsed.getIndex(cell);
    Vector<TableViewCell*> following;
    // Noted before recycleCell, whose call to the delegate can change the list; cells no longer in
    // use by then are passed over below.
    for (std::size_t i = static_cast<std::size_t>(at) + 1; i < _cellsUsed.size(); ++i) {
        following.pushBack(_cellsUsed.at(i));
    }
    recycleCell(cell);
    computeCellPositions();
    for (TableViewCell* moved : following) {
        if (!_cellsUsed.contains(moved)) {
            continue;
        }
        // Removing 2 with rows 1 to 4 in use turns 3 and 4 into 2 and 3. The positions are already
        // the new ones, so each cell lands in its new place.
        placeCellAtIndex(moved->getIdx() - 1, moved);
    }
    // Placing does not touch the set, which still holds the old numbers.
    _indices.clear();
    for (TableViewCell* used : _cellsUsed) {
        _indices.insert(used->getIdx());
    }
}

}  // namespace extension
}  // namespace lark
