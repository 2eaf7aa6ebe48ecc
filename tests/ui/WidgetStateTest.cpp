/*
 * Checks the state a widget keeps outside touch and focus handling: looks, flips, callbacks, size,
 * position, renderer upkeep and layout parameters. The noting widget makes hidden steps visible,
 * writing each look to the journal and counting size changes and refits. Many size and position
 * tests turn on whether the widget is running: before that a percent is only stored, on entering
 * it is resolved against the parent, and afterwards changes apply at once. The last test repeats
 * this with the layout component, which then holds the percents in the widget's place.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/ObjectFactory.h"
#include "lark/ui/LayoutComponent.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace {

using Lines = std::vector<std::string>;
using test::NotingWidget;
using Style = ui::Widget::BrightStyle;

class WidgetStateTest : public test::WidgetTest {};

TEST_F(WidgetStateTest, InitShowsTheNormalLookCentredAndFollowingItsRenderer) {
    NotingWidget* w = widget("W");
    // Init shows the normal look exactly once. Tests that check looks later have to clear the
    // journal of this line.
    EXPECT_EQ(journal, (Lines{"W normal"}));
    EXPECT_EQ(w->getDescription(), "Widget");
    EXPECT_EQ(w->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(w->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isBright());
    EXPECT_EQ(w->getBrightStyle(), Style::NORMAL);
    EXPECT_FALSE(w->isTouchEnabled());
    EXPECT_TRUE(w->isFocusEnabled());
    EXPECT_TRUE(w->isPropagateTouchEvents());
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
    // The base widget has no renderer of its own and names itself, so following the renderer's
    // size means keeping its own.
    EXPECT_EQ(w->getVirtualRenderer(), w);
    EXPECT_TRUE(static_cast<bool>(w->onFocusChanged));
    EXPECT_FALSE(static_cast<bool>(w->nextFocusedWidgetHandler));
    // The base class is not known to the object factory by name.
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("Widget"), nullptr);
}

TEST_F(WidgetStateTest, BrightAndHighlightStatesAsOneTable) {
    // Each row runs its steps on a fresh widget. looks lists the journal lines those steps must
    // write, in order, and style is the bright style reported at the end.
    struct Case {
        const char* name;
        std::function<void(ui::Widget*)> steps;
        Lines looks;
        Style style;
    };
    const Case cases[] = {
        {"bright again shows the normal look again",
         [](ui::Widget* w) {
             w->setBright(true);
             // A repeated setBright is not skipped: two calls show the look twice, unlike a
             // repeated highlight below.
             w->setBright(true);
         },
         {"W normal", "W normal"},
         Style::NORMAL},
        {"dark", [](ui::Widget* w) { w->setBright(false); }, {"W disabled"}, Style::NORMAL},
        {"highlight on, again, off",
         [](ui::Widget* w) {
             w->setHighlighted(true);
             // The second call finds the style already set and writes nothing, so three calls give
             // two lines.
             w->setHighlighted(true);
             w->setHighlighted(false);
         },
         {"W pressed", "W normal"},
         Style::NORMAL},
        {"highlight while dark shows the dark look",
         [](ui::Widget* w) {
             w->setBright(false);
             // While the widget is dark, a highlight shows the dark look again instead of the
             // pressed one, and the reported style ends as NORMAL.
             w->setHighlighted(true);
         },
         {"W disabled", "W disabled"},
         Style::NORMAL},
        {"disabled, then enabled",
         [](ui::Widget* w) {
             w->setEnabled(false);
             w->setEnabled(true);
         },
         {"W disabled", "W normal"},
         Style::NORMAL},
        {"styles: the same one does nothing, NONE shows nothing",
         [](ui::Widget* w) {
             // NORMAL is already the style after init, so this writes nothing. HIGHLIGHT writes
             // the pressed look, and NONE is stored without showing any.
             w->setBrightStyle(Style::NORMAL);
             w->setBrightStyle(Style::HIGHLIGHT);
             w->setBrightStyle(Style::NONE);
         },
         {"W pressed"},
         Style::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotingWidget* w = widget("W");
        // Drops the line written by init, so that only the looks of the steps remain.
        journal.clear();
        c.steps(w);
        EXPECT_EQ(journal, c.looks);
        EXPECT_EQ(w->getBrightStyle(), c.style);
    }
}

TEST_F(WidgetStateTest, FlipsLiveInTheSignOfTheNodeScale) {
    struct Case {
        const char* name;
        std::function<void(ui::Widget*)> steps;
        // The first three are the signed scales stored in the node; x and y are what the widget
        // reports with the flip's sign removed.
        float nodeX, nodeY, nodeZ, x, y;
    };
    const Case cases[] = {
        {"flipped X at scale 2",
         [](ui::Widget* w) {
             w->setScaleX(2.0f);
             w->setFlippedX(true);
         },
         -2.0f, 1.0f, 1.0f, 2.0f, 1.0f},
        {"flipped X and back",
         [](ui::Widget* w) {
             w->setScaleX(2.0f);
             w->setFlippedX(true);
             // Undoing the flip has to bring back +2 and not leave the mirrored -2.
             w->setFlippedX(false);
         },
         2.0f, 1.0f, 1.0f, 2.0f, 1.0f},
        {"a scale set while flipped",
         [](ui::Widget* w) {
             w->setFlippedX(true);
             w->setFlippedY(true);
             // A scale set after flipping must keep both flips: x and y become -3. Depth has no
             // flip, so z becomes plain 3.
             w->setScale(3.0f);
         },
         -3.0f, -3.0f, 3.0f, 3.0f, 3.0f},
        {"two scales while flipped Y",
         [](ui::Widget* w) {
             w->setFlippedY(true);
             // The form with two values leaves z at 1 and negates only y, the flipped axis.
             w->setScale(2.0f, 4.0f);
         },
         2.0f, -4.0f, 1.0f, 2.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotingWidget* w = widget("W");
        c.steps(w);
        EXPECT_EQ(w->Node::getScaleX(), c.nodeX);
        EXPECT_EQ(w->Node::getScaleY(), c.nodeY);
        EXPECT_EQ(w->getScaleZ(), c.nodeZ);
        EXPECT_EQ(w->getScaleX(), c.x);
        EXPECT_EQ(w->getScaleY(), c.y);
        // getScale() reports the x scale even where the axes differ, as in the last row, where x
        // is 2 and y is 4.
        EXPECT_EQ(w->getScale(), c.x);
    }
}

TEST_F(WidgetStateTest, EachCallbackReplacesThePreviousOneOfItsKind) {
    NotingWidget* w = touchable("W", scene, 100.0f, 100.0f);
    Lines seen;
    w->addClickEventListener([&seen](Ref*) { seen.push_back("first"); });
    // Takes the place of the first listener instead of joining it, so one click leaves a single
    // entry in the log.
    w->addClickEventListener([&seen](Ref*) { seen.push_back("second"); });
    began(150.0f, 150.0f);
    ended(150.0f, 150.0f);
    EXPECT_EQ(seen, (Lines{"second"}));
    w->setCallbackName("onPlay");
    // The name and the type are plain texts that the widget stores and hands back.
    w->setCallbackType("Click");
    EXPECT_EQ(w->getCallbackName(), "onPlay");
    EXPECT_EQ(w->getCallbackType(), "Click");
}

// --- size

TEST_F(WidgetStateTest, TheSameContentSizeChangesNothing) {
    NotingWidget* w = widget("W");
    w->setContentSize(Size(40.0f, 30.0f));
    EXPECT_EQ(w->sizeChanges, 1);
    // Setting an equal size must return before the change is reported, so the counter stays at 1.
    w->setContentSize(Size(40.0f, 30.0f));
    EXPECT_EQ(w->sizeChanges, 1);
    EXPECT_TRUE(w->getCustomSize().equals(Size(40.0f, 30.0f)));
    // Only the width differs, which is enough for a second change.
    w->setWidgetSize(Size(50.0f, 30.0f));
    EXPECT_EQ(w->sizeChanges, 2);
    EXPECT_TRUE(w->getLayoutSize().equals(Size(50.0f, 30.0f)));
}

TEST_F(WidgetStateTest, PercentSizesFollowTheParentFromEnteringOn) {
    NotingWidget* parent = widget("P");
    parent->setContentSize(Size(200.0f, 100.0f));
    NotingWidget* child = widget("C");
    // A percent size needs a widget that does not follow its renderer.
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(ui::Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    // Not running: the percent is only stored.
    EXPECT_TRUE(child->getContentSize().equals(Size::ZERO));
    parent->addChild(child);
    // Entering the scene starts the resolving: 0.5 of 200 gives 100 and 0.25 of 100 gives 25.
    scene->addChild(parent);
    EXPECT_TRUE(child->getContentSize().equals(Size(100.0f, 25.0f)));

    // A running parent passes a new size on by itself: 0.5 of 400 is 200 and 0.25 of 200 is 50.
    // The custom size is updated along with the content size.
    parent->setContentSize(Size(400.0f, 200.0f));
    EXPECT_TRUE(child->getContentSize().equals(Size(200.0f, 50.0f)));
    EXPECT_TRUE(child->getCustomSize().equals(Size(200.0f, 50.0f)));

    // While running a new percent applies at once.
    child->setSizePercent(Vec2(0.25f, 1.0f));
    // The parent is now 400 by 200, so 0.25 and 1 give 100 and 200.
    EXPECT_TRUE(child->getContentSize().equals(Size(100.0f, 200.0f)));

    // An absolute child keeps its size and has its percent recomputed.
    NotingWidget* fixed = widget("F");
    fixed->ignoreContentAdaptWithSize(false);
    fixed->setContentSize(Size(40.0f, 20.0f));
    parent->addChild(fixed);
    // The percent is worked out backwards from the fixed size: 40 / 400 and 20 / 200 are both 0.1.
    EXPECT_EQ(fixed->getSizePercent(), Vec2(0.1f, 0.1f));
}

TEST_F(WidgetStateTest, IgnoringTheSizeFollowsTheRendererAndUnifiedSizingKeepsTheCustomSize) {
    NotingWidget* w = widget("W");
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(40.0f, 30.0f));
    // The base widget is its own renderer, so following it again leaves the size at 40 by 30.
    w->ignoreContentAdaptWithSize(true);
    EXPECT_TRUE(w->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(w->getContentSize().equals(Size(40.0f, 30.0f)));

    NotingWidget* unified = widget("U");
    unified->setUnifySizeEnabled(true);
    unified->setContentSize(Size(10.0f, 10.0f));
    // With unified sizing on, the request to stop following the renderer is overridden and the
    // flag remains true, while the custom size stays as set.
    unified->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(unified->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(unified->getCustomSize().equals(Size(10.0f, 10.0f)));
}

TEST_F(WidgetStateTest, APercentPositionSetBeforeRunningTakesEffectOnEntering) {
    NotingWidget* parent = widget("P");
    parent->setContentSize(Size(200.0f, 100.0f));
    scene->addChild(parent);

    NotingWidget* child = widget("C");
    child->setPositionType(ui::Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.25f, 0.5f));
    // No parent yet, so there is nothing to take a percent of and the position is untouched.
    EXPECT_EQ(child->getPosition(), Vec2::ZERO);
    parent->addChild(child);
    // 0.25 of the width 200 and 0.5 of the height 100 both come to 50.
    EXPECT_EQ(child->getPosition(), Vec2(50.0f, 50.0f));

    // Absolute: the stored percent stays unused and is recomputed from the
    // position on entering.
    NotingWidget* absolute = widget("A");
    absolute->setPositionPercent(Vec2(0.9f, 0.9f));
    absolute->setPosition(Vec2(20.0f, 10.0f));
    parent->addChild(absolute);
    EXPECT_EQ(absolute->getPosition(), Vec2(20.0f, 10.0f));
    // The position wins over the stored 0.9: 20 / 200 and 10 / 100 give 0.1 each.
    EXPECT_EQ(absolute->getPositionPercent(), Vec2(0.1f, 0.1f));

    // Running under a widget parent: applied at once, and positions set
    // later update the percent.
    child->setPositionPercent(Vec2(1.0f, 0.0f));
    EXPECT_EQ(child->getPosition(), Vec2(200.0f, 0.0f));
    child->setPosition(Vec2(100.0f, 25.0f));
    // Worked back from the position: 100 / 200 is 0.5 and 25 / 100 is 0.25.
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.5f, 0.25f));

    // A parent of size 0 gives percents of 0.
    parent->setContentSize(Size(0.0f, 100.0f));
    child->setPosition(Vec2(30.0f, 30.0f));
    EXPECT_EQ(child->getPositionPercent(), Vec2::ZERO);
}

TEST_F(WidgetStateTest, UpdatingSizeAndPositionWithoutAParentDoesNothing) {
    NotingWidget* w = widget("W");
    w->setPosition(Vec2(5.0f, 6.0f));
    w->setContentSize(Size(7.0f, 8.0f));
    // Setting the size has already been counted, so the later check compares with this value and
    // not with 0.
    const int changes = w->sizeChanges;
    w->updateSizeAndPosition();
    EXPECT_EQ(w->getPosition(), Vec2(5.0f, 6.0f));
    EXPECT_EQ(w->sizeChanges, changes);
    // With an explicit parent size it works without a parent.
    w->setPositionType(ui::Widget::PositionType::PERCENT);
    w->setPositionPercent(Vec2(0.5f, 0.5f));
    // The given size stands in for the parent's: half of 100 is 50 and half of 40 is 20.
    w->updateSizeAndPosition(Size(100.0f, 40.0f));
    EXPECT_EQ(w->getPosition(), Vec2(50.0f, 20.0f));
}

TEST_F(WidgetStateTest, BoundariesAndWorldPosition) {
    NotingWidget* w = widget("W");
    w->setContentSize(Size(40.0f, 20.0f));
    w->setAnchorPoint(Vec2(0.25f, 0.5f));
    w->setPosition(Vec2(100.0f, 50.0f));
    // The boundaries leave the scale out: the left one is 100 - 0.25 * 40 = 90 and the right one
    // 90 + 40 = 130, the bottom one 50 - 0.5 * 20 = 40 and the top one 40 + 20 = 60. They are
    // relative to the parent's space and need no parent.
    w->setScale(3.0f);
    EXPECT_EQ(w->getLeftBoundary(), 90.0f);
    EXPECT_EQ(w->getRightBoundary(), 130.0f);
    EXPECT_EQ(w->getBottomBoundary(), 40.0f);
    EXPECT_EQ(w->getTopBoundary(), 60.0f);
    Node* holder = Node::create();
    holder->setPosition(Vec2(10.0f, 20.0f));
    holder->addChild(w);
    // The world position is that of the anchor point, not of a corner: the holder's (10, 20) plus
    // (100, 50). Its scale does not move the anchor, and the tolerance allows for float rounding
    // in the transform.
    const Vec2 world = w->getWorldPosition();
    EXPECT_NEAR(world.x, 110.0f, 1e-3f);
    EXPECT_NEAR(world.y, 70.0f, 1e-3f);
}

TEST_F(WidgetStateTest, ARendererSizeSetsTheContentSizeOnlyWhenFollowedOrUnified) {
    NotingWidget* w = widget("W");
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(40.0f, 30.0f));
    // A widget with a size of its own ignores the texture's 64 by 64; the same call after the
    // switch below takes it.
    w->fitContentSizeToTexture(Size(64.0f, 64.0f));
    EXPECT_TRUE(w->getContentSize().equals(Size(40.0f, 30.0f)));
    w->ignoreContentAdaptWithSize(true);
    w->fitContentSizeToTexture(Size(64.0f, 64.0f));
    EXPECT_TRUE(w->getContentSize().equals(Size(64.0f, 64.0f)));
}

TEST_F(WidgetStateTest, RenderersAreRefittedBeforeEachVisitOfAVisibleWidget) {
    NotingWidget* w = widget("W");
    NotingWidget* child = widget("C");
    w->addChild(child);
    Renderer* renderer = director->getRenderer();
    // One visit of the parent reaches the child too, so each is refitted once.
    w->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(w->refits, 1);
    EXPECT_EQ(child->refits, 1);
    // A hidden widget returns before refitting and does not visit its children, so neither counter
    // moves.
    w->setVisible(false);
    w->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(w->refits, 1);
    EXPECT_EQ(child->refits, 1);
}

TEST_F(WidgetStateTest, RefreshingRendererColoursPushesTheDisplayedValuesDown) {
    NotingWidget* w = widget("W");
    Node* renderer = Node::create();
    w->addProtectedChild(renderer);
    w->setColor(Color3B(10, 20, 30));
    w->setOpacity(100);
    // A renderer added later has not heard of them yet.
    Node* late = Node::create();
    w->addProtectedChild(late);
    // Puts the late renderer at plain white and full opacity, so the values found after the
    // refresh must have come from that call.
    late->updateDisplayedColor(Color3B::WHITE);
    late->updateDisplayedOpacity(255);
    w->refreshRendererColors();
    EXPECT_EQ(late->getDisplayedColor(), Color3B(10, 20, 30));
    EXPECT_EQ(late->getDisplayedOpacity(), 100);
    // The renderer added before the colours were set is refreshed as well, not just the late one.
    EXPECT_EQ(renderer->getDisplayedColor(), Color3B(10, 20, 30));
}

// --- hostile sizes and percents

TEST_F(WidgetStateTest, NonFiniteSizesAndPercentsAreRefusedWithALogLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    NotingWidget* parent = widget("P");
    parent->setContentSize(Size(100.0f, 100.0f));
    scene->addChild(parent);
    NotingWidget* w = widget("W");
    // The widget starts with a valid size, inside a running parent, where an accepted percent
    // would be applied at once. An unchanged size therefore shows that the value was really
    // refused.
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(10.0f, 10.0f));
    parent->addChild(w);

    // line is the text the log must contain, namely the name of the method that refused the value.
    struct Case {
        const char* name;
        std::function<void(ui::Widget*)> call;
        const char* line;
    };
    const Case cases[] = {
        {"NaN size", [nan](ui::Widget* x) { x->setContentSize(Size(nan, 1.0f)); }, "Widget::setContentSize"},
        {"infinite size", [inf](ui::Widget* x) { x->setContentSize(Size(1.0f, inf)); },
         "Widget::setContentSize"},
        {"NaN size percent", [nan](ui::Widget* x) { x->setSizePercent(Vec2(nan, 0.5f)); },
         "Widget::setSizePercent"},
        {"NaN position percent", [nan](ui::Widget* x) { x->setPositionPercent(Vec2(0.5f, nan)); },
         "Widget::setPositionPercent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row keeps a line logged by an earlier row from satisfying this
        // one.
        test::LogCapture log;
        c.call(w);
        EXPECT_TRUE(log.contains(c.line));
        // All rows share one widget, so each refusal must leave the size and position as they were
        // for the next row.
        EXPECT_TRUE(w->getContentSize().equals(Size(10.0f, 10.0f)));
        EXPECT_EQ(w->getPosition(), Vec2::ZERO);
    }

    // Negative sizes and percents are kept: such a widget is never hit.
    w->setTouchEnabled(true);
    // The size type was never set to PERCENT, yet on a running widget the percent applies at once:
    // -0.5 of 100 is -50.
    w->setSizePercent(Vec2(-0.5f, 0.5f));
    EXPECT_TRUE(w->getContentSize().equals(Size(-50.0f, 50.0f)));
    noteCallbacks(w);
    began(0.0f, 0.0f);
    ended(0.0f, 0.0f);
    EXPECT_TRUE(calls.empty());
}

// --- layout parameters

TEST_F(WidgetStateTest, OneLayoutParameterPerKindTheLastSetIsCurrent) {
    NotingWidget* w = widget("W");
    ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
    ui::RelativeLayoutParameter* relative = ui::RelativeLayoutParameter::create();
    // The test keeps its own reference, so that the counts can still be read after the widget lets
    // go of the parameter.
    linear->retain();
    w->setLayoutParameter(linear);
    // Three holders: the reference from creation, which the pool will drop later, the test's and
    // the widget's.
    EXPECT_EQ(linear->getReferenceCount(), 3u);
    // A parameter of another kind is kept beside the linear one and becomes current; it does not
    // release it.
    w->setLayoutParameter(relative);
    EXPECT_EQ(w->getLayoutParameter(), relative);
    // Null is ignored and neither clears nor changes the current parameter.
    w->setLayoutParameter(nullptr);
    EXPECT_EQ(w->getLayoutParameter(), relative);
    // Setting the parameter it already holds makes it current again without adding a lasting
    // reference, or the count below would be 3.
    w->setLayoutParameter(linear);
    EXPECT_EQ(w->getLayoutParameter(), linear);

    // A second linear parameter replaces the first and releases it.
    ui::LinearLayoutParameter* other = ui::LinearLayoutParameter::create();
    w->setLayoutParameter(other);
    EXPECT_EQ(w->getLayoutParameter(), other);
    // The widget's reference is gone, which leaves those of the pool and the test.
    EXPECT_EQ(linear->getReferenceCount(), 2u);
    linear->release();
}

// --- the layout component keeps size and position

TEST_F(WidgetStateTest, WithTheLayoutComponentPercentsGoThroughIt) {
    NotingWidget* parent = widget("P");
    parent->setContentSize(Size(200.0f, 100.0f));
    scene->addChild(parent);
    NotingWidget* w = widget("W");
    w->ignoreContentAdaptWithSize(false);
    w->setLayoutComponentEnabled(true);
    EXPECT_TRUE(w->isLayoutComponentEnabled());
    parent->addChild(w);

    // No size type was set, yet after this call the component reports percent sizing. 0.5 of 200
    // by 100 gives 100 by 50.
    w->setSizePercent(Vec2(0.5f, 0.5f));
    ui::LayoutComponent* component = w->obtainLayoutComponent();
    ASSERT_NE(component, nullptr);
    // The component is registered on the node under this name, and both ways of getting it lead to
    // the same object.
    EXPECT_EQ(w->getComponent("__ui_layout"), component);
    EXPECT_TRUE(component->getUsingPercentContentSize());
    EXPECT_TRUE(w->getContentSize().equals(Size(100.0f, 50.0f)));
    EXPECT_EQ(w->getSizePercent(), Vec2(0.5f, 0.5f));

    // One position type on the widget switches both axes of the component.
    w->setPositionType(ui::Widget::PositionType::PERCENT);
    EXPECT_TRUE(component->isPositionPercentXEnabled());
    EXPECT_TRUE(component->isPositionPercentYEnabled());
    w->setPositionPercent(Vec2(0.25f, 1.0f));
    // 0.25 of 200 is 50, and the full height is 100.
    EXPECT_EQ(w->getPosition(), Vec2(50.0f, 100.0f));
    // Changed behind the widget's back: its getter reads the percent from the component, so x
    // becomes 0.75 while y stays 1.
    component->setPositionPercentX(0.75f);
    EXPECT_EQ(w->getPositionPercent(), Vec2(0.75f, 1.0f));

    w->setSizeType(ui::Widget::SizeType::ABSOLUTE);
    EXPECT_FALSE(component->getUsingPercentContentSize());

    // The widget leaves its children to the component.
    NotingWidget* child = widget("C");
    child->setSizeType(ui::Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(1.0f, 1.0f));
    w->addChild(child);
    // The size reached on entering is the reference, whatever its value, because the test only
    // asks whether resizing the parent changes it.
    const Size before = child->getContentSize();
    w->setContentSize(Size(10.0f, 10.0f));
    EXPECT_TRUE(child->getContentSize().equals(before));
}

}  // namespace
}  // namespace lark
