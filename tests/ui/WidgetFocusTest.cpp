/*
 * Drives the keyboard focus of widgets through direct requests, searches in a direction and
 * directional pad keys. Two logs show the course of a change: calls holds what the widgets
 * themselves hear, and events holds what a dispatcher listener hears. Layout doubles write their
 * searches to the journal, which shows who was asked and how often. The later tests deal with
 * lifetime: the focused widget and the navigation controller are shared by all widgets, so they
 * must be given up when a widget or the director goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/EngineKeyCodes.h"
#include "lark/base/EventListenerFocus.h"
#include "lark/ui/FocusNavigationController.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace {

using Lines = std::vector<std::string>;
using test::LayoutDouble;
using test::NotingWidget;
using Direction = ui::Widget::FocusDirection;

// A change may have no losing widget, so null gets a readable name in the logs.
std::string nameOf(const ui::Widget* widget) {
    return widget != nullptr ? widget->getName() : "null";
}

class WidgetFocusTest : public test::WidgetTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, as it provides the dispatcher used below.
        WidgetTest::SetUp();
        auto* listener = EventListenerFocus::create();
        listener->onFocusChanged = [this](ui::Widget* lost, ui::Widget* got) {
            events.push_back(nameOf(lost) + " -> " + nameOf(got));
        };
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    // Notes the widget's focus-change calls, then does what init bound.
    void noteFocusChanges(ui::Widget* widget) {
        widget->onFocusChanged = [this, widget](ui::Widget* lost, ui::Widget* got) {
            calls.push_back(widget->getName() + " hears " + nameOf(lost) + " -> " + nameOf(got));
            // Assigning onFocusChanged replaces the function that init bound, so its work has to
            // be done here by hand. The line is written first, which keeps the log in the order in
            // which the widgets were told.
            widget->onFocusChange(lost, got);
        };
    }

    Lines events;
};

TEST_F(WidgetFocusTest, AFocusChangeTellsTheGainingWidgetFirstThenTheLosingOneThenTheListeners) {
    NotingWidget* a = widget("A");
    NotingWidget* b = widget("B");
    noteFocusChanges(a);
    noteFocusChanges(b);
    a->requestFocus();
    b->requestFocus();
    // A's request has no losing widget and gives one line. B's request gives two, the gaining B
    // before the losing A, while the listener hears each change once.
    EXPECT_EQ(calls, (Lines{"A hears null -> A", "B hears A -> B", "A hears A -> B"}));
    EXPECT_EQ(events, (Lines{"null -> A", "A -> B"}));
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), b);

    // Again: nothing happens.
    b->requestFocus();
    EXPECT_EQ(events.size(), 2u);

    // A losing widget that is not focused stands for the focused one.
    calls.clear();
    // A lost the focus earlier, so it cannot be the losing widget; B, which has the focus, takes
    // that place and is told about it.
    a->dispatchFocusEvent(a, a);
    EXPECT_EQ(calls, (Lines{"A hears B -> A", "B hears B -> A"}));
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), a);

    // Clearing the flag leaves the focused widget as it is.
    a->setFocused(false);
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), a);
}

TEST_F(WidgetFocusTest, TheHandlerIsAskedOnceAndItsWidgetTakesTheFocus) {
    NotingWidget* a = widget("A");
    NotingWidget* b = widget("B");
    a->requestFocus();
    int asked = 0;
    a->nextFocusedWidgetHandler = [&asked, b](Direction) {
        ++asked;
        return b;
    };
    // The search does not just return the handler's widget but also moves the focus to it. The
    // count guards against asking once to test the answer and again to use it.
    EXPECT_EQ(a->findNextFocusedWidget(Direction::RIGHT, a), b);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(events, (Lines{"null -> A", "A -> B"}));
}

TEST_F(WidgetFocusTest, ANullHandlerAnswerFallsBackToTheLayout) {
    LayoutDouble* l = layout("L");
    NotingWidget* a = widget("A");
    NotingWidget* b = widget("B");
    l->addChild(a);
    l->addChild(b);
    l->answer = b;
    a->requestFocus();
    // Creating the widgets writes their first look to the journal, so it is emptied before the
    // search.
    journal.clear();
    a->nextFocusedWidgetHandler = [](Direction) -> ui::Widget* { return nullptr; };
    EXPECT_EQ(a->findNextFocusedWidget(Direction::DOWN, a), b);
    // The 3 is the number of DOWN, as 2 is that of UP in the next test. The null answer sends the
    // search to the parent layout, whose prepared answer B is returned.
    EXPECT_EQ(journal, (Lines{"L search 3 from A"}));
}

TEST_F(WidgetFocusTest, TheSearchOutsideLayouts) {
    NotingWidget* a = widget("A");
    NotingWidget* b = widget("B");
    // Not focused and asked about a plain widget: that widget.
    EXPECT_EQ(a->findNextFocusedWidget(Direction::LEFT, b), b);
    // Focused, without a layout around: the current widget.
    a->requestFocus();
    EXPECT_EQ(a->findNextFocusedWidget(Direction::LEFT, a), a);
    // A null current widget gives null even though A has the focus.
    EXPECT_EQ(a->findNextFocusedWidget(Direction::LEFT, nullptr), nullptr);

    // The outermost layout, asked by its own search with itself as the
    // current widget, ends the search there.
    LayoutDouble* l = layout("L");
    journal.clear();
    // L has no layout above it, so it is asked once and the search does not climb further.
    EXPECT_EQ(l->findNextFocusedWidget(Direction::UP, l), l);
    EXPECT_EQ(journal, (Lines{"L search 2 from L"}));
    // Asked from a widget about a layout: the layout searches, wrapping
    // around inside it.
    journal.clear();
    // The result is not looked at, because L has no prepared answer here; what counts is that L
    // was asked, and only once.
    a->findNextFocusedWidget(Direction::UP, l);
    EXPECT_EQ(journal, (Lines{"L search 2 from L"}));
}

TEST_F(WidgetFocusTest, TheDirectionalPadMovesTheFocusWhenTheKeyIsReleased) {
    NotingWidget* a = widget("A");
    NotingWidget* left = widget("Left");
    NotingWidget* right = widget("Right");
    a->requestFocus();
    // Only A has a handler, so a key leads to Left or Right only while the controller follows A.
    a->nextFocusedWidgetHandler = [left, right](Direction direction) -> ui::Widget* {
        return direction == Direction::LEFT ? left : direction == Direction::RIGHT ? right : nullptr;
    };
    ui::Widget::enableDpadNavigation(true);
    ui::Widget::FocusNavigationController* controller = NotingWidget::controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->isNavigationEnabled());
    // Switched on while A has the focus, the controller starts from A.
    EXPECT_EQ(controller->getFirstFocusedWidget(), a);

    // The press alone must leave the focus where it is; the release below moves it.
    key(engine_keys::kDpadLeft, true);
    EXPECT_TRUE(a->isFocused());
    key(engine_keys::kDpadLeft, false);
    EXPECT_TRUE(left->isFocused());
    // The controller moves along with the focus, so the next key would start from Left.
    EXPECT_EQ(controller->getFirstFocusedWidget(), left);

    // Other keys are not the controller's.
    key(engine_keys::kDpadRight + 100, false);
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), left);

    // Off: the keys move nothing.
    controller->setNavigationEnabled(false);
    a->requestFocus();
    key(engine_keys::kDpadRight, false);
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), a);
    ui::Widget::enableDpadNavigation(true);
    // Reaching Right takes A's handler, so the controller must have followed the focus back to A
    // and not stayed with Left, which has none.
    key(engine_keys::kDpadRight, false);
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), right);
}

TEST_F(WidgetFocusTest, DestroyingTheFocusedWidgetLeavesNoControllerBehind) {
    NotingWidget* a = widget("A");
    // The test's own reference lets it choose the moment of destruction: clearing the pool drops
    // the reference from creation, and release() then drops the last one.
    a->retain();
    a->requestFocus();
    ui::Widget::enableDpadNavigation(true);
    ASSERT_NE(NotingWidget::controller(), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    a->release();
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), nullptr);
    EXPECT_EQ(NotingWidget::controller(), nullptr);
    // The controller listened for keys, so one more key shows that no listener is left that would
    // reach it.
    key(engine_keys::kDpadLeft, false);
}

TEST_F(WidgetFocusTest, TheControllersWidgetNeverOutlivesItself) {
    NotingWidget* a = widget("A");
    a->retain();
    a->requestFocus();
    ui::Widget::enableDpadNavigation(true);
    ui::Widget::FocusNavigationController* controller = NotingWidget::controller();
    // Follows a widget that is not the focused one (a layout the focus
    // reached without a child to give it to).
    NotingWidget* b = widget("B");
    b->retain();
    // A stays alive and focused, so clearing the controller's pointer cannot depend on the dying
    // widget being the focused one.
    controller->setFirstFocusedWidget(b);
    PoolManager::getInstance()->getCurrentPool()->clear();
    b->release();
    EXPECT_EQ(controller->getFirstFocusedWidget(), nullptr);
    // The key arrives while the controller exists but follows no widget.
    key(engine_keys::kDpadLeft, false);
    a->release();
}

TEST_F(WidgetFocusTest, TheControllerAndItsListenerEndWithTheDirector) {
    NotingWidget* a = widget("A");
    // A has to outlive the director, because its handler is used again with the next one.
    a->retain();
    a->requestFocus();
    ui::Widget::enableDpadNavigation(true);
    ASSERT_NE(NotingWidget::controller(), nullptr);
    test::shutDownDirector();
    EXPECT_EQ(NotingWidget::controller(), nullptr);

    // A new director: navigation starts again on its dispatcher.
    scene = test::startHeadlessDirectorWithScene(Size(test::kUiWindowWidth, test::kUiWindowHeight));
    director = Director::getInstance();
    dispatcher = director->getEventDispatcher();
    NotingWidget* b = widget("B");
    a->nextFocusedWidgetHandler = [b](Direction) { return b; };
    ui::Widget::enableDpadNavigation(true);
    key(engine_keys::kDpadUp, false);
    // The key reached A's handler, so A kept the focus across the change of directors.
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), b);
    a->release();
}

TEST_F(WidgetFocusTest, AFocusCallbackMayDisableNavigationOrReleaseItsWidget) {
    NotingWidget* a = widget("A");
    a->retain();
    a->requestFocus();
    NotingWidget* b = widget("B");
    b->retain();
    // After this the test holds the only reference of its own to each widget, which makes the
    // release inside the callback the last one for B.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Runs in the middle of the controller's key handling. B first takes the focus as usual, then
    // the callback removes the controller that is still at work and gives up B, so both must stay
    // usable until the event is over.
    b->onFocusChanged = [b](ui::Widget* lost, ui::Widget* got) {
        b->onFocusChange(lost, got);
        ui::Widget::enableDpadNavigation(false);
        b->release();
    };
    a->nextFocusedWidgetHandler = [b](Direction) { return b; };
    ui::Widget::enableDpadNavigation(true);
    key(engine_keys::kDpadDown, false);
    EXPECT_EQ(NotingWidget::controller(), nullptr);
    // B died with its last reference once the event was over.
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), nullptr);
    a->release();
}

}  // namespace
}  // namespace lark
