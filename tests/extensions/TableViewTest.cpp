// The table view with a data source of the test's sizes: cell positions,
// which cells are in use while it scrolls and how few it makes, recycling
// on reload, the touch sequence on a cell, insertion and removal, and data
// sources and delegates that misbehave.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "lark/extensions/TableView.h"
#include "tests/extensions/ExtensionTouchTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using extension::TableView;
using extension::TableViewCell;
using FillOrder = TableView::VerticalFillOrder;

// Cells of the given extents (one size repeated when a single one is
// given); counts the cells it makes and notes what the delegate hears.
class ListSource : public extension::TableViewDataSource, public extension::TableViewDelegate {
public:
    Size tableCellSizeForIndex(TableView* /*table*/, int64_t index) override {
        // A single extent serves every index, even one far past the list. With a longer list, at()
        // throws for an index past its end instead of reading beyond it.
        const float extent = extents.size() == 1 ? extents[0] : extents.at(static_cast<std::size_t>(index));
        // The extent is given as both width and height, so the same source serves a vertical
        // table, which stacks by height, and a horizontal one, which stacks by width.
        return Size(extent, extent);
    }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t index) override {
        // The default of -2 matches no cell index, so nothing is withheld unless a test names an
        // index.
        if (giveNothingFor == index) {
            return nullptr;
        }
        // A free cell is taken first and a new one is made only when there is none, so `made`
        // stays put for as long as recycling supplies enough cells.
        TableViewCell* cell = table->dequeueCell();
        if (cell == nullptr) {
            cell = TableViewCell::create();
            ++made;
        }
        return cell;
    }
    int64_t numberOfCellsInTableView(TableView* /*table*/) override { return count; }

    void tableCellTouched(TableView* table, TableViewCell* cell) override {
        // Noted before the callback runs, because the callback may reload or remove the table, and
        // the cell's index is read at the moment of noting.
        note("touched", cell);
        if (onTouched) {
            onTouched(table);
        }
    }
    void tableCellHighlight(TableView* /*table*/, TableViewCell* cell) override { note("highlight", cell); }
    void tableCellUnhighlight(TableView* /*table*/, TableViewCell* cell) override {
        note("unhighlight", cell);
    }
    void tableCellWillRecycle(TableView* table, TableViewCell* cell) override {
        // Counted before the callback, which may reload the table and so come back into this
        // method before it returns.
        ++recycled;
        if (onRecycle) {
            onRecycle(table);
        }
        (void)cell;
    }

    void note(const char* what, TableViewCell* cell) {
        journal.push_back(std::string(what) + " " + std::to_string(cell->getIdx()));
    }

    std::vector<float> extents{50.0f};
    // Tests change this while the table is in use. The table sees the new value only when it next
    // asks for it.
    int64_t count = 0;
    int64_t giveNothingFor = -2;
    int made = 0;
    int recycled = 0;
    std::vector<std::string> journal;
    std::function<void(TableView*)> onTouched;
    std::function<void(TableView*)> onRecycle;
};

// With the table's corner at world (100, 100), a touch falls on container y = world y - 100 -
// offset y. At offset 0, world y 270 is container y 170, which with cells 50 high is in cell 3
// (150 .. 200).
class TableViewTest : public test::ExtensionTouchTest {
protected:
    // A table of 400 x 200 at (100, 100) over the source.
    TableView* table(ListSource& source, FillOrder order = FillOrder::BOTTOM_UP) {
        TableView* made = TableView::create(&source, Size(400.0f, 200.0f));
        made->setPosition(Vec2(100.0f, 100.0f));
        // The source is both data source and delegate. Delegate and fill order are set before the
        // reload, so the cells that the reload lays out already follow the order asked for.
        made->setDelegate(&source);
        made->setVerticalFillOrder(order);
        made->reloadData();
        scene->addChild(made);
        return made;
    }

    static std::vector<int64_t> usedIndices(const TableView* view) {
        std::vector<int64_t> indices;
        for (const TableViewCell* cell : view->getCellsInUse()) {
            indices.push_back(cell->getIdx());
        }
        // Sorted so that the comparisons depend on which cells are in use and not on the order in
        // which the table keeps them.
        std::sort(indices.begin(), indices.end());
        return indices;
    }
};

TEST_F(TableViewTest, CellsStartWhereThoseBeforeThemEnd) {
    ListSource source;
    source.extents = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f};
    source.count = 5;
    TableView* view = table(source);
    // Each entry is the sum of the extents before it: 0, 10, 10 + 20 = 30, and so on. Five cells
    // give six entries, and the last one, 150, is the length of the whole content and so the
    // container's height.
    EXPECT_EQ(view->getCellPositions(), (std::vector<float>{0.0f, 10.0f, 30.0f, 60.0f, 100.0f, 150.0f}));
    EXPECT_FLOAT_EQ(view->getContainer()->getContentSize().height, 150.0f);
    EXPECT_FLOAT_EQ(view->getContainer()->getContentSize().width, 400.0f);
}

