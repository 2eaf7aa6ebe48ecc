// Focus moving through layouts: along a row and a column, skipping widgets
// without focus, wrapping with loop focus, entering a layout at the nearest
// child, staying put at the edge of nested layouts, whole-point distances
// of nested layouts, and hand-overs between layouts without a focus-enabled
// leaf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/EngineKeyCodes.h"
#include "lark/base/EventListenerFocus.h"
#include "lark/ui/BoxLayouts.h"
#include "tests/ui/LayoutTestSupport.h"

namespace lark {
namespace {

using Lines = std::vector<std::string>;
using test::OpenLayout;
using test::PlacedWidget;
using Direction = ui::Widget::FocusDirection;

std::string focusName(const ui::Widget* widget) {
    return widget != nullptr ? widget->getName() : "null";
}

class LayoutFocusTest : public test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        auto* listener = EventListenerFocus::create();
        listener->onFocusChanged = [this](ui::Widget* lost, ui::Widget* got) {
            events.push_back(focusName(lost) + " -> " + focusName(got));
        };
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    // A 50 x 20 widget.
    PlacedWidget* item(const std::string& name) { return PlacedWidget::create(name, Size(50.0f, 20.0f)); }

    // A box of the children, placed.
    template <typename Box>
    Box* box(const std::string& name, Node* parent, const std::vector<ui::Widget*>& children) {
        Box* made = Box::create(Size(300.0f, 300.0f));
        made->setName(name);
        for (ui::Widget* child : children) {
            made->addChild(child);
        }
        made->forceDoLayout();
        if (parent != nullptr) {
            parent->addChild(made);
        }
        return made;
    }

    // Where focus goes from the focused widget in the direction, as the
    // navigation controller asks.
    ui::Widget* move(Direction direction) {
        ui::Widget* focused = ui::Widget::getCurrentFocusedWidget();
        return focused->findNextFocusedWidget(direction, focused);
    }

    Lines events;
};

TEST_F(LayoutFocusTest, AlongARowAndWrappingOnlyWithLoopFocus) {
    PlacedWidget* a = item("A");
    PlacedWidget* b = item("B");
    PlacedWidget* c = item("C");
    ui::HBox* row = box<ui::HBox>("row", scene, {a, b, c});

    b->requestFocus();
    EXPECT_EQ(move(Direction::RIGHT), c);
    EXPECT_TRUE(c->isFocused());
    b->requestFocus();
    EXPECT_EQ(move(Direction::LEFT), a);
    EXPECT_TRUE(a->isFocused());
    EXPECT_FALSE(b->isFocused());

    // The end of the row, nothing around it that wraps: focus stays.
    c->requestFocus();
    events.clear();
    EXPECT_EQ(move(Direction::RIGHT), c);
    EXPECT_TRUE(events.empty());
    // Across a row with nothing around it: stays too.
    EXPECT_EQ(move(Direction::UP), c);

    row->setLoopFocus(true);
    EXPECT_EQ(move(Direction::RIGHT), a);
    EXPECT_EQ(move(Direction::LEFT), c);
    EXPECT_EQ(events, (Lines{"C -> A", "A -> C"}));
}

// B takes itself out of the row as it gains the focus, dropping its last
// reference: the widget the search answers stays alive until the frame's
// pool drains, and then the focus goes with it.
TEST_F(LayoutFocusTest, AWidgetThatLeavesAsItGainsTheFocus) {
    PlacedWidget* a = item("A");
    PlacedWidget* b = item("B");
    box<ui::HBox>("row", scene, {a, b});
    b->onFocusChanged = [b](ui::Widget* lost, ui::Widget* got) {
        b->onFocusChange(lost, got);
        b->removeFromParent();
    };
    PoolManager::getInstance()->getCurrentPool()->clear();
    a->requestFocus();
    ui::Widget* next = move(Direction::RIGHT);
    ASSERT_EQ(next, b);
    EXPECT_EQ(next->getName(), "B");
    EXPECT_TRUE(next->isFocused());
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), nullptr);
}

TEST_F(LayoutFocusTest, TheDirectionalPadMovesThroughARowOnRelease) {
    PlacedWidget* a = item("A");
    PlacedWidget* b = item("B");
    box<ui::HBox>("row", scene, {a, b});
    a->requestFocus();
    ui::Widget::enableDpadNavigation(true);
    key(engine_keys::kDpadRight, true);
    EXPECT_TRUE(a->isFocused());
    key(engine_keys::kDpadRight, false);
    EXPECT_TRUE(b->isFocused());
    key(engine_keys::kDpadLeft, false);
    EXPECT_TRUE(a->isFocused());
}

