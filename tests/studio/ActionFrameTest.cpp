// The older editor's keyframes: the action each kind builds, the ease each
// tween type selects, the rotation from the previous keyframe, and values
// that would not fit.
#include <gtest/gtest.h>

#include <typeindex>
#include <vector>

#include "lark/actions/ActionEase.h"
#include "lark/actions/EaseClassicActions.h"
#include "lark/actions/EaseElasticActions.h"
#include "lark/actions/EasePolynomialActions.h"
#include "lark/actions/FadeActions.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/RotateActions.h"
#include "lark/actions/ScaleActions.h"
#include "lark/actions/TintActions.h"
#include "lark/scene/Node.h"
#include "lark/studio/ActionFrame.h"
#include "tests/studio/timeline/TimelineTestSupport.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace {

// Adds nothing to the shared fixture. Most tests build one keyframe, ask it for an action and run
// that action on a node, so they check what the action does as well as its type.
class ActionFrameTest : public test::TimelineFixture {};

// Runs the action to its end on the node.
void runToEnd(lark::Action* action, lark::Node* node) {
    // The start must come first, because the action takes its starting values from the node there.
    // The argument of update is progress from 0 to 1, not seconds, so 1.0f reaches the end
    // whatever duration the action was built with.
    action->startWithTarget(node);
    action->update(1.0f);
}

TEST_F(ActionFrameTest, TweenTypesChooseTheEase) {
    using namespace lark;
    // Indexed by tween type plus one, since the types begin at -1: entry 0 is the custom curve of
    // type -1, entry 1 the bare move of type 0 and entry 31 the bounce of type 30. The order of
    // this list is the meaning of the numbers, so an entry put in the middle shifts every type
    // after it.
    const std::vector<std::type_index> eases = {
        typeid(EaseBezierAction),
        typeid(MoveTo),
        typeid(EaseSineIn),
        typeid(EaseSineOut),
        typeid(EaseSineInOut),
        typeid(EaseQuadraticActionIn),
        typeid(EaseQuadraticActionOut),
        typeid(EaseQuadraticActionInOut),
        typeid(EaseCubicActionIn),
        typeid(EaseCubicActionOut),
        typeid(EaseCubicActionInOut),
        typeid(EaseQuarticActionIn),
        typeid(EaseQuarticActionOut),
        typeid(EaseQuarticActionInOut),
        typeid(EaseQuinticActionIn),
        typeid(EaseQuinticActionOut),
        typeid(EaseQuinticActionInOut),
        typeid(EaseExponentialIn),
        typeid(EaseExponentialOut),
        typeid(EaseExponentialInOut),
        typeid(EaseCircleActionIn),
        typeid(EaseCircleActionOut),
        typeid(EaseCircleActionInOut),
        typeid(EaseElasticIn),
        typeid(EaseElasticOut),
        typeid(EaseElasticInOut),
        typeid(EaseBackIn),
        typeid(EaseBackOut),
        typeid(EaseBackInOut),
        typeid(EaseBounceIn),
        typeid(EaseBounceOut),
        typeid(EaseBounceInOut),
    };
    // Goes one past the table at each end: -2 and 31 select no ease and must give the plain move.
    for (int32_t type = -2; type <= 31; ++type) {
        SCOPED_TRACE(type);
        ActionMoveFrame* frame = ActionMoveFrame::create();
        frame->setTargetPosition(Vec2(100.0f, 50.0f));
        frame->setTweenType(type);
        Action* action = frame->getAction(2.0f);
        ASSERT_NE(action, nullptr);
        const bool plain = type < -1 || type > 30;
        // The range check comes before the lookup, because for type -2 the index would be -1,
        // which as a size_t is far past the table.
        const std::type_index expected =
            plain ? std::type_index(typeid(MoveTo)) : eases[std::size_t(type + 1)];
        EXPECT_EQ(std::type_index(typeid(*action)), expected);
        // Matches whichever of the actions derive from EaseElastic and skips the rest; those must
        // carry the period 0.3 although the frame was given none.
        if (auto* elastic = dynamic_cast<EaseElastic*>(action)) {
            EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
        }
        if (type == -1) {
            continue;  // no control values: the curve stays at 0
        }
        // Every curve ends at the target (the exponential ones within 0.1%).
        Node* node = Node::create();
        // The node is new on each pass. A reused one would already stand at the target, and an
        // action that did nothing would pass.
        runToEnd(action, node);
        EXPECT_NEAR(node->getPositionX(), 100.0f, 0.1f);
        EXPECT_NEAR(node->getPositionY(), 50.0f, 0.1f);
    }
}

