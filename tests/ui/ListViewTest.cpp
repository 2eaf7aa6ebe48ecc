// The list view: items laid out one after another with their margins; a
// selection that follows inserts and removals and taps on items; refused
// insertions; magnetic snapping to the centre and to both ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/base/ObjectFactory.h"
#include "lark/ui/WidgetTypes.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/LayoutTestSupport.h"
#include "tests/ui/ScrollTestSupport.h"

namespace lark {
namespace {

using test::OpenListView;
using test::PlacedWidget;
using ui::ListView;
using Lines = std::vector<std::string>;

class ListViewTest : public test::ScrollTest {
protected:
    // A vertical list of `count` items of the size, in a view of the size,
    // laid out.
    OpenListView* listOf(int count, const Size& item, const Size& view, float margin = 0.0f) {
        OpenListView* list = OpenListView::create();
        list->setContentSize(view);
        list->setItemsMargin(margin);
        for (int i = 0; i < count; ++i) {
            list->pushBackCustomItem(PlacedWidget::create("item" + std::to_string(i), item));
        }
        list->addEventListener([this](Ref*, ListView::EventType type) {
            listEvents.push_back(type == ListView::EventType::SELECTION_STARTED ? "started" : "ended");
        });
        scene->addChild(list);
        list->doLayout();
        return list;
    }

    Lines listEvents;
};

TEST_F(ListViewTest, ItemsFollowOneAnotherWithTheMarginAndTheContentIsAtLeastTheView) {
    struct Case {
        int count;
        float viewHeight;
        float innerHeight;
    };
    const Case cases[] = {{3, 300.0f, 300.0f}, {3, 100.0f, 170.0f}, {0, 100.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewHeight);
        OpenListView* list = listOf(c.count, Size(200.0f, 50.0f), Size(200.0f, c.viewHeight), 10.0f);
        EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, c.innerHeight);
        for (int i = 0; i < c.count; ++i) {
            // From the content's top down, 60 points apart.
            EXPECT_FLOAT_EQ(list->getItem(i)->getTopBoundary(),
                            c.innerHeight - 60.0f * static_cast<float>(i));
        }
        list->removeFromParent();
    }
}

TEST_F(ListViewTest, TheSelectionFollowsInsertsAndRemovals) {
    struct Case {
        const char* name;
        void (*change)(ListView*);
        std::ptrdiff_t selection;
    };
    const Case cases[] = {
        {"insert before", [](ListView* l) { l->insertCustomItem(ui::Widget::create(), 1); }, 3},
        {"insert after", [](ListView* l) { l->insertCustomItem(ui::Widget::create(), 3); }, 2},
        {"remove it", [](ListView* l) { l->removeItem(2); }, -1},
        {"remove one before", [](ListView* l) { l->removeItem(0); }, 1},
        {"remove one after", [](ListView* l) { l->removeItem(4); }, 2},
        {"remove a widget that is no item",
         [](ListView* l) {
             ui::Widget* stranger = ui::Widget::create();
             l->getInnerContainer()->addChild(stranger);
             l->removeChild(stranger);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenListView* list = listOf(5, Size(100.0f, 50.0f), Size(100.0f, 100.0f));
        list->setCurSelectedIndex(2);
        c.change(list);
        EXPECT_EQ(list->getCurSelectedIndex(), c.selection);
        list->removeFromParent();
    }
}

TEST_F(ListViewTest, InsertionsOutOfRangeNullOrAlreadyParentedAreRefused) {
    test::LogCapture log;
    OpenListView* list = listOf(3, Size(100.0f, 50.0f), Size(100.0f, 100.0f));
    Node* elsewhere = Node::create();
    ui::Widget* parented = ui::Widget::create();
    elsewhere->addChild(parented);
    list->insertCustomItem(ui::Widget::create(), 4);
    list->insertCustomItem(ui::Widget::create(), -1);
    list->insertCustomItem(nullptr, 0);
    list->insertCustomItem(parented, 0);
    list->pushBackCustomItem(parented);
    list->pushBackCustomItem(list->getItem(0));
    EXPECT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(list->getInnerContainer()->getChildrenCount(), 3u);
    EXPECT_EQ(parented->getParent(), elsewhere);
    EXPECT_TRUE(log.contains("index out of range"));
    EXPECT_TRUE(log.contains("null item"));
    EXPECT_TRUE(log.contains("already has a parent"));
    // At the end is in range; a relative parameter is replaced by a linear
    // one rather than read as one.
    ui::Widget* last = ui::Widget::create();
    last->setLayoutParameter(ui::RelativeLayoutParameter::create());
    list->insertCustomItem(last, 3);
    EXPECT_EQ(list->getIndex(last), 3);
    EXPECT_NE(ui::LinearLayoutParameter::of(last->getLayoutParameter()), nullptr);
    EXPECT_FLOAT_EQ(last->getLayoutParameter()->getMargin().top, 0.0f);
    // Hostile settings: no NaN reaches the content.
    list->setItemsMargin(NAN);
    list->setScrollDuration(NAN);
    list->doLayout();
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 0.0f);
    EXPECT_FLOAT_EQ(list->getScrollDuration(), 1.0f);
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 150.0f);
    EXPECT_TRUE(log.contains("is not a margin"));
}

TEST_F(ListViewTest, ATappedItemReportsTheSelectionADraggedOneOnlyItsStart) {
    OpenListView* list = listOf(4, Size(300.0f, 100.0f), Size(300.0f, 200.0f));
    for (ui::Widget* item : list->getItems()) {
        item->setTouchEnabled(true);
    }
    // Item 1 shows at 0..100 of the view.
    began(150.0f, 50.0f);
    ended(150.0f, 50.0f);
    EXPECT_EQ(listEvents, (Lines{"started", "ended"}));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);