// The layout hands the skipped widget over as the one losing focus; the
// widget base stands the focused widget in for a losing widget that never
// had the focus, so the one event names A, which really loses it.
TEST_F(LayoutFocusTest, AWidgetWithoutFocusIsSkippedWithOneEvent) {
    PlacedWidget* a = item("A");
    PlacedWidget* b = item("B");
    PlacedWidget* c = item("C");
    b->setFocusEnabled(false);
    box<ui::HBox>("row", scene, {a, b, c});
    a->requestFocus();
    events.clear();
    EXPECT_EQ(move(Direction::RIGHT), c);
    EXPECT_EQ(events, (Lines{"A -> C"}));
    EXPECT_FALSE(a->isFocused());
    EXPECT_FALSE(b->isFocused());
    EXPECT_TRUE(c->isFocused());
    EXPECT_EQ(move(Direction::LEFT), a);
}

// Left of B, a plain node: the walk's next widget at or after it is B
// again. The walk ends where it began instead of going round.
TEST_F(LayoutFocusTest, AWalkThatComesBackToASkippedWidgetEndsWhereItBegan) {
    PlacedWidget* b = item("B");
    PlacedWidget* c = item("C");
    b->setFocusEnabled(false);
    ui::HBox* row = box<ui::HBox>("row", scene, {b, c});
    row->addChild(Node::create(), -1);
    row->sortAllChildren();
    c->requestFocus();
    events.clear();
    EXPECT_EQ(move(Direction::LEFT), c);
    EXPECT_TRUE(c->isFocused());
    EXPECT_TRUE(events.empty());
}

TEST_F(LayoutFocusTest, EnteringAColumnFromAboveOrBelowTakesTheNearestChild) {
    PlacedWidget* top = item("top");
    PlacedWidget* x1 = item("X1");
    PlacedWidget* x2 = item("X2");
    PlacedWidget* x3 = item("X3");
    PlacedWidget* bottom = item("bottom");
    ui::VBox* inner = box<ui::VBox>("inner", nullptr, {x1, x2, x3});
    inner->setContentSize(Size(50.0f, 60.0f));
    inner->forceDoLayout();
    box<ui::VBox>("outer", scene, {top, inner, bottom});

    top->requestFocus();
    EXPECT_EQ(move(Direction::DOWN), x1);
    bottom->requestFocus();
    EXPECT_EQ(move(Direction::UP), x3);
    // Inside the column, then out of it at its end.
    EXPECT_EQ(move(Direction::UP), x2);
    EXPECT_EQ(move(Direction::UP), x1);
    EXPECT_EQ(move(Direction::UP), top);
}

TEST_F(LayoutFocusTest, AColumnInARowKeepsTheFocusAtItsLastChild) {
    PlacedWidget* x1 = item("X1");
    PlacedWidget* x2 = item("X2");
    PlacedWidget* side = item("side");
    ui::VBox* column = box<ui::VBox>("column", nullptr, {x1, x2});
    ui::HBox* row = box<ui::HBox>("row", scene, {column, side});
    x2->requestFocus();
    events.clear();
    EXPECT_EQ(move(Direction::DOWN), x2);
    EXPECT_TRUE(events.empty());
    // A row wrapping left and right does not wrap downwards.
    row->setLoopFocus(true);
    EXPECT_EQ(move(Direction::DOWN), x2);
    // Out of the column sideways.
    EXPECT_EQ(move(Direction::RIGHT), side);
}

TEST_F(LayoutFocusTest, ANullHandlerAnswerFallsBackToTheLayout) {
    PlacedWidget* a = item("A");
    PlacedWidget* b = item("B");
    box<ui::HBox>("row", scene, {a, b});
    a->requestFocus();
    int asked = 0;
    a->nextFocusedWidgetHandler = [&asked](Direction) -> ui::Widget* {
        ++asked;
        return nullptr;
    };
    EXPECT_EQ(move(Direction::RIGHT), b);
    EXPECT_EQ(asked, 1);
}

