/*
 * Checks where a menu puts its items: in one column, in one row, and in grids described by a list
 * of counts. Each test builds a menu from a list of sizes, calls one of the align methods and
 * compares the items' positions with values worked out by hand. The positions are relative to the
 * menu's origin, with y growing upwards. The last two tests give counts that do not fit the items
 * and sizes that are not usable numbers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "lark/base/Value.h"
#include "lark/menu/Menu.h"
#include "tests/menu/MenuTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

class MenuLayoutTest : public test::MenuTest {
protected:
    // A menu of plain items of the given sizes.
    Menu* menuOfSizes(const std::vector<Size>& sizes) {
        std::vector<MenuItem*> items;
        for (const Size& size : sizes) {
            items.push_back(item("item", size.width, size.height));
        }
        return menuOf(items);
    }

    // Reads the positions in the order of the menu's children, which the expected lists below
    // follow.
    static std::vector<Vec2> positions(Menu* menu) {
        std::vector<Vec2> found;
        for (Node* child : menu->getChildren()) {
            found.push_back(child->getPosition());
        }
        return found;
    }

    // The grid methods take their counts as a ValueVector, so each int is wrapped in a Value; zero
    // and negative counts pass through unchanged.
    static ValueVector counts(const std::vector<int>& values) {
        ValueVector vector;
        for (int value : values) {
            vector.push_back(Value(value));
        }
        return vector;
    }
};

using Points = std::vector<Vec2>;

TEST_F(MenuLayoutTest, AColumnIsCentredWithTheFirstItemOnTop) {
    Menu* menu = menuOfSizes({Size(10, 40), Size(10, 60)});
    menu->alignItemsVerticallyWithPadding(5.0f);
    // The total is -5 + 45 + 65 = 105, so the column starts at 52.5. The first centre is 52.5 - 20
    // = 32.5, the second 52.5 - 45 - 30 = -22.5.
    EXPECT_EQ(positions(menu), (Points{Vec2(0, 32.5f), Vec2(0, -22.5f)}));

    // Scaled heights count; the default padding is 5.
    menu->getChildren().at(1)->setScaleY(0.5f);
    menu->alignItemsVertically();
    // total = -5 + 45 + 35 = 75
    EXPECT_EQ(positions(menu), (Points{Vec2(0, 17.5f), Vec2(0, -22.5f)}));
}

TEST_F(MenuLayoutTest, ARowIsCentredWithTheFirstItemOnTheLeft) {
    Menu* menu = menuOfSizes({Size(30, 10), Size(30, 10), Size(30, 10)});
    menu->alignItemsHorizontally();
    // The total is -5 + 3 * 35 = 100, so the row starts at -50 and the first centre is -50 + 15 =
    // -35; each next one is 35 further.
    EXPECT_EQ(positions(menu), (Points{Vec2(-35, 0), Vec2(0, 0), Vec2(35, 0)}));

    menu->getChildren().at(0)->setScaleX(2.0f);
    menu->alignItemsHorizontallyWithPadding(10.0f);
    // total = -10 + 70 + 40 + 40 = 140
    EXPECT_EQ(positions(menu), (Points{Vec2(-40, 0), Vec2(15, 0), Vec2(55, 0)}));
}

TEST_F(MenuLayoutTest, RowsSpreadTheirItemsAcrossTheWindow) {
    Menu* two = menuOfSizes({Size(10, 40), Size(10, 40)});
    two->alignItemsInColumnsWithArray(counts({2}));
    // The values fit a window 960 wide cut into thirds: 320 - 480 = -160 and 640 - 480 = 160.
    EXPECT_EQ(positions(two), (Points{Vec2(-160, 0), Vec2(160, 0)}));

    // Rows of 2 and 1: row heights 60 and 30, total -5 + 65 + 35 = 95, so
    // the first row hangs from 95 / 2 = 47 (whole points).
    Menu* three = menuOfSizes({Size(10, 40), Size(10, 60), Size(10, 30)});
    three->alignItemsInColumnsWithArray(counts({2, 1}));
    // Each item hangs from the top of its row: 47 - 20 = 27 and 47 - 30 = 17. The second row
    // starts at 47 - 65 = -18, giving -18 - 15 = -33.
    EXPECT_EQ(positions(three), (Points{Vec2(-160, 27), Vec2(160, 17), Vec2(0, -33)}));
}

TEST_F(MenuLayoutTest, ColumnsKeepTheirOwnSpacings) {
    // Column 0: widths 50, 70 and heights 40, 20; column 1: 30 x 10.
    // Widths: -10 + (70 + 10) + (30 + 10) = 110, so x starts at -55.
    // Heights: -5 + 45 + 25 = 65 and -5 + 15 = 10; 320 is half the window.
    Menu* menu = menuOfSizes({Size(50, 40), Size(70, 20), Size(30, 10)});
    menu->alignItemsInRowsWithArray(counts({2, 1}));
    // In column 0, x is -55 + 70 / 2 = -20, and y is 65 - 320 = -255, then 40 + 10 lower. In
    // column 1, y is 10 - 320 = -310.
    EXPECT_EQ(positions(menu), (Points{Vec2(-20, -255), Vec2(-20, -305), Vec2(35, -310)}));
}

TEST_F(MenuLayoutTest, CountsThatDoNotCoverTheItemsMoveNothing) {
    Menu* menu = menuOfSizes({Size(10, 40), Size(10, 40), Size(10, 40)});
    for (Node* child : menu->getChildren()) {
        // A place that no layout here would give, so an item that was moved shows up in the
        // comparison.
        child->setPosition(7.0f, 9.0f);
    }
    const Points before = positions(menu);

    ValueVector words;
    words.push_back(Value("three"));
    // Beside sums that are too small or too large, some lists add up to 3 but hold a zero or a
    // negative count, and two INT_MAX overflow an int when added.
    const std::vector<ValueVector> hostile = {
        counts({}),           counts({1}),     counts({2, 2}), counts({4}),
        counts({0, 3}),       counts({-1, 4}), counts({3, 0}), counts({INT_MAX, INT_MAX}),
        counts({1, 1, 1, 1}), words,
    };
    for (const ValueVector& list : hostile) {
        for (bool byRows : {true, false}) {
            // Captured anew for each call, so both methods must report every list themselves.
            test::LogCapture log;
            if (byRows) {
                menu->alignItemsInColumnsWithArray(list);
            } else {
                menu->alignItemsInRowsWithArray(list);
            }
            EXPECT_TRUE(log.contains("nothing moved")) << list.size() << " counts, by rows " << byRows;
            EXPECT_EQ(positions(menu), before);
        }
    }

    // An empty menu with no counts has nothing to move and nothing to say.
    Menu* empty = menuOfSizes({});
    test::LogCapture log;
    empty->alignItemsInColumnsWithArray(counts({}));
    empty->alignItemsInRowsWithArray(counts({}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MenuLayoutTest, MeaninglessSizesDoNotBreakTheGrids) {
    const float nan = std::nanf("");
    Menu* menu = menuOfSizes({Size(nan, nan), Size(1e30f, -1e30f), Size(10, 40)});
    // These two calls are not compared with anything: they need only return with NaN and huge
    // sizes in every row or column.
    menu->alignItemsInColumnsWithArray(counts({1, 2}));
    menu->alignItemsInRowsWithArray(counts({2, 1}));
    // The one sane item in a row of its own lands where it would alone.
    menu->alignItemsInColumnsWithArray(counts({2, 1}));
    // Only x is checked, because the item's height on the screen still depends on the row with the
    // meaningless sizes.
    EXPECT_EQ(menu->getChildren().at(2)->getPositionX(), 0.0f);
}

}  // namespace
}  // namespace lark
