/*
 * Clones a prepared widget and compares the copy with its model in callbacks, flips, properties,
 * children and layout parameters. The tests build the model with the fixture's helpers, call
 * clone() and then read the copy's getters or drive touches at it. They also pin down what stays
 * behind on the model, so teaching the clone to take one more property can break a check here.
 * Copies are separate objects down through nested widgets and layout parameters, which is why
 * several checks compare pointers as well as values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/ui/LayoutParameter.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace {

using Lines = std::vector<std::string>;
using test::NotingWidget;

class WidgetCloneTest : public test::WidgetTest {};

TEST_F(WidgetCloneTest, ACloneKeepsTouchAndClickCallbacksButNotTheGenericOne) {
    NotingWidget* model = touchable("W", scene, 100.0f, 100.0f);
    noteCallbacks(model);
    int generic = 0;
    model->addLKSEventListener([&generic](Ref*, int) { ++generic; });
    // The model fires first to prove the listener works: the counter goes to 1, so a counter still
    // at 1 after the copy fires can only mean that the copy has no such listener.
    model->fireGenericEvent(7);
    EXPECT_EQ(generic, 1);

    // The cast is unchecked and relies on clone() making another NotingWidget, whose
    // fireGenericEvent is needed below.
    auto* copy = static_cast<NotingWidget*>(model->clone());
    ASSERT_NE(copy, nullptr);
    copy->fireGenericEvent(7);
    EXPECT_EQ(generic, 1);

    // The copy answers touches itself, its callbacks naming it as sender.
    model->setTouchEnabled(false);
    // The clone took the name W as well, so without a new name the recorded lines could not tell
    // which of the two widgets answered.
    copy->setName("C");
    scene->addChild(copy);
    // The copy has the model's position and size, so this point lies in both. The model's touch
    // was switched off only after cloning, which leaves the copy's own flag on and the copy as the
    // one to answer: touch 0 for the press, then touch 2 and the click for the release.
    began(150.0f, 150.0f);
    ended(150.0f, 150.0f);
    EXPECT_EQ(calls, (Lines{"C touch 0", "C touch 2", "C click"}));
}

// A flip is kept as the sign of the node's scale, so scale and flip must be copied together
// without losing the sign: the model stores -2 and reports 2, and the copy has to do the same.
TEST_F(WidgetCloneTest, AFlippedWidgetAtScaleTwoClonesFlipped) {
    NotingWidget* model = widget("W");
    model->setScaleX(2.0f);
    model->setFlippedX(true);
    auto* copy = static_cast<ui::Widget*>(model->clone());
    EXPECT_TRUE(copy->isFlippedX());
    // The qualified call reads the signed scale that the node stores; the widget's own getter
    // below hides the sign.
    EXPECT_EQ(copy->Node::getScaleX(), -2.0f);
    EXPECT_EQ(copy->getScaleX(), 2.0f);
}

TEST_F(WidgetCloneTest, ThePropertiesTheCloneTakesAndThoseItLeaves) {
    NotingWidget* model = widget("W");
    model->setEnabled(false);
    model->setVisible(false);
    model->setTouchEnabled(true);
    model->setSwallowTouches(false);
    model->setLocalZOrder(4);
    model->setTag(12);
    model->setActionTag(99);
    // The widget stops following its renderer before the size is set, so that 40 by 30 is a size
    // of its own.
    model->ignoreContentAdaptWithSize(false);
    model->setContentSize(Size(40.0f, 30.0f));
    // The model has no parent and is not running, so the percents from here on are only stored.
    // That is why the position (7, 8) can stand beside the position percent (0.1, 0.2) without
    // either being recomputed.
    model->setSizeType(ui::Widget::SizeType::PERCENT);
    model->setSizePercent(Vec2(0.5f, 0.25f));
    model->setPositionType(ui::Widget::PositionType::PERCENT);
    model->setPositionPercent(Vec2(0.1f, 0.2f));
    model->setPosition(Vec2(7.0f, 8.0f));
    model->setAnchorPoint(Vec2(0.0f, 1.0f));
    model->setScaleY(3.0f);
    model->setRotationSkewX(10.0f);
    model->setRotationSkewY(20.0f);
    model->setFlippedY(true);
    model->setColor(Color3B(10, 20, 30));
    model->setOpacity(40);
    model->setCascadeColorEnabled(true);
    model->setCascadeOpacityEnabled(true);
    model->setFocusEnabled(false);
    model->setPropagateTouchEvents(false);
    model->setCallbackName("onPlay");
    model->setCallbackType("Click");
    // This has to follow the call to ignoreContentAdaptWithSize: with unified sizing on, passing
    // false there leaves the widget following its renderer, and the check on the copy would fail.
    model->setUnifySizeEnabled(true);
    // Switched on after the percents, because with the component enabled they would go through it.
    model->setLayoutComponentEnabled(true);

    auto* copy = static_cast<ui::Widget*>(model->clone());
    EXPECT_FALSE(copy->isEnabled());
    // The model was never darkened directly; setEnabled(false) does that too, and the copy must
    // show the same.
    EXPECT_FALSE(copy->isBright());
    EXPECT_FALSE(copy->isVisible());
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_EQ(copy->getLocalZOrder(), 4);
    EXPECT_EQ(copy->getTag(), 12);
    EXPECT_EQ(copy->getName(), "W");
    EXPECT_EQ(copy->getActionTag(), 99);
    EXPECT_FALSE(copy->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(copy->getContentSize().equals(model->getContentSize()));
    EXPECT_TRUE(copy->getCustomSize().equals(model->getCustomSize()));
    EXPECT_EQ(copy->getSizeType(), ui::Widget::SizeType::PERCENT);
    EXPECT_EQ(copy->getSizePercent(), Vec2(0.5f, 0.25f));
    EXPECT_EQ(copy->getPositionType(), ui::Widget::PositionType::PERCENT);
    EXPECT_EQ(copy->getPositionPercent(), Vec2(0.1f, 0.2f));
    EXPECT_EQ(copy->getPosition(), Vec2(7.0f, 8.0f));
    EXPECT_EQ(copy->getAnchorPoint(), Vec2(0.0f, 1.0f));
    EXPECT_EQ(copy->getScaleY(), 3.0f);
    // Scale 3 with a vertical flip is stored as -3, while the widget's getter one line up gives 3.
    EXPECT_EQ(copy->Node::getScaleY(), -3.0f);
    EXPECT_EQ(copy->getRotationSkewX(), 10.0f);
    EXPECT_EQ(copy->getRotationSkewY(), 20.0f);
    EXPECT_TRUE(copy->isFlippedY());
    EXPECT_EQ(copy->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(copy->getOpacity(), 40);
    EXPECT_TRUE(copy->isCascadeColorEnabled());
    EXPECT_TRUE(copy->isCascadeOpacityEnabled());
    EXPECT_FALSE(copy->isFocusEnabled());
    EXPECT_FALSE(copy->isPropagateTouchEvents());
    // Left behind: the editor's texts, unified sizing, the component flag
    // and the swallow setting.
    EXPECT_EQ(copy->getCallbackName(), "");
    EXPECT_EQ(copy->getCallbackType(), "");
    EXPECT_FALSE(copy->isUnifySizeEnabled());
    EXPECT_FALSE(copy->isLayoutComponentEnabled());
    // The model's setting was false, so true shows that the copy kept the value it was created
    // with.
    EXPECT_TRUE(copy->isSwallowTouches());
}

TEST_F(WidgetCloneTest, WidgetChildrenAreClonedPlainNodesAndRenderersAreNot) {
    NotingWidget* model = widget("W");
    NotingWidget* child = widget("child");
    child->addChild(widget("grandchild"));
    model->addChild(child);
    // Were the plain node copied as well, the copy would have two children instead of the one
    // expected below.
    model->addChild(Node::create());
    // A renderer, even one that is a widget, stays behind.
    model->addProtectedChild(widget("renderer"));
    auto* copy = static_cast<ui::Widget*>(model->clone());
    // A fatal check, because at(0) on an empty list must not be reached.
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    auto* childCopy = dynamic_cast<ui::Widget*>(copy->getChildren().at(0));
    ASSERT_NE(childCopy, nullptr);
    EXPECT_NE(childCopy, child);
    EXPECT_EQ(childCopy->getName(), "child");
    // The clone goes down level by level: the child's copy carries a copy of the grandchild.
    ASSERT_EQ(childCopy->getChildrenCount(), 1u);
    EXPECT_EQ(childCopy->getChildren().at(0)->getName(), "grandchild");
}

TEST_F(WidgetCloneTest, LayoutParametersAreClonedAndTheCurrentOneStaysCurrent) {
    NotingWidget* model = widget("W");
    auto* relative = ui::RelativeLayoutParameter::create();
    relative->setAlign(ui::RelativeLayoutParameter::RelativeAlign::ABOVE_LEFT);
    relative->setRelativeName("w");
    relative->setRelativeToWidgetName("x");
    relative->setPlaced(true);
    auto* linear = ui::LinearLayoutParameter::create();
    linear->setGravity(ui::LinearLayoutParameter::LinearGravity::RIGHT);
    linear->setMargin(ui::Margin(1.0f, 2.0f, 3.0f, 4.0f));
    for (ui::LayoutParameter* current :
         {static_cast<ui::LayoutParameter*>(relative), static_cast<ui::LayoutParameter*>(linear)}) {
        // The two branches of the conditional have unrelated pointer types, so one of them must be
        // cast to the base for the expression to compile.
        ui::LayoutParameter* other = current == linear ? static_cast<ui::LayoutParameter*>(relative) : linear;
        // The widget keeps one parameter per kind and the last one set is current. Setting the
        // other kind first gives the model both, so the clone has to pick the right one: the
        // relative parameter in the first pass, the linear one in the second.
        model->setLayoutParameter(other);
        model->setLayoutParameter(current);
        auto* copy = static_cast<ui::Widget*>(model->clone());
        ui::LayoutParameter* copied = copy->getLayoutParameter();
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, current);
        EXPECT_EQ(copied->getLayoutType(), current->getLayoutType());
        // The copy's own kind chooses the branch. The type comparison above has already tied that
        // kind to the model's, so a copy of the wrong kind is reported even if its values match.
        if (auto* copiedRelative = dynamic_cast<ui::RelativeLayoutParameter*>(copied)) {
            EXPECT_EQ(copiedRelative->getAlign(), ui::RelativeLayoutParameter::RelativeAlign::ABOVE_LEFT);
            EXPECT_EQ(copiedRelative->getRelativeName(), "w");
            EXPECT_EQ(copiedRelative->getRelativeToWidgetName(), "x");
            // The model's mark was set to true, so false shows that the clone does not take it.
            EXPECT_FALSE(copiedRelative->isPlaced());
        } else {
            auto* copiedLinear = dynamic_cast<ui::LinearLayoutParameter*>(copied);
            ASSERT_NE(copiedLinear, nullptr);
            EXPECT_EQ(copiedLinear->getGravity(), ui::LinearLayoutParameter::LinearGravity::RIGHT);
            EXPECT_EQ(copiedLinear->getMargin(), ui::Margin(1.0f, 2.0f, 3.0f, 4.0f));
        }
    }
}

}  // namespace
}  // namespace lark