// The base widget B sits at the origin; a plain sibling 10.5 points away
// loses to a nested layout whose nearest widget lies 10.9 away, since a
// layout counts whole points; between plain widgets the exact distances
// count, and ties keep the earlier child.
TEST_F(LayoutFocusTest, ANestedLayoutCountsWholePoints) {
    struct Placed {
        bool nested;
        float distance;
    };
    struct Case {
        const char* name;
        std::vector<Placed> children;
        bool nearest;
        int expected;
    };
    const Case cases[] = {
        {"plain 10.5, nested 10.9", {{false, 10.5f}, {true, 10.9f}}, true, 1},
        {"nested 10.9, plain 10", {{true, 10.9f}, {false, 10.0f}}, true, 0},
        {"plain 10.5, plain 10.5", {{false, 10.5f}, {false, 10.5f}}, true, 0},
        {"plain 10.5, plain 10.4", {{false, 10.5f}, {false, 10.4f}}, true, 1},
        {"farthest: plain 10.5, nested 10.9", {{false, 10.5f}, {true, 10.9f}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedWidget* base = PlacedWidget::create("B", Size(2.0f, 2.0f));
        scene->addChild(base);
        OpenLayout* layout = OpenLayout::create("L");
        scene->addChild(layout);
        for (const Placed& placed : c.children) {
            PlacedWidget* target = PlacedWidget::create("T", Size(2.0f, 2.0f));
            if (placed.nested) {
                OpenLayout* nested = OpenLayout::create("N");
                layout->addChild(nested);
                nested->addChild(target);
                target->setPosition(Vec2(0.0f, placed.distance));
            } else {
                layout->addChild(target);
                target->setPosition(Vec2(placed.distance, 0.0f));
            }
        }
        const int index = c.nearest ? layout->findNearestChildIndex(Direction::RIGHT, base)
                                    : layout->findFarthestChildIndex(Direction::RIGHT, base);
        EXPECT_EQ(index, c.expected);
        base->removeFromParent();
        layout->removeFromParent();
    }
}

// A column whose only child is a layout without any focus-enabled widget:
// the hand-over between them comes back round and ends where it started.
TEST_F(LayoutFocusTest, LayoutsWithoutAFocusEnabledLeafEndTheHandOver) {
    PlacedWidget* first = item("first");
    ui::VBox* empty = ui::VBox::create(Size(50.0f, 20.0f));
    empty->setName("empty");
    ui::VBox* middle = box<ui::VBox>("middle", nullptr, {empty});
    middle->setContentSize(Size(50.0f, 40.0f));
    box<ui::VBox>("outer", scene, {first, middle});
    first->requestFocus();
    events.clear();
    EXPECT_EQ(move(Direction::DOWN), first);
    EXPECT_TRUE(first->isFocused());
    EXPECT_TRUE(events.empty());

    // Focus on the empty layout itself, told to hand focus on.
    empty->requestFocus();
    EXPECT_NE(move(Direction::DOWN), nullptr);
}

TEST_F(LayoutFocusTest, TheAccumulatedSizeOfLayoutsWithoutPlainWidgetsIsTheSum) {
    OpenLayout* column = OpenLayout::create("column");
    column->setLayoutType(ui::Layout::Type::VERTICAL);
    OpenLayout* row = OpenLayout::create("row");
    row->setLayoutType(ui::Layout::Type::HORIZONTAL);
    column->addChild(row);
    PlacedWidget* narrow = PlacedWidget::create("narrow", Size(10.0f, 20.0f));
    PlacedWidget* wide = PlacedWidget::create("wide", Size(30.0f, 20.0f));
    row->addChild(narrow);
    row->addChild(wide);
    test::linearParameterOf(wide)->setMargin(ui::Margin(2.0f, 4.0f, 6.0f, 8.0f));
    // Row: widths add up (with half the side margins), heights are one
    // child's: (10 + 30 + 4, (20 + 20 + 6) / 2).
    EXPECT_TRUE(row->getAccumulatedLayoutSize().equals(Size(44.0f, 23.0f)));
    // No plain widget in the column: the sum stands.
    EXPECT_TRUE(column->getAccumulatedLayoutSize().equals(Size(44.0f, 23.0f)));
    const Vec2 centre = column->getFocusCenter(column);
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y));
}

// A thousand layouts nested, each a column with one child, a widget at the
// bottom: focus searches walk the whole chain up and end.
TEST_F(LayoutFocusTest, AThousandNestedLayoutsAreSearchedToTheEnd) {
    constexpr int kDepth = 1000;
    ui::Layout* root = nullptr;
    ui::Layout* tip = nullptr;
    for (int i = 0; i < kDepth; ++i) {
        ui::VBox* layout = ui::VBox::create(Size(50.0f, 50.0f));
        if (tip == nullptr) {
            root = layout;
        } else {
            tip->addChild(layout);
        }
        tip = layout;
    }
    PlacedWidget* leaf = item("leaf");
    tip->addChild(leaf);
    scene->addChild(root);
    leaf->requestFocus();
    for (Direction direction : {Direction::DOWN, Direction::UP, Direction::LEFT, Direction::RIGHT}) {
        EXPECT_EQ(move(direction), leaf);
    }
    // Entering the whole chain from outside finds the leaf.
    PlacedWidget* outside = item("outside");
    ui::VBox* top = box<ui::VBox>("top", scene, {outside});
    root->retain();
    root->removeFromParent();
    top->addChild(root);
    root->release();
    outside->requestFocus();
    EXPECT_EQ(move(Direction::DOWN), leaf);
}

}  // namespace
}  // namespace lark
