// The layout managers placing children: horizontal and vertical runs with
// margins and gravities, the relative placements of every align code, and
// siblings aligned out of order, by a shared name, in cycles or to codes
// that are no placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/ui/BoxLayouts.h"
#include "lark/ui/LayoutManager.h"
#include "lark/ui/RelativeLayoutManager.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/LayoutTestSupport.h"

namespace lark {
namespace {

using test::linearParameterOf;
using test::PlacedWidget;
using test::relativeParameterOf;
using ui::Layout;
using Gravity = ui::LinearLayoutParameter::LinearGravity;
using Align = ui::RelativeLayoutParameter::RelativeAlign;

// The boxes are laid out by a direct call to forceDoLayout, mostly without a scene. Expected
// positions are those of the widget's anchor, which is the lower left corner unless a test passes
// another one.
class LayoutManagerTest : public test::WidgetTest {
protected:
    // A 10 x 10 widget added to the box, aligned by the code, carrying its
    // own relative name and the name of the sibling it aligns to.
    static PlacedWidget* aligned(ui::RelativeBox* box, const std::string& name, Align align,
                                 const std::string& ownName = "", const std::string& toName = "") {
        PlacedWidget* widget = PlacedWidget::create(name, Size(10.0f, 10.0f));
        box->addChild(widget);
        ui::RelativeLayoutParameter* parameter = relativeParameterOf(widget);
        parameter->setAlign(align);
        parameter->setRelativeName(ownName);
        parameter->setRelativeToWidgetName(toName);
        return widget;
    }
};

::testing::AssertionResult isAt(const Node* node, float x, float y) {
    // The small tolerance absorbs float rounding. A NaN coordinate fails both comparisons and so
    // counts as a mismatch. Returning an AssertionResult lets a failure name the widget and both
    // positions.
    const Vec2& position = node->getPosition();
    if (std::fabs(position.x - x) <= 1e-4f && std::fabs(position.y - y) <= 1e-4f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << node->getName() << " is at (" << position.x << ", " << position.y
                                         << "), expected (" << x << ", " << y << ")";
}

TEST_F(LayoutManagerTest, HorizontalRunsLeftToRightPastEachRightMargin) {
    ui::HBox* box = ui::HBox::create(Size(100.0f, 50.0f));
    std::vector<PlacedWidget*> children;
    for (const char* name : {"A", "B", "C"}) {
        PlacedWidget* child = PlacedWidget::create(name, Size(10.0f, 10.0f));
        // Margins are given as left, top, right, bottom, so each child has 2 on its left and 3 on
        // its right.
        linearParameterOf(child)->setMargin(ui::Margin(2.0f, 0.0f, 3.0f, 0.0f));
        children.push_back(child);
    }
    // Between A and B, a plain node and a widget whose parameter is of
    // another kind: skipped, and the run goes on past A.
    Node* plain = Node::create();
    plain->setPosition(Vec2(7.0f, 7.0f));
    PlacedWidget* other = PlacedWidget::create("other", Size(10.0f, 10.0f));
    box->addChild(children[0]);
    box->addChild(plain);
    box->addChild(other);
    // Replaces whatever parameter the widget holds after being added, so the horizontal run finds
    // one it cannot use.
    other->setLayoutParameter(ui::RelativeLayoutParameter::create());
    other->setPosition(Vec2(1.0f, 1.0f));
    box->addChild(children[1]);
    box->addChild(children[2]);
    box->forceDoLayout();
    // A starts at its left margin, 2, and ends at 12. With its right margin the run stands at 15,
    // so B goes to 15 + 2 = 17, ends at 27, and C goes to 30 + 2 = 32. All hang from the top: 50 -
    // 10 = 40.
    EXPECT_TRUE(isAt(children[0], 2.0f, 40.0f));
    EXPECT_TRUE(isAt(children[1], 17.0f, 40.0f));
    EXPECT_TRUE(isAt(children[2], 32.0f, 40.0f));
    // Skipped children keep the positions they were given and take no room: had they counted, B
    // would be further right than 17.
    EXPECT_TRUE(isAt(plain, 7.0f, 7.0f));
    EXPECT_TRUE(isAt(other, 1.0f, 1.0f));
}

TEST_F(LayoutManagerTest, TheLinearGravities) {
    struct Case {
        Layout::Type type;
        Gravity gravity;
        Vec2 expected;
    };
    // A 20 x 10 child with anchor (0.5, 0.5) and margins 1, 2, 3, 4 in a
    // 100 x 60 layout.
    const Case cases[] = {
        {Layout::Type::VERTICAL, Gravity::NONE, Vec2(11.0f, 53.0f)},
        {Layout::Type::VERTICAL, Gravity::LEFT, Vec2(11.0f, 53.0f)},
        {Layout::Type::VERTICAL, Gravity::RIGHT, Vec2(91.0f, 53.0f)},
        {Layout::Type::VERTICAL, Gravity::CENTER_HORIZONTAL, Vec2(51.0f, 53.0f)},
        {Layout::Type::VERTICAL, Gravity::BOTTOM, Vec2(11.0f, 53.0f)},
        {Layout::Type::HORIZONTAL, Gravity::NONE, Vec2(11.0f, 53.0f)},
        {Layout::Type::HORIZONTAL, Gravity::TOP, Vec2(11.0f, 53.0f)},
        {Layout::Type::HORIZONTAL, Gravity::BOTTOM, Vec2(11.0f, 3.0f)},
        {Layout::Type::HORIZONTAL, Gravity::CENTER_VERTICAL, Vec2(11.0f, 28.0f)},
        {Layout::Type::HORIZONTAL, Gravity::RIGHT, Vec2(11.0f, 53.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " gravity " +
                     std::to_string(static_cast<int>(c.gravity)));
        // A new layout for each case, so that the child is the first of its run and no earlier
        // child shifts it.
        Layout* layout = Layout::create();
        layout->setContentSize(Size(100.0f, 60.0f));
        layout->setLayoutType(c.type);
        PlacedWidget* child = PlacedWidget::create("W", Size(20.0f, 10.0f), Vec2(0.5f, 0.5f));
        layout->addChild(child);
        linearParameterOf(child)->setGravity(c.gravity);
        linearParameterOf(child)->setMargin(ui::Margin(1.0f, 2.0f, 3.0f, 4.0f));
        layout->forceDoLayout();
        EXPECT_TRUE(isAt(child, c.expected.x, c.expected.y));
    }
}

TEST_F(LayoutManagerTest, VerticalRunsDownPastEachBottomMarginKeepingThePositionPercent) {
    ui::VBox* box = ui::VBox::create(Size(100.0f, 100.0f));
    scene->addChild(box);
    PlacedWidget* first = PlacedWidget::create("first", Size(20.0f, 10.0f), Vec2(0.5f, 0.5f));
    PlacedWidget* second = PlacedWidget::create("second", Size(20.0f, 10.0f), Vec2(0.5f, 0.5f));
    box->addChild(first);
    box->addChild(second);
    linearParameterOf(first)->setGravity(Gravity::CENTER_HORIZONTAL);
    linearParameterOf(first)->setMargin(ui::Margin(4.0f, 0.0f, 0.0f, 5.0f));
    // The layout later moves the widget to (54, 95), which is 0.54 and 0.95 of the box. The stored
    // percent has to stay at 0.25 all the same.
    first->setPositionPercent(Vec2(0.25f, 0.25f));
    box->forceDoLayout();
    // Centred at 50, plus the left margin.
    EXPECT_TRUE(isAt(first, 54.0f, 95.0f));
    // The first child reaches down to 95 - 5 = 90, and its bottom margin takes the run to 85, so
    // the second is centred at 85 - 5 = 80. It has no gravity or margin set, hence x = 10.
    EXPECT_TRUE(isAt(second, 10.0f, 80.0f));
    EXPECT_TRUE(first->getPositionPercent().equals(Vec2(0.25f, 0.25f)));
}

// The 22 align codes: a 10 x 6 widget with anchor (0.5, 0.5) and margins
// left 1, top 2, right 3, bottom 4, in a 200 x 100 layout, placed against
// "R", a 40 x 20 sibling in the centre (its edges at x 80 and 120, y 40 and
// 60).
TEST_F(LayoutManagerTest, EveryAlignCodeWithItsMargins) {
    struct Case {
        // A plain number, cast to the enum below, so the table also pins which number stands for
        // which placement.
        int code;
        Vec2 expected;
    };
    // Codes up to 9 measure from the layout: code 3 gives 200 - 3 - 5 = 192 and 100 - 2 - 3 = 95.
    // From 10 on they measure from the sibling: code 10 gives 80 + 1 + 5 = 86 and 60 + 4 + 3 = 67,
    // code 13 gives 80 - 3 - 5 = 72 and 60 - 2 - 3 = 55. On a centred axis no margin counts, as in
    // the x of 2 or the y of 4.
    const Case cases[] = {
        {0, Vec2(6, 95)},    {1, Vec2(6, 95)},    {2, Vec2(100, 95)},  {3, Vec2(192, 95)},
        {4, Vec2(6, 50)},    {5, Vec2(100, 50)},  {6, Vec2(192, 50)},  {7, Vec2(6, 7)},
        {8, Vec2(100, 7)},   {9, Vec2(192, 7)},   {10, Vec2(86, 67)},  {11, Vec2(100, 67)},
        {12, Vec2(112, 67)}, {13, Vec2(72, 55)},  {14, Vec2(72, 50)},  {15, Vec2(72, 47)},
        {16, Vec2(126, 55)}, {17, Vec2(126, 50)}, {18, Vec2(126, 47)}, {19, Vec2(86, 35)},
        {20, Vec2(100, 35)}, {21, Vec2(112, 35)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("align " + std::to_string(c.code));
        ui::RelativeBox* box = ui::RelativeBox::create(Size(200.0f, 100.0f));
        PlacedWidget* sibling = PlacedWidget::create("R", Size(40.0f, 20.0f));
        box->addChild(sibling);
        // The centre puts its corner at (200 - 40) / 2 = 80 and (100 - 20) / 2 = 40, the numbers
        // the table rests on.
        relativeParameterOf(sibling)->setAlign(Align::IN_PARENT_CENTER);
        relativeParameterOf(sibling)->setRelativeName("R");
        PlacedWidget* w = PlacedWidget::create("W", Size(10.0f, 6.0f), Vec2(0.5f, 0.5f));
        box->addChild(w);
        ui::RelativeLayoutParameter* parameter = relativeParameterOf(w);
        parameter->setAlign(static_cast<Align>(c.code));
        // Set for every code. Those that place against the layout give the same result with a
        // sibling named.
        parameter->setRelativeToWidgetName("R");
        parameter->setMargin(ui::Margin(1.0f, 2.0f, 3.0f, 4.0f));
        box->forceDoLayout();
        EXPECT_TRUE(isAt(sibling, 80.0f, 40.0f));
        EXPECT_TRUE(isAt(w, c.expected.x, c.expected.y));
        // The flag is still set once the layout is done, so it can be read afterwards to tell
        // placed widgets from those left alone.
        EXPECT_TRUE(parameter->isPlaced());
    }
}

TEST_F(LayoutManagerTest, AWidgetAlignedToALaterSiblingIsPlacedRightAboveIt) {
    ui::RelativeBox* box = ui::RelativeBox::create(Size(200.0f, 100.0f));
    PlacedWidget* above = PlacedWidget::create("above", Size(10.0f, 10.0f));
    PlacedWidget* base = PlacedWidget::create("base", Size(30.0f, 20.0f));
    // Added before its base on purpose: at its turn in child order the position it depends on is
    // not known yet.
    box->addChild(above);
    box->addChild(base);
    relativeParameterOf(above)->setAlign(Align::ABOVE_LEFT);
    relativeParameterOf(above)->setRelativeToWidgetName("base");
    relativeParameterOf(base)->setAlign(Align::IN_PARENT_BOTTOM_RIGHT);
    relativeParameterOf(base)->setRelativeName("base");
    box->forceDoLayout();
    EXPECT_TRUE(isAt(base, 170.0f, 0.0f));
    // The base sits at 200 - 30 = 170 on the bottom, and the follower takes its left side and its
    // top: (170, 0 + 20).
    EXPECT_TRUE(isAt(above, 170.0f, 20.0f));
    // One placement shows that the widget waited for its base, rather than being put somewhere
    // first and corrected later.
    EXPECT_EQ(above->placements, 1);
    EXPECT_EQ(base->placements, 1);
}

TEST_F(LayoutManagerTest, TwoSiblingsWithOneNameAndANameNobodyCarries) {
    ui::RelativeBox* box = ui::RelativeBox::create(Size(200.0f, 100.0f));
    PlacedWidget* first = aligned(box, "first", Align::IN_PARENT_TOP_LEFT, "twin");
    PlacedWidget* second = aligned(box, "second", Align::IN_PARENT_BOTTOM_RIGHT, "twin");
    // Two siblings answer to this name and the earlier child wins: 0 + 10 = 10 beside the first,
    // with tops level at 90. Following the second would give (200, 0).
    PlacedWidget* follower = aligned(box, "follower", Align::RIGHT_OF_TOP, "", "twin");
    PlacedWidget* lost = aligned(box, "lost", Align::BELOW_CENTER, "", "nobody");
    relativeParameterOf(lost)->setMargin(ui::Margin(0.0f, 5.0f, 0.0f, 0.0f));
    box->forceDoLayout();
    EXPECT_TRUE(isAt(first, 0.0f, 90.0f));
    EXPECT_TRUE(isAt(second, 190.0f, 0.0f));
    EXPECT_TRUE(isAt(follower, 10.0f, 90.0f));
    // (0, 0) and its margins.
    EXPECT_TRUE(isAt(lost, 0.0f, -5.0f));
}

TEST_F(LayoutManagerTest, CyclesAndSelfAlignmentKeepPositionsAndCodesAbove21GoToTheOrigin) {
    ui::RelativeBox* box = ui::RelativeBox::create(Size(200.0f, 100.0f));
    // a waits for b and b for a, so neither can go first. The widget aligned to itself is a cycle
    // of one, which makes the three in the log message.
    PlacedWidget* a = aligned(box, "a", Align::ABOVE_LEFT, "a", "b");
    PlacedWidget* b = aligned(box, "b", Align::BELOW_LEFT, "b", "a");
    PlacedWidget* self = aligned(box, "self", Align::LEFT_OF_CENTER, "self", "self");
    PlacedWidget* odd = aligned(box, "odd", static_cast<Align>(30));
    // Depends on no sibling, so the cycle in the same box must not keep it from its place at (200
    // - 10) / 2 = 95 and (100 - 10) / 2 = 45.
    PlacedWidget* free = aligned(box, "free", Align::IN_PARENT_CENTER);
    // Positions other than the origin, all different, so that staying put cannot be mistaken for
    // being placed at (0, 0).
    a->setPosition(Vec2(11.0f, 12.0f));
    b->setPosition(Vec2(21.0f, 22.0f));
    self->setPosition(Vec2(31.0f, 32.0f));
    odd->setPosition(Vec2(41.0f, 42.0f));
    relativeParameterOf(odd)->setMargin(ui::Margin(5.0f, 5.0f, 5.0f, 5.0f));

    test::LogCapture log;
    box->forceDoLayout();
    EXPECT_TRUE(isAt(a, 11.0f, 12.0f));
    EXPECT_TRUE(isAt(b, 21.0f, 22.0f));
    EXPECT_TRUE(isAt(self, 31.0f, 32.0f));
    // An unplaced widget can be told by its flag, since its position alone looks like any other.
    EXPECT_FALSE(relativeParameterOf(a)->isPlaced());
    EXPECT_FALSE(relativeParameterOf(self)->isPlaced());
    EXPECT_TRUE(log.contains("3 widgets align to each other in a cycle"));
    // No placement, no margins.
    EXPECT_TRUE(isAt(odd, 0.0f, 0.0f));
    EXPECT_TRUE(log.contains("align code 30 of 'odd' is not a placement"));
    EXPECT_TRUE(isAt(free, 95.0f, 45.0f));
}

// Siblings before and after their followers in one box, and followers of a
// cycle: the chain is placed whatever the order, what waits on the cycle
// keeps its position like the cycle itself.
TEST_F(LayoutManagerTest, FollowersOfACycleStayAndAMixedChainIsPlaced) {
    ui::RelativeBox* box = ui::RelativeBox::create(Size(200.0f, 100.0f));
    // Needs "right", which needs "top", and both come later in child order, so the chain has to be
    // resolved from its far end.
    PlacedWidget* below = aligned(box, "below", Align::BELOW_LEFT, "below", "right");
    PlacedWidget* top = aligned(box, "top", Align::IN_PARENT_TOP_LEFT, "top");
    PlacedWidget* right = aligned(box, "right", Align::RIGHT_OF_TOP, "right", "top");
    // Not part of the cycle itself: d and x wait for each other, and this one waits for d. It is
    // counted with them in the message below, which therefore says 3.
    PlacedWidget* waiting = aligned(box, "waiting", Align::ABOVE_LEFT, "", "d");
    PlacedWidget* d = aligned(box, "d", Align::ABOVE_LEFT, "d", "x");
    PlacedWidget* x = aligned(box, "x", Align::BELOW_LEFT, "x", "d");
    PlacedWidget* last = aligned(box, "last", Align::RIGHT_OF_BOTTOM, "", "below");
    for (PlacedWidget* kept : {waiting, d, x}) {
        kept->setPosition(Vec2(7.0f, 8.0f));
        // Cleared after the position is set by hand, so that a count of 0 at the end means the
        // layout did not touch the widget.
        kept->placements = 0;
    }

    test::LogCapture log;
    box->forceDoLayout();
    EXPECT_TRUE(isAt(top, 0.0f, 90.0f));
    EXPECT_TRUE(isAt(right, 10.0f, 90.0f));
    // The chain in numbers: top at (0, 90), right beside it at x 10, below under that at 90 - 10 =
    // 80, and last to the right of it at x 20.
    EXPECT_TRUE(isAt(below, 10.0f, 80.0f));
    EXPECT_TRUE(isAt(last, 20.0f, 80.0f));
    for (PlacedWidget* placed : {below, top, right, last}) {
        EXPECT_EQ(placed->placements, 1) << placed->getName();
    }
    for (PlacedWidget* kept : {waiting, d, x}) {
        EXPECT_TRUE(isAt(kept, 7.0f, 8.0f));
        EXPECT_EQ(kept->placements, 0) << kept->getName();
    }
    EXPECT_TRUE(log.contains("3 widgets align to each other in a cycle"));
}

// A thousand widgets chained by name, each right of the one before, in
// child order and in reverse child order: every one placed, once.
TEST_F(LayoutManagerTest, AChainOfAThousandIsPlacedInEitherOrder) {
    constexpr int kCount = 1000;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "in order");
        ui::RelativeBox* box = ui::RelativeBox::create(Size(100.0f, 100.0f));
        std::vector<PlacedWidget*> chain;
        // The vector stays in number order while the child order changes, so names and expected
        // positions are the same in both rounds.
        for (int i = 0; i < kCount; ++i) {
            chain.push_back(PlacedWidget::create("w" + std::to_string(i), Size(1.0f, 1.0f)));
        }
        for (int i = 0; i < kCount; ++i) {
            // In reverse, the first child is the end of the chain and its one fixed widget comes
            // last, so each follower is met before the sibling it needs.
            box->addChild(chain[static_cast<size_t>(reverse ? kCount - 1 - i : i)]);
        }
        for (int i = 0; i < kCount; ++i) {
            ui::RelativeLayoutParameter* parameter = relativeParameterOf(chain[static_cast<size_t>(i)]);
            parameter->setRelativeName("w" + std::to_string(i));
            if (i == 0) {
                parameter->setAlign(Align::IN_PARENT_BOTTOM_LEFT);
            } else {
                parameter->setAlign(Align::RIGHT_OF_BOTTOM);
                // Each link names the one before, so a single widget left unplaced would hold up
                // all that come after it.
                parameter->setRelativeToWidgetName("w" + std::to_string(i - 1));
            }
        }
        box->forceDoLayout();
        for (int i = 0; i < kCount; ++i) {
            const PlacedWidget* w = chain[static_cast<size_t>(i)];
            // Every widget is 1 wide, so number i stands at x = i, far beyond the box, which is
            // 100 wide: placement does not stop at its side. The first failure ends the test
            // instead of repeating itself down the chain.
            ASSERT_TRUE(isAt(w, static_cast<float>(i), 0.0f));
            ASSERT_EQ(w->placements, 1);
        }
    }
}

}  // namespace
}  // namespace lark