TEST_F(TableViewTest, TheFillOrderDecidesWhereCellZeroSits) {
    ListSource source;
    source.extents = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f};
    source.count = 5;
    TableView* bottomUp = table(source, FillOrder::BOTTOM_UP);
    ASSERT_NE(bottomUp->cellAtIndex(0), nullptr);
    EXPECT_EQ(bottomUp->cellAtIndex(0)->getPosition(), Vec2(0.0f, 0.0f));

    ListSource other;
    other.extents = source.extents;
    other.count = 5;
    TableView* topDown = table(other, FillOrder::TOP_DOWN);
    ASSERT_NE(topDown->cellAtIndex(0), nullptr);
    // Top-down positions are counted from the top of the content: cell 0 ends at 10, so it sits at
    // 150 - 10 = 140, and cell 4 ends at 150, so it sits at 0.
    EXPECT_EQ(topDown->cellAtIndex(0)->getPosition(), Vec2(0.0f, 140.0f));
    EXPECT_EQ(topDown->cellAtIndex(4)->getPosition(), Vec2(0.0f, 0.0f));
}

TEST_F(TableViewTest, AHorizontalTableLaysItsCellsOutAlongX) {
    ListSource source;
    source.extents = {100.0f};
    source.count = 10;
    TableView* view = TableView::create(&source, Size(250.0f, 80.0f));
    view->setDirection(extension::ScrollView::Direction::HORIZONTAL);
    view->reloadData();
    scene->addChild(view);
    EXPECT_FLOAT_EQ(view->getContainer()->getContentSize().width, 1000.0f);
    EXPECT_FLOAT_EQ(view->getContainer()->getContentSize().height, 80.0f);
    // A new direction shows the start: cells 0 .. 2 (250 wide).
    EXPECT_EQ(view->getContentOffset(), Vec2::ZERO);
    EXPECT_EQ(usedIndices(view), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(view->cellAtIndex(2)->getPosition(), Vec2(200.0f, 0.0f));
    view->setContentOffset(Vec2(-450.0f, 0.0f));
    // The window is x 450 .. 700. It begins inside cell 4, and its right edge lies exactly where
    // cell 6 ends and cell 7 starts; here that edge counts as cell 7.
    EXPECT_EQ(usedIndices(view), (std::vector<int64_t>{4, 5, 6, 7}));
}

TEST_F(TableViewTest, ScrollingAHundredCellsKeepsFiveInUseAndMakesNoMore) {
    ListSource source;
    source.count = 100;
    TableView* view = table(source);
    // Bottom-up: the table opens at the lowest offset (its last cells);
    // scroll to the top, never with a cell boundary on the view's edges.
    const float lowest = view->minContainerOffset().y;
    // 100 cells of 50 are 5000 high, so the lowest offset is 200 - 5000 = -4800.
    EXPECT_FLOAT_EQ(lowest, -4800.0f);
    // Starting 5 off the limit and moving by 10 keeps each offset off the multiples of 50. At
    // -4795 the window is 4795 .. 4995, which cuts cells 95 and 99 and holds the three between
    // them: five in all.
    for (float y = lowest + 5.0f; y <= 0.0f; y += 10.0f) {
        view->setContentOffset(Vec2(0.0f, y));
        EXPECT_EQ(view->getCellsInUse().size(), 5u) << "at " << y;
    }
    // On a boundary the binary search decides which of the two cells the
    // edge belongs to.
    view->setContentOffset(Vec2(0.0f, -1000.0f));
    EXPECT_EQ(usedIndices(view), (std::vector<int64_t>{20, 21, 22, 23, 24}));
    // Never more cells than are ever in use at once, plus one.
    EXPECT_LE(source.made, 6);
    // Each cell made is either in use or free, so none is lost on the way. Adding 0u makes the int
    // count unsigned, to match the sizes it is compared with.
    EXPECT_EQ(source.made + 0u, view->getCellsInUse().size() + view->getFreeCellCount());
}

TEST_F(TableViewTest, ReloadingRecyclesEveryCellInUse) {
    ListSource source;
    source.count = 100;
    TableView* view = table(source);
    const std::size_t inUse = view->getCellsInUse().size();
    ASSERT_GT(inUse, 0u);
    // The pointers are copied out because the reload changes the table's own collection of cells
    // in use.
    std::vector<TableViewCell*> before(view->getCellsInUse().begin(), view->getCellsInUse().end());
    const int made = source.made;
    // Reset so that only the reload below is counted, not what setting up the table recycled.
    source.recycled = 0;
    view->reloadData();
    EXPECT_EQ(source.recycled, static_cast<int>(inUse));
    // The same cells come back through dequeueCell: none is made.
    EXPECT_EQ(source.made, made);
    for (TableViewCell* cell : view->getCellsInUse()) {
        EXPECT_NE(std::find(before.begin(), before.end(), cell), before.end());
    }
}

TEST_F(TableViewTest, ATapOnACellHighlightsUnhighlightsAndTouchesItInOrder) {
    ListSource source;
    source.count = 10;
    TableView* view = table(source);
    view->setContentOffset(Vec2(0.0f, 0.0f));  // cells 0..3 in view, bottom-up
    // Cell 3 spans y 150..200 of the container: world 250..300.
    began(200.0f, 270.0f);
    // Two points is less than the distance that starts a drag, so the touch remains a tap.
    moved(200.0f, 272.0f);
    ended(200.0f, 272.0f);
    EXPECT_EQ(source.journal, (std::vector<std::string>{"highlight 3", "unhighlight 3", "touched 3"}));
}

TEST_F(TableViewTest, ADragUnhighlightsAndTouchesNothing) {
    ListSource source;
    source.count = 10;
    TableView* view = table(source);
    view->setContentOffset(Vec2(0.0f, -100.0f));
    began(200.0f, 220.0f);
    // Twenty points in one move is enough to start a drag, and that takes the highlight away
    // before the finger lifts.
    moved(200.0f, 240.0f);
    moved(200.0f, 260.0f);
    ended(200.0f, 260.0f);
    ASSERT_EQ(source.journal.size(), 2u);
    // rfind with position 0 tests only the start of the entry, so "unhighlight" does not pass for
    // "highlight".
    EXPECT_EQ(source.journal[0].rfind("highlight", 0), 0u);
    EXPECT_EQ(source.journal[1].rfind("unhighlight", 0), 0u);
}

TEST_F(TableViewTest, AFingerLetGoOutsideTheTableUnhighlightsWithoutATouch) {
    ListSource source;
    source.count = 10;
    TableView* view = table(source);
    view->setContentOffset(Vec2(0.0f, 0.0f));
    began(200.0f, 297.0f);
    ended(200.0f, 303.0f);  // 6 points: no drag yet, but above the table
    EXPECT_EQ(source.journal, (std::vector<std::string>{"highlight 3", "unhighlight 3"}));
}

TEST_F(TableViewTest, RemovingCellTwoRenumbersTheCellsAfterIt) {
    ListSource source;
    source.count = 10;
    TableView* view = table(source);
    view->setContentOffset(Vec2(0.0f, -50.0f));
    // The window is 50 .. 250, and its upper edge lies between cells 4 and 5. Here it counts as
    // cell 4, the lower one, whereas in the hundred-cell test the edge at 1200 counts as the upper
    // one.
    ASSERT_EQ(usedIndices(view), (std::vector<int64_t>{1, 2, 3, 4}));
    TableViewCell* oldThree = view->cellAtIndex(3);
    TableViewCell* oldFour = view->cellAtIndex(4);
    // The source must already report the new count when the table is told of the removal, since
    // the table asks it again for counts and sizes.
    source.count = 9;
    view->removeCellAtIndex(2);
    // The old cells 3 and 4 become 2 and 3. The room this leaves at the top of the window is not
    // filled by the removal itself.
    EXPECT_EQ(usedIndices(view), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(view->cellAtIndex(2), oldThree);
    EXPECT_EQ(view->cellAtIndex(3), oldFour);
    EXPECT_EQ(oldThree->getPosition(), Vec2(0.0f, 100.0f));
    EXPECT_EQ(view->getCellPositions().size(), 10u);
}

TEST_F(TableViewTest, TheLastCellCanBeRemovedToo) {
    ListSource source;
    source.count = 3;
    TableView* view = table(source);
    ASSERT_EQ(usedIndices(view), (std::vector<int64_t>{0, 1, 2}));
    source.count = 2;
    // Index 2 is already past the source's new count of 2, so a range check against that count
    // alone would refuse this valid removal.
    view->removeCellAtIndex(2);
    EXPECT_EQ(usedIndices(view), (std::vector<int64_t>{0, 1}));
}

TEST_F(TableViewTest, InsertingACellMovesTheOnesAfterItUp) {
    ListSource source;
    source.count = 10;
    TableView* view = table(source);
    view->setContentOffset(Vec2(0.0f, -50.0f));
    TableViewCell* oldTwo = view->cellAtIndex(2);
    source.count = 11;
    view->insertCellAtIndex(2);
    EXPECT_EQ(view->cellAtIndex(3), oldTwo);
    // The old cell 2 is now number 3 and starts at 3 x 50 = 150, which leaves 100 .. 150 to the
    // new cell.
    EXPECT_EQ(oldTwo->getPosition(), Vec2(0.0f, 150.0f));
    ASSERT_NE(view->cellAtIndex(2), nullptr);
    EXPECT_EQ(view->cellAtIndex(2)->getPosition(), Vec2(0.0f, 100.0f));
    EXPECT_EQ(view->getCellPositions().size(), 12u);
}

TEST_F(TableViewTest, OutOfRangeIndicesChangeNothing) {
    ListSource source;
    source.count = 4;
    TableView* view = table(source);
    const std::vector<int64_t> before = usedIndices(view);
    // These are one below the range, the count itself and far beyond it. The source's count stays
    // at 4, so inserting at 4 adds nothing either.
    for (int64_t index : {int64_t(-1), int64_t(4), int64_t(100)}) {
        view->updateCellAtIndex(index);
        view->insertCellAtIndex(index);
        view->removeCellAtIndex(index);
    }
    EXPECT_EQ(usedIndices(view), before);
}

TEST_F(TableViewTest, ACellTheDataSourceDoesNotGiveIsSkippedWithALogLine) {
    test::LogCapture logs;
    ListSource source;
    source.count = 4;
    source.giveNothingFor = 2;
    TableView* view = table(source);
    // All four cells fit the view's 200 points, so only the refusal keeps 2 out, and cell 3 after
    // it is still asked for.
    EXPECT_EQ(usedIndices(view), (std::vector<int64_t>{0, 1, 3}));
    EXPECT_TRUE(logs.contains("gave no cell for index 2"));
}

TEST_F(TableViewTest, HostileCountsAndSizesNeitherCrashNorHang) {
    test::LogCapture logs;
    struct Case {
        const char* name;
        int64_t count;
        std::vector<float> extents;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"a negative count", -5, {50.0f}},
        {"a huge count", int64_t(1) << 50, {50.0f}},
        {"NaN sizes", 20, {nan}},
        {"negative sizes", 20, {-50.0f}},
        {"infinite sizes", 20, {std::numeric_limits<float>::infinity()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListSource source;
        source.extents = c.extents;
        source.count = c.count;
        TableView* view = table(source);
        // The NaN offset is refused and leaves the one before it in place; 1e30 is finite, so it
        // tests a window far beyond the content.
        for (float y : {-100.0f, 0.0f, nan, 1e30f}) {
            view->setContentOffset(Vec2(0.0f, y));
        }
        EXPECT_LE(view->getCellsInUse().size(), 20u);
        // Positions are running sums, so one NaN or infinite size let through would spoil all
        // those after it.
        for (float position : view->getCellPositions()) {
            ASSERT_TRUE(std::isfinite(position));
        }
        // The source lasts only for this round of the loop, so the table leaves the scene before
        // the source is destroyed.
        view->removeFromParent();
    }
    EXPECT_TRUE(logs.contains("taken as 0"));
    EXPECT_TRUE(logs.contains("only the first"));
}

TEST_F(TableViewTest, ACountThatChangesWithoutAReloadStaysWithinTheKnownCells) {
    ListSource source;
    source.count = 10;
    TableView* view = table(source);
    source.count = 1000;
    view->setContentOffset(Vec2(0.0f, 0.0f));
    for (TableViewCell* cell : view->getCellsInUse()) {
        EXPECT_LT(cell->getIdx(), 10);
    }
    source.count = 2;
    // The window 300 .. 500 now lies wholly past the two cells the source still has, though the
    // table's positions still cover ten.
    view->setContentOffset(Vec2(0.0f, -300.0f));
    view->updateCellAtIndex(5);
    EXPECT_EQ(view->cellAtIndex(5), nullptr);
}

TEST_F(TableViewTest, DelegatesThatReloadOrRemoveTheTableInTheirCallbacks) {
    ListSource source;
    source.count = 10;
    TableView* view = table(source);
    view->setContentOffset(Vec2(0.0f, 0.0f));
    source.onTouched = [](TableView* touched) { touched->reloadData(); };
    began(200.0f, 270.0f);
    ended(200.0f, 270.0f);
    EXPECT_FALSE(view->getCellsInUse().empty());

    view->setContentOffset(Vec2(0.0f, 0.0f));
    // The reload now comes in the middle of a scroll, and then inside another reload. Both have to
    // finish instead of reloading without end.
    source.onRecycle = [](TableView* recycling) { recycling->reloadData(); };
    view->setContentOffset(Vec2(0.0f, -300.0f));
    view->reloadData();
    source.onRecycle = nullptr;
    EXPECT_FALSE(view->getCellsInUse().empty());

    source.onTouched = [](TableView* touched) { touched->removeFromParent(); };
    view->setContentOffset(Vec2(0.0f, 0.0f));
    began(200.0f, 270.0f);
    ended(200.0f, 270.0f);
    // The view is read before the pool is cleared, because once it has left its parent the pool
    // may be the last to hold it.
    EXPECT_EQ(view->getParent(), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace lark
