// The align functions of Menu: a column, a row, and grids by rows or by
// columns. The grids measure in whole points and keep their own spacings
// (see each function).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "lark/base/Log.h"
#include "lark/menu/Menu.h"
#include "lark/scene/Director.h"

namespace lark {

namespace {

constexpr float kDefaultPadding = 5.0f;
// Grid sizes beyond any screen are clamped before they become integers, so
// a hostile content size cannot overflow the integer sums.
constexpr float kLargestGridSize = 1.0e8f;

// A size as whole points, truncated towards zero; NaN counts as 0.
int64_t wholePoints(float size) {
    if (std::isnan(size)) {
        return 0;
    }
    return static_cast<int64_t>(std::max(-kLargestGridSize, std::min(size, kLargestGridSize)));
}

// The larger of `current` and `size` in whole points; NaN leaves `current`.
int64_t widerOf(int64_t current, float size) {
    if (std::isnan(size) || static_cast<float>(current) >= size) {
        return current;
    }
    return wholePoints(size);
}

// The item counts of a grid: each at least 1, together exactly the number
// of children. Anything else is logged and gives false.
bool readCounts(const ValueVector& values, std::size_t children, const char* method,
                std::vector<uint32_t>* counts) {
    counts->clear();
    std::size_t total = 0;
    for (const Value& value : values) {
        const int32_t count = value.asInt();
        if (count < 1) {
            log("Menu::%s: a count of %d (each must be at least 1); nothing moved", method, count);
            return false;
        }
        total += static_cast<std::size_t>(count);
        counts->push_back(static_cast<uint32_t>(count));
    }
    if (total != children) {
        log("Menu::%s: the counts add up to %zu but the menu has %zu children; nothing moved", method, total,
            children);
        return false;
    }
    return true;
}

// Lines the children up along one axis, centred on the origin, with their
// scaled sizes and `padding` between them: a column runs down from the top,
// a row right from the left.
void alignInLine(const Vector<Node*>& children, float padding, bool column) {
    const auto extentOf = [column](const Node* child) {
        const Size& size = child->getContentSize();
        return column ? size.height * child->getScaleY() : size.width * child->getScaleX();
    };
    float total = -padding;
    for (const Node* child : children) {
        total += extentOf(child) + padding;
    }
    const float direction = column ? -1.0f : 1.0f;
    float at = -direction * total / 2.0f;
    for (Node* child : children) {
        const float extent = extentOf(child);
        const float centre = at + direction * (extent / 2.0f);
        child->setPosition(column ? Vec2(0.0f, centre) : Vec2(centre, 0.0f));
        at += direction * (extent + padding);
    }
}

}  // namespace

void Menu::alignItemsVertically() {
    alignItemsVerticallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    alignInLine(_children, padding, true);
}

void Menu::alignItemsHorizontally() {
    alignItemsHorizontallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    alignInLine(_children, padding, false);
}

// Rows hang down from half the total height, 5 points apart, each row's
// items spread evenly across the window's width; content sizes unscaled.
void Menu::alignItemsInColumnsWithArray(const ValueVector& rows) {
    std::vector<uint32_t> counts;
    if (!readCounts(rows, _children.size(), "alignItemsInColumnsWithArray", &counts)) {
        return;
    }
    int64_t height = -5;
    std::size_t row = 0;
    int64_t rowHeight = 0;
    uint32_t inRow = 0;
    for (Node* child : _children) {
        rowHeight = widerOf(rowHeight, child->getContentSize().height);
        if (++inRow >= counts[row]) {
            height += rowHeight + 5;
            inRow = 0;
            rowHeight = 0;
            ++row;
        }
    }

    const float windowWidth = Director::getInstance()->getWinSize().width;
    float y = static_cast<float>(height / 2);
    float x = 0.0f;
    float step = 0.0f;
    row = 0;
    rowHeight = 0;
    inRow = 0;
    for (Node* child : _children) {
        if (inRow == 0) {
            step = windowWidth / static_cast<float>(counts[row] + 1);
            x = step;
        }
        const float childHeight = child->getContentSize().height;
        rowHeight = widerOf(rowHeight, childHeight);
        child->setPosition(x - windowWidth / 2.0f, y - childHeight / 2.0f);
        x += step;
        if (++inRow >= counts[row]) {
            y -= static_cast<float>(rowHeight + 5);
            inRow = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

// Columns are centred as if 10 points apart but placed 5 points apart;
// each starts at its height summed with 5 points per item and steps down
// 10 points per item, below the window's half height.
void Menu::alignItemsInRowsWithArray(const ValueVector& columns) {
    std::vector<uint32_t> counts;
    if (!readCounts(columns, _children.size(), "alignItemsInRowsWithArray", &counts)) {
        return;
    }
    std::vector<int64_t> columnWidths;
    std::vector<int64_t> columnHeights;
    int64_t width = -10;
    int64_t columnWidth = 0;
    int64_t columnHeight = -5;
    uint32_t inColumn = 0;
    std::size_t column = 0;
    for (Node* child : _children) {
        const Size& size = child->getContentSize();
        columnWidth = widerOf(columnWidth, size.width);
        columnHeight += wholePoints(size.height + 5.0f);
        if (++inColumn >= counts[column]) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += columnWidth + 10;
            inColumn = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }

    const float windowHeight = Director::getInstance()->getWinSize().height;
    float x = static_cast<float>(-(width / 2));
    float y = 0.0f;
    column = 0;
    inColumn = 0;
    for (Node* child : _children) {
        if (inColumn == 0) {
            y = static_cast<float>(columnHeights[column]);
        }
        child->setPosition(x + static_cast<float>(columnWidths[column] / 2), y - windowHeight / 2.0f);
        y -= child->getContentSize().height + 10.0f;
        if (++inColumn >= counts[column]) {
            x += static_cast<float>(columnWidths[column] + 5);
            inColumn = 0;
            ++column;
        }
    }
}

}  // namespace lark