TEST_F(ActionFrameTest, EachKindBuildsItsAction) {
    lark::Node* node = lark::Node::create();
    ActionScaleFrame* scale = ActionScaleFrame::create();
    // The two axes differ so that a swap of X and Y would show.
    scale->setTargetScaleX(2.0f);
    scale->setTargetScaleY(3.0f);
    runToEnd(scale->getAction(1.0f), node);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);

    ActionTintFrame* tint = ActionTintFrame::create();
    tint->setTargetColor(lark::Color3B(10, 20, 30));
    runToEnd(tint->getAction(1.0f), node);
    EXPECT_EQ(node->getColor().g, 20);

    ActionFadeFrame* fade = ActionFadeFrame::create();
    EXPECT_EQ(fade->getTargetOpacity(), 255);
    // The second getAction below comes from the same frame, so each action must use the opacity
    // set when it is built.
    fade->setTargetOpacity(128);
    runToEnd(fade->getAction(1.0f), node);
    EXPECT_EQ(node->getOpacity(), 128);
    // Outside an opacity: held, not wrapped.
    fade->setTargetOpacity(300);
    // The node stands at 128 here, so 255 has to come from this action. Cut to a byte, 300 would
    // have become 300 - 256 = 44.
    runToEnd(fade->getAction(1.0f), node);
    EXPECT_EQ(node->getOpacity(), 255);

    EXPECT_EQ(scale->getFrameKind(), ActionFrame::SCALE_FRAME);
    EXPECT_EQ(fade->getFrameKind(), ActionFrame::FADE_FRAME);
}

TEST_F(ActionFrameTest, RotationFromThePreviousKeyframeRotatesByTheWay) {
    ActionRotationFrame* previous = ActionRotationFrame::create();
    previous->setTargetRotation(30.0f);
    ActionRotationFrame* frame = ActionRotationFrame::create();
    frame->setTargetRotation(90.0f);
    // With a previous rotation keyframe the action is the difference between the two: 90 - 30 = 60
    // degrees.
    lark::Action* by = frame->getAction(1.0f, previous);
    ASSERT_NE(dynamic_cast<lark::RotateBy*>(by), nullptr);
    lark::Node* node = lark::Node::create();
    // Starts away from the previous keyframe's 30 to tell the two kinds apart: turning by 60 ends
    // at 160, while turning to the target would end at 90.
    node->setRotation(100.0f);
    runToEnd(by, node);
    EXPECT_FLOAT_EQ(node->getRotation(), 160.0f);

    lark::Action* to = frame->getAction(1.0f, nullptr);
    ASSERT_NE(dynamic_cast<lark::RotateTo*>(to), nullptr);
    // A previous keyframe of another kind has no rotation to start from.
    EXPECT_NE(dynamic_cast<lark::RotateTo*>(frame->getAction(1.0f, ActionFadeFrame::create())), nullptr);
}

TEST_F(ActionFrameTest, CustomEaseReadsMissingParametersAsZeroAndNewListsReplaceOld) {
    ActionMoveFrame* frame = ActionMoveFrame::create();
    frame->setTweenType(-1);
    // Five values first, then four, so that a setter which appended or overwrote in place would
    // leave extra values behind.
    frame->setTweenParameters({0.9f, 0.9f, 0.9f, 0.9f, 0.9f});
    frame->setTweenParameters({0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(frame->getTweenParameters(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // One value after four. The three missing ones must read as 0, not as the 0.2, 0.3 and 0.4 of
    // the list before, which would put the node at 36.25 instead of 12.5.
    frame->setTweenParameters({1.0f});
    frame->setTargetPosition(lark::Vec2(100.0f, 0.0f));
    lark::Action* action = frame->getAction(1.0f);
    lark::Node* node = lark::Node::create();
    action->startWithTarget(node);
    action->update(0.5f);
    // Control values (1, 0, 0, 0): 1 x 0.125 at t = 0.5.
    EXPECT_NEAR(node->getPositionX(), 12.5f, 1e-3f);
}

TEST_F(ActionFrameTest, TheBaseKindHasNoAction) {
    lark::test::LogCapture log;
    // Made with new and not with create(), so the test owns this reference and gives it back with
    // release() at the end.
    ActionFrame* frame = new ActionFrame();
    EXPECT_EQ(frame->getAction(1.0f), nullptr);
    EXPECT_EQ(frame->getAction(1.0f, nullptr), nullptr);
    // Wrapping no action gives no action, so a kind that builds nothing can pass its null through
    // the ease step.
    EXPECT_EQ(frame->wrapWithTween(nullptr), nullptr);
    EXPECT_TRUE(log.contains("Need a definition of <getAction> for ActionFrame"));
    frame->release();
}

}  // namespace
}  // namespace larkstudio