    listEvents.clear();
    list->jumpToTop();
    began(150.0f, 150.0f);  // item 0
    advanceClock(16);
    moved(150.0f, 120.0f);
    advanceClock(600);
    ended(150.0f, 120.0f);
    EXPECT_EQ(listEvents, (Lines{"started"}));
    EXPECT_EQ(list->getCurSelectedIndex(), 0);
}

TEST_F(ListViewTest, MagneticCenterRestsTheNearestItemOnTheCentre) {
    // Ten items of 100 in a view of 300: content 1000, at its top.
    OpenListView* list = listOf(10, Size(300.0f, 100.0f), Size(300.0f, 300.0f));
    list->setMagneticType(ListView::MagneticType::CENTER);
    drag(150.0f, 100.0f, 0.0f, 130.0f, 2, 16);
    advanceClock(600);
    ended(150.0f, 230.0f);
    steps(61);
    // Item 2 (700..800 of the content) was nearest: 750 ends at 150 of the
    // view.
    EXPECT_NEAR(list->getInnerContainerPosition().y, 150.0f - 750.0f, 1e-2f);
    // The first item may be centred, although that leaves a gap above it.
    list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 150.0f - 950.0f);
}

TEST_F(ListViewTest, MagneticBothEndsRestsAnItemOnTheEdgeTheFlingMovesTowards) {
    OpenListView* list = listOf(10, Size(300.0f, 100.0f), Size(300.0f, 300.0f));
    list->setMagneticType(ListView::MagneticType::BOTH_ENDS);
    // Upward: an item's bottom on the view's bottom.
    list->startDeceleratingScroll(Vec2(0.0f, 230.0f), Vec2(0.0f, 1000.0f));
    steps(240);
    EXPECT_NEAR(list->getInnerContainerPosition().y, -500.0f, 1e-2f);
    // Downward: an item's top on the view's top.
    list->startDeceleratingScroll(Vec2(0.0f, -130.0f), Vec2(0.0f, -1000.0f));
    steps(240);
    EXPECT_NEAR(list->getInnerContainerPosition().y, -600.0f, 1e-2f);
}

TEST_F(ListViewTest, HorizontalItemsRunLeftToRightAndTheQueriesFindThem) {
    OpenListView* list = listOf(5, Size(100.0f, 80.0f), Size(250.0f, 100.0f), 10.0f);
    EXPECT_EQ(list->getLeftmostItemInCurrentView(), nullptr);
    list->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    list->doLayout();
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().width, 540.0f);
    EXPECT_FLOAT_EQ(list->getItem(2)->getLeftBoundary(), 220.0f);
    // Gravity CENTER_VERTICAL: the items sit in the middle of the height.
    EXPECT_FLOAT_EQ(list->getItem(2)->getBottomBoundary(), 10.0f);
    EXPECT_EQ(list->getLeftmostItemInCurrentView(), list->getItem(0));
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(1));
    list->scrollToItem(3, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    steps(61);
    EXPECT_NEAR(list->getInnerContainerPosition().x, 125.0f - 380.0f, 1e-2f);
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(3));
}

TEST_F(ListViewTest, TheFactoryMakesItAndAClonedListHasItsItems) {
    ui::registerWidgetTypes();
    auto* made = dynamic_cast<ListView*>(ObjectFactory::getInstance()->createObject("ListView"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "ListView");
    OpenListView* list = listOf(3, Size(100.0f, 50.0f), Size(100.0f, 100.0f), 4.0f);
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItems().size(), 3u);
    EXPECT_FLOAT_EQ(copy->getItemsMargin(), 4.0f);
    EXPECT_EQ(copy->getItem(1)->getName(), "item1");
}

}  // namespace
}  // namespace lark
