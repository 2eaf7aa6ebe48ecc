// lark::extension::TableView: touches on cells. A single touch that stays
// put highlights the cell under it and, released inside the table, touches
// it; a drag or a second finger unhighlights it.
#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/extensions/NodeVisibility.h"
#include "lark/extensions/TableView.h"

namespace lark {
namespace extension {

void TableView::dropTouchedCell() {
    if (_touchedCell == nullptr) {
        return;
    }
    TableViewCell* cell = _touchedCell;
    _touchedCell = nullptr;
    if (_tableViewDelegate != nullptr) {
        _tableViewDelegate->tableCellUnhighlight(this, cell);
    }
    cell->release();
}

bool TableView::onTouchBegan(Touch* touch, Event* event) {
    if (!allVisibleFrom(this)) {
        return false;
    }
    ScopedRetain keep(this);
    const bool claimed = ScrollView::onTouchBegan(touch, event);
    // Only a touch the table claimed picks a cell.
    if (claimed && _touches.size() == 1 && _container != nullptr) {
        const int64_t index =
            cellIndexForOffset(_container->convertTouchToNodeSpace(touch), knownCellCount());
        TableViewCell* cell = index == -1 ? nullptr : cellAtIndex(index);
        if (cell != nullptr) {
            if (_touchedCell != nullptr) {
                _touchedCell->release();
            }
            cell->retain();
            _touchedCell = cell;
            if (_tableViewDelegate != nullptr) {
                _tableViewDelegate->tableCellHighlight(this, cell);
            }
        }
    } else if (_touchedCell != nullptr) {
        dropTouchedCell();
    }
    return claimed;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    ScopedRetain keep(this);
    ScrollView::onTouchMoved(touch, event);
    if (_touchedCell != nullptr && isTouchMoved()) {
        dropTouchedCell();
    }
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    ScopedRetain keep(this);
    if (_touchedCell != nullptr && isVisible()) {
        Rect bounds = getBoundingBox();
        if (_parent != nullptr) {
            bounds.origin = _parent->convertToWorldSpace(bounds.origin);
        }
        TableViewCell* cell = _touchedCell;
        _touchedCell = nullptr;
        if (_tableViewDelegate != nullptr) {
            // A finger let go outside the table still leaves the cell
            // unhighlighted; only inside does it touch the cell.
            _tableViewDelegate->tableCellUnhighlight(this, cell);
            if (bounds.containsPoint(touch->getLocation()) && _tableViewDelegate != nullptr) {
                _tableViewDelegate->tableCellTouched(this, cell);
            }
        }
        cell->release();
    } else if (_touchedCell != nullptr) {
        // Hidden meanwhile: no cell is touched, the highlight goes.
        dropTouchedCell();
    }
    // Also when hidden: the finger must leave the touch list.
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    ScopedRetain keep(this);
    ScrollView::onTouchCancelled(touch, event);
    dropTouchedCell();
}

}  // namespace extension
}  // namespace lark
