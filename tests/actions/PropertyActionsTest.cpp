/*
 * Runs the interval actions that change node properties and compares the whole node state with
 * what is expected. A table of cases gives, for each action, how to make it and the state at the
 * start, halfway and at the end; several tests walk that table to check running, cloning,
 * reversing and a null target. Expected states are built by the same functions that set up the
 * node, so a property an action should not touch is compared too. The later tests take single
 * behaviours: stacked moves, setter choice, jump and blink timing, fade partners, byte limits and
 * refused arguments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lark/actions/BezierActions.h"
#include "lark/actions/Blink.h"
#include "lark/actions/FadeActions.h"
#include "lark/actions/JumpActions.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/RotateActions.h"
#include "lark/actions/ScaleActions.h"
#include "lark/actions/SkewActions.h"
#include "lark/actions/TintActions.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;

// Every node property a property action can touch.
struct NodeState {
    // The defaults describe an unturned, unscaled, opaque, white and visible node at the origin,
    // so a case lists only what differs from that.
    Vec3 position;
    float rotationX = 0.0f;  // skew rotations
    float rotationY = 0.0f;
    // Its z goes together with the skew rotations: the cases set it to the same value as
    // rotationX.
    Vec3 rotation3D;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    float skewX = 0.0f;
    float skewY = 0.0f;
    uint8_t opacity = 255;
    Color3B color = Color3B::WHITE;
    bool visible = true;

    // Reads the state through the node's getters, so it shows what the setters left there and not
    // what an action holds internally.
    static NodeState of(const Node* node) {
        NodeState s;
        s.position = node->getPosition3D();
        s.rotationX = node->getRotationSkewX();
        s.rotationY = node->getRotationSkewY();
        s.rotation3D = node->getRotation3D();
        s.scale = Vec3(node->getScaleX(), node->getScaleY(), node->getScaleZ());
        s.skewX = node->getSkewX();
        s.skewY = node->getSkewY();
        s.opacity = node->getOpacity();
        s.color = node->getColor();
        s.visible = node->isVisible();
        return s;
    }
};

// Floats may differ by 0.001, while opacity, colour and visibility must match exactly. The z of
// rotation3D is not compared; a turn about z is checked through rotationX and rotationY. The where
// text names the stage in the failure output, next to the case name traced by the caller.
void expectState(const NodeState& expected, const NodeState& actual, const std::string& where) {
    constexpr float kTolerance = 1e-3f;
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.position.x, expected.position.x, kTolerance);
    EXPECT_NEAR(actual.position.y, expected.position.y, kTolerance);
    EXPECT_NEAR(actual.position.z, expected.position.z, kTolerance);
    EXPECT_NEAR(actual.rotationX, expected.rotationX, kTolerance);
    EXPECT_NEAR(actual.rotationY, expected.rotationY, kTolerance);
    EXPECT_NEAR(actual.rotation3D.x, expected.rotation3D.x, kTolerance);
    EXPECT_NEAR(actual.rotation3D.y, expected.rotation3D.y, kTolerance);
    EXPECT_NEAR(actual.scale.x, expected.scale.x, kTolerance);
    EXPECT_NEAR(actual.scale.y, expected.scale.y, kTolerance);
    EXPECT_NEAR(actual.scale.z, expected.scale.z, kTolerance);
    EXPECT_NEAR(actual.skewX, expected.skewX, kTolerance);
    EXPECT_NEAR(actual.skewY, expected.skewY, kTolerance);
    EXPECT_EQ(actual.opacity, expected.opacity);
    EXPECT_EQ(actual.color, expected.color);
    EXPECT_EQ(actual.visible, expected.visible);
}

void applyState(Node* node, const NodeState& s) {
    node->setPosition3D(s.position);
    // Must come before the two skew rotations. A 3D rotation gives its z to both of them, as the
    // RotateTo 3D case expects, so in the other order a start with rotationY = 90 and z = 0 would
    // lose its 90.
    node->setRotation3D(s.rotation3D);
    node->setRotationSkewX(s.rotationX);
    node->setRotationSkewY(s.rotationY);
    node->setScaleX(s.scale.x);
    node->setScaleY(s.scale.y);
    node->setScaleZ(s.scale.z);
    node->setSkewX(s.skewX);
    node->setSkewY(s.skewY);
    node->setOpacity(s.opacity);
    node->setColor(s.color);
    node->setVisible(s.visible);
}

// Shared by the cases and the two run helpers: half of it is one second, which is what the helpers
// step by.
constexpr float kDuration = 2.0f;

// Starts the action and steps it to progress 0, 0.5 and 1.
void runHalfway(ActionInterval* action, Node* node) {
    action->startWithTarget(node);
    // A step of zero first puts the action at progress 0, so that the next one ends at exactly 1 /
    // 2 for an action of kDuration.
    action->step(0.0f);
    action->step(kDuration * 0.5f);
}

// Also used with actions of one second. Those are finished by the first timed step and get a
// second one past their end, which must leave the end state alone.
void runToEnd(ActionInterval* action, Node* node) {
    runHalfway(action, node);
    action->step(kDuration * 0.5f);
    // A failed ASSERT leaves only this helper. The test that called it goes on, and the stop below
    // is skipped.
    ASSERT_TRUE(action->isDone());
    // Needed for actions that clean up when stopped: a blink ends hidden and gives the visibility
    // back only here.
    action->stop();
}

// With kNone, reverse() must return null. With kBackToStart, running the reverse from the end
// state must restore the start state.
enum class Reverse { kNone, kBackToStart };

// One row of the table. The three state functions change a NodeState in place and are applied one
// after the other, start, then half, then end. A later one must therefore set again whatever an
// earlier one changed, unless the value is meant to stay.
struct PropertyCase {
    const char* name;
    // Makes a new action on each call, so tests never share one.
    std::function<ActionInterval*()> make;
    std::function<void(NodeState&)> start;
    std::function<void(NodeState&)> half;
    std::function<void(NodeState&)> end;
    Reverse reverse;
};

// The rows build nothing until their functions are called, so each test can ask for the table
// anew. Some values follow from rounding or defaults: FadeIn halfway is 127.5, cut to 127; ScaleTo
// with two factors brings z from 3 to 1, so 2 halfway; ScaleBy with one factor scales z as well,
// from 1 to 2.
std::vector<PropertyCase> propertyCases() {
    // RotateTo takes the shorter way and does not wrap its result: from 350 to 10 is +20, so it
    // ends at 370. From -190 to 170 is a full turn, which leaves nothing to do. RotateBy turns by
    // the angle as given, so 400 stays 400.
    return {
        {"RotateTo turns the short way", [] { return RotateTo::create(kDuration, 10.0f); },
         [](NodeState& s) { s.rotationX = s.rotationY = s.rotation3D.z = 350.0f; },
         [](NodeState& s) { s.rotationX = s.rotationY = s.rotation3D.z = 360.0f; },
         [](NodeState& s) { s.rotationX = s.rotationY = s.rotation3D.z = 370.0f; }, Reverse::kNone},
        {"RotateTo a full turn away does not turn", [] { return RotateTo::create(kDuration, 170.0f); },
         [](NodeState& s) { s.rotationX = s.rotationY = s.rotation3D.z = -190.0f; }, [](NodeState&) {},
         [](NodeState&) {}, Reverse::kNone},
        {"RotateTo skews apart", [] { return RotateTo::create(kDuration, 90.0f, 0.0f); },
         [](NodeState& s) { s.rotationY = 90.0f; },
         [](NodeState& s) { s.rotationX = s.rotation3D.z = 45.0f, s.rotationY = 45.0f; },
         [](NodeState& s) { s.rotationX = s.rotation3D.z = 90.0f, s.rotationY = 0.0f; }, Reverse::kNone},
        {"RotateTo 3D", [] { return RotateTo::create(kDuration, Vec3(90.0f, 40.0f, 200.0f)); },
         [](NodeState&) {},
         [](NodeState& s) { s.rotation3D = Vec3(45.0f, 20.0f, -80.0f), s.rotationX = s.rotationY = -80.0f; },
         [](NodeState& s) {
             // Turning from 0 to 200 is more than half a turn, so z goes to -160 instead; 90 and
             // 40 are within half a turn and stay. Both skew rotations take the value of z.
             s.rotation3D = Vec3(90.0f, 40.0f, -160.0f), s.rotationX = s.rotationY = -160.0f;
         },
         Reverse::kNone},
        {"RotateBy", [] { return RotateBy::create(kDuration, 90.0f); },
         [](NodeState& s) { s.rotationX = s.rotationY = s.rotation3D.z = 30.0f; },
         [](NodeState& s) { s.rotationX = s.rotationY = s.rotation3D.z = 75.0f; },
         [](NodeState& s) { s.rotationX = s.rotationY = s.rotation3D.z = 120.0f; }, Reverse::kBackToStart},
        {"RotateBy skews", [] { return RotateBy::create(kDuration, 40.0f, -20.0f); }, [](NodeState&) {},
         [](NodeState& s) { s.rotationX = s.rotation3D.z = 20.0f, s.rotationY = -10.0f; },
         [](NodeState& s) { s.rotationX = s.rotation3D.z = 40.0f, s.rotationY = -20.0f; },
         Reverse::kBackToStart},
        {"RotateBy 3D", [] { return RotateBy::create(kDuration, Vec3(10.0f, 20.0f, 400.0f)); },
         [](NodeState&) {},
         [](NodeState& s) { s.rotation3D = Vec3(5.0f, 10.0f, 200.0f), s.rotationX = s.rotationY = 200.0f; },
         [](NodeState& s) { s.rotation3D = Vec3(10.0f, 20.0f, 400.0f), s.rotationX = s.rotationY = 400.0f; },
         Reverse::kBackToStart},
        {"MoveBy", [] { return MoveBy::create(kDuration, Vec2(100.0f, -40.0f)); },
         [](NodeState& s) { s.position = Vec3(10.0f, 20.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(60.0f, 0.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(110.0f, -20.0f, 0.0f); }, Reverse::kBackToStart},
        {"MoveBy 3D", [] { return MoveBy::create(kDuration, Vec3(0.0f, 10.0f, 30.0f)); }, [](NodeState&) {},
         [](NodeState& s) { s.position = Vec3(0.0f, 5.0f, 15.0f); },
         [](NodeState& s) { s.position = Vec3(0.0f, 10.0f, 30.0f); }, Reverse::kBackToStart},
        {"MoveTo", [] { return MoveTo::create(kDuration, Vec2(100.0f, 50.0f)); },
         [](NodeState& s) { s.position = Vec3(20.0f, 10.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(60.0f, 30.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(100.0f, 50.0f, 0.0f); }, Reverse::kNone},
        {"SkewTo", [] { return SkewTo::create(kDuration, 40.0f, -30.0f); }, [](NodeState&) {},
         [](NodeState& s) { s.skewX = 20.0f, s.skewY = -15.0f; },
         [](NodeState& s) { s.skewX = 40.0f, s.skewY = -30.0f; }, Reverse::kNone},
        {"SkewBy", [] { return SkewBy::create(kDuration, 10.0f, 20.0f); },
         [](NodeState& s) { s.skewX = s.skewY = 5.0f; },
         [](NodeState& s) { s.skewX = 10.0f, s.skewY = 15.0f; },
         [](NodeState& s) { s.skewX = 15.0f, s.skewY = 25.0f; }, Reverse::kBackToStart},
        {"JumpBy lands between jumps", [] { return JumpBy::create(kDuration, Vec2(100.0f, 0.0f), 50.0f, 2); },
         [](NodeState&) {}, [](NodeState& s) { s.position = Vec3(50.0f, 0.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(100.0f, 0.0f, 0.0f); }, Reverse::kBackToStart},
        {"JumpTo is at its height halfway",
         [] { return JumpTo::create(kDuration, Vec2(100.0f, 40.0f), 30.0f, 1); }, [](NodeState&) {},
         [](NodeState& s) { s.position = Vec3(50.0f, 50.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(100.0f, 40.0f, 0.0f); }, Reverse::kNone},
        {"BezierBy",
         [] {
             // The end point comes first, then the two control points, all relative to the start.
             // Halfway the controls weigh 3/8 each and the end 1/8: x = 37.5 + 12.5 = 50 and y =
             // 37.5 + 37.5 = 75. Added to the start (10, 10) that is (60, 85).
             return BezierBy::create(
                 kDuration, BezierCurveConfig{Vec2(100.0f, 0.0f), Vec2(0.0f, 100.0f), Vec2(100.0f, 100.0f)});
         },
         [](NodeState& s) { s.position = Vec3(10.0f, 10.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(60.0f, 85.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(110.0f, 10.0f, 0.0f); }, Reverse::kBackToStart},
        {"BezierTo",
         [] {
             // The same curve as the BezierBy case, given in absolute points: each one is 10
             // higher in x and y because the node starts at (10, 10). The expected states are
             // therefore the same.
             return BezierTo::create(kDuration, BezierCurveConfig{Vec2(110.0f, 10.0f), Vec2(10.0f, 110.0f),
                                                                  Vec2(110.0f, 110.0f)});
         },
         [](NodeState& s) { s.position = Vec3(10.0f, 10.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(60.0f, 85.0f, 0.0f); },
         [](NodeState& s) { s.position = Vec3(110.0f, 10.0f, 0.0f); }, Reverse::kNone},
        {"ScaleTo leaves z at 1", [] { return ScaleTo::create(kDuration, 3.0f, 5.0f); },
         [](NodeState& s) { s.scale = Vec3(1.0f, 1.0f, 3.0f); },
         [](NodeState& s) { s.scale = Vec3(2.0f, 3.0f, 2.0f); },
         [](NodeState& s) { s.scale = Vec3(3.0f, 5.0f, 1.0f); }, Reverse::kNone},
        {"ScaleBy", [] { return ScaleBy::create(kDuration, 2.0f); },
         [](NodeState& s) { s.scale = Vec3(1.5f, 1.5f, 1.0f); },
         [](NodeState& s) { s.scale = Vec3(2.25f, 2.25f, 1.5f); },
         [](NodeState& s) { s.scale = Vec3(3.0f, 3.0f, 2.0f); }, Reverse::kBackToStart},
        {"Blink leaves the last state to stop", [] { return Blink::create(kDuration, 2); }, [](NodeState&) {},
         [](NodeState& s) { s.visible = false; }, [](NodeState& s) { s.visible = false; },
         Reverse::kBackToStart},
        {"FadeTo", [] { return FadeTo::create(kDuration, 100); }, [](NodeState& s) { s.opacity = 200; },
         [](NodeState& s) { s.opacity = 150; }, [](NodeState& s) { s.opacity = 100; }, Reverse::kNone},
        {"FadeIn truncates", [] { return FadeIn::create(kDuration); }, [](NodeState& s) { s.opacity = 0; },
         [](NodeState& s) { s.opacity = 127; }, [](NodeState& s) { s.opacity = 255; }, Reverse::kBackToStart},
        {"FadeOut", [] { return FadeOut::create(kDuration); }, [](NodeState& s) { s.opacity = 80; },
         [](NodeState& s) { s.opacity = 40; }, [](NodeState& s) { s.opacity = 0; }, Reverse::kBackToStart},
        {"TintTo", [] { return TintTo::create(kDuration, 0, 100, 255); },
         [](NodeState& s) { s.color = Color3B(200, 0, 55); },
         [](NodeState& s) { s.color = Color3B(100, 50, 155); },
         [](NodeState& s) { s.color = Color3B(0, 100, 255); }, Reverse::kNone},
        {"TintBy", [] { return TintBy::create(kDuration, 100, -100, 10); },
         [](NodeState& s) { s.color = Color3B(100, 150, 0); },
         [](NodeState& s) { s.color = Color3B(150, 100, 5); },
         [](NodeState& s) { s.color = Color3B(200, 50, 10); }, Reverse::kBackToStart},
    };
}

class PropertyActionsTest : public ActionFixture {
protected:
    // With both flags false this is the start state. For the end both flags are true, so the
    // halfway changes are applied first and the end overrides them; a case with empty functions
    // keeps its start state throughout.
    static NodeState expected(const PropertyCase& c, bool half, bool end) {
        NodeState s;
        c.start(s);
        if (half) {
            c.half(s);
        }
        if (end) {
            c.end(s);
        }
        return s;
    }

    // The node gets the case's start state, but no action is started on it yet.
    static Node* startedNode(const PropertyCase& c) {
        Node* node = Node::create();
        applyState(node, expected(c, false, false));
        return node;
    }
};

TEST_F(PropertyActionsTest, HalfwayAndEnd) {
    for (const PropertyCase& c : propertyCases()) {
        SCOPED_TRACE(c.name);
        ActionInterval* action = c.make();
        ASSERT_NE(action, nullptr);
        EXPECT_FLOAT_EQ(action->getDuration(), kDuration);
        Node* node = startedNode(c);
        runHalfway(action, node);
        expectState(expected(c, true, false), NodeState::of(node), "halfway");
        action->step(kDuration * 0.5f);
        EXPECT_TRUE(action->isDone());
        // Compared before the action is stopped, because a blink is still hidden at this point and
        // would be shown again by the stop.
        expectState(expected(c, true, true), NodeState::of(node), "end");
    }
}

TEST_F(PropertyActionsTest, CloneRunsTheSameAndTheOriginalRunsAgain) {
    for (const PropertyCase& c : propertyCases()) {
        SCOPED_TRACE(c.name);
        ActionInterval* action = c.make();
        Node* first = startedNode(c);
        runToEnd(action, first);

        // Cloned after a complete run, so progress or start values taken from the first node must
        // not show in the copy.
        ActionInterval* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        // Compares the dynamic types behind the base pointers. It catches a clone that returns a
        // base class, such as a FadeTo for a FadeOut, even where the values would agree.
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_FLOAT_EQ(copy->getDuration(), kDuration);
        // Both the copy and the original, started again, repeat the first run.
        for (ActionInterval* again : {copy, action}) {
            // A new node for each run. A relative action has to read its start value again here;
            // one that kept its old state would move on from where the first run ended.
            Node* node = startedNode(c);
            runHalfway(again, node);
            expectState(expected(c, true, false), NodeState::of(node), "halfway");
            again->step(kDuration * 0.5f);
            expectState(expected(c, true, true), NodeState::of(node), "end");
            again->stop();
        }
    }
}

TEST_F(PropertyActionsTest, ReverseUndoesByFormsAndIsNullForToForms) {
    for (const PropertyCase& c : propertyCases()) {
        SCOPED_TRACE(c.name);
        ActionInterval* action = c.make();
        Node* node = startedNode(c);
        runToEnd(action, node);
        // Asked for after the run and used on the same node, so the reverse begins at the end
        // state. The FadeOut case depends on this order: its reverse has to return to 80, the
        // opacity the action found when it started.
        ActionInterval* back = action->reverse();
        if (c.reverse == Reverse::kNone) {
            EXPECT_EQ(back, nullptr);
            continue;
        }
        ASSERT_NE(back, nullptr);
        EXPECT_FLOAT_EQ(back->getDuration(), kDuration);
        runToEnd(back, node);
        // The helper has stopped the reverse by now, so a reversed blink has made the node visible
        // again.
        expectState(expected(c, false, false), NodeState::of(node), "after the reverse");
    }
}

TEST_F(PropertyActionsTest, NoTargetDoesNothing) {
    for (const PropertyCase& c : propertyCases()) {
        SCOPED_TRACE(c.name);
        ActionInterval* action = c.make();
        action->startWithTarget(nullptr);
        action->step(0.0f);
        // A whole duration in one step also takes the actions through their last update. There are
        // no expectations here: the test passes if none of the calls touches the null target.
        action->step(kDuration);
        action->stop();
    }
}

TEST_F(PropertyActionsTest, StackedMovesAddUpAndKeepADrag) {
    Node* node = Node::create();
    manager->addAction(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)), node, false);
    manager->addAction(MoveBy::create(1.0f, Vec2(0.0f, 100.0f)), node, false);
    manager->addAction(JumpBy::create(1.0f, Vec2(10.0f, 0.0f), 20.0f, 1), node, false);
    manager->addAction(
        BezierBy::create(1.0f, BezierCurveConfig{Vec2(0.0f, 10.0f), Vec2(5.0f, 0.0f), Vec2(5.0f, 10.0f)}),
        node, false);
    // A first update of zero time, so that the two halves after it add up to the full second.
    manager->update(0.0f);
    manager->update(0.5f);
    // Moves the node between two updates. The actions must take a position written by someone else
    // as their new base and add only their own share, or the next update would undo the drag and
    // the other actions.
    node->setPosition(node->getPosition() + Vec2(-7.0f, 3.0f));  // a drag
    manager->update(0.5f);
    // All four have finished and been removed by the manager.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // MoveBy and JumpBy bring 100 and 10 in x, the drag -7: 103. In y it is 100 from the second
    // MoveBy, 10 from the curve's end point and 3 from the drag, 113, as the jump has landed
    // again.
    EXPECT_NEAR(node->getPositionX(), 100.0f + 10.0f - 7.0f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 100.0f + 10.0f + 3.0f, 1e-3f);
}

// Counts which rotation setters an action uses.
class RotationCountingNode : public Node {
public:
    // Counts the call and then passes it on, so the node still turns as usual and actions read
    // real angles from it.
    void setRotation(float rotation) override {
        ++rotations;
        Node::setRotation(rotation);
    }
    void setRotationSkewX(float rotationX) override {
        ++skewRotations;
        Node::setRotationSkewX(rotationX);
    }
    int rotations = 0;
    int skewRotations = 0;
};

TEST_F(PropertyActionsTest, RotationUsesOneSetterWhileSkewsAgree) {
    auto* node = new RotationCountingNode();
    RotateTo::create(1.0f, 90.0f)->startWithTarget(node);
    auto* together = RotateTo::create(1.0f, 90.0f);
    together->startWithTarget(node);
    together->update(0.5f);
    // Two starts and one update make a single call, so starting alone writes no rotation. Both
    // skew rotations are 45 here, and one setter covers them.
    EXPECT_EQ(node->rotations, 1);
    EXPECT_EQ(node->skewRotations, 0);
    auto* apart = RotateBy::create(1.0f, 10.0f, 20.0f);
    apart->startWithTarget(node);
    // From 45 the halves of 10 and 20 lead to 50 and 55. These differ, so the action has to use
    // the separate setters, and the count of the common one stays at 1.
    apart->update(0.5f);
    EXPECT_EQ(node->rotations, 1);
    EXPECT_EQ(node->skewRotations, 1);
    // The node was made with new and not with create, so the test has to drop its reference
    // itself.
    node->release();
}

TEST_F(PropertyActionsTest, JumpsPeakAtTheQuarters) {
    Node* node = Node::create();
    JumpBy* jump = JumpBy::create(1.0f, Vec2(0.0f, 0.0f), 50.0f, 2);
    jump->startWithTarget(node);
    // Each of the two jumps takes half of the progress: 0.25 and 0.75 are their middles, 0.5 and 1
    // their landings. The move itself is zero, so y is the height of the jump alone.
    const std::vector<std::pair<float, float>> heights = {
        {0.25f, 50.0f}, {0.5f, 0.0f}, {0.75f, 50.0f}, {1.0f, 0.0f}};
    for (const auto& [t, y] : heights) {
        jump->update(t);
        EXPECT_NEAR(node->getPositionY(), y, 1e-3f) << "t=" << t;
    }
}

TEST_F(PropertyActionsTest, BlinkTimelineAndStopRestores) {
    Node* node = Node::create();
    Blink* blink = Blink::create(1.0f, 2);
    blink->startWithTarget(node);
    // Two blinks split the progress into slices of 0.5, hidden in the first half of a slice and
    // shown in the second. So 0.2 is hidden and 0.3 shown, and 0.7 is 0.2 into the second slice
    // and hidden again.
    const std::vector<std::pair<float, bool>> timeline = {{0.0f, false}, {0.2f, false}, {0.3f, true},
                                                          {0.45f, true}, {0.5f, false}, {0.7f, false},
                                                          {0.8f, true}};
    for (const auto& [t, visible] : timeline) {
        blink->update(t);
        EXPECT_EQ(node->isVisible(), visible) << "t=" << t;
    }
    blink->stop();
    EXPECT_TRUE(node->isVisible());
}

TEST_F(PropertyActionsTest, FadeAndItsReverseReturnToTheStartOpacity) {
    Node* node = Node::create();
    node->setOpacity(80);
    FadeIn* in = FadeIn::create(1.0f);
    runToEnd(in, node);
    EXPECT_EQ(node->getOpacity(), 255);
    FadeTo* out = in->reverse();
    // Returned as a FadeTo pointer, but the object must be a FadeOut.
    ASSERT_NE(dynamic_cast<FadeOut*>(out), nullptr);
    runToEnd(out, node);
    // Not 0, the usual end of a FadeOut: as a reverse it returns to the opacity its partner
    // started from.
    EXPECT_EQ(node->getOpacity(), 80);
    // A clone forgets the partner and fades to the fixed opacity.
    runToEnd(out->clone(), node);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(PropertyActionsTest, FadeOutlivingItsPartnerFallsBack) {
    Node* node = Node::create();
    node->setOpacity(40);
    // The node comes from the pool, like the actions, and would go with the partner when the pool
    // is drained below.
    node->retain();
    FadeOut* partner = FadeOut::create(1.0f);
    FadeTo* in = partner->reverse();
    // Only the reverse is kept. The partner gets no reference from the test, and its reverse must
    // not keep it alive or go on pointing to it.
    in->retain();
    drainPool();  // the partner is gone
    runToEnd(in, node);
    // Without its partner the fade goes to FadeIn's fixed opacity, not to the 40 the node began
    // with.
    EXPECT_EQ(node->getOpacity(), 255);
    in->release();
    node->release();
}

TEST_F(PropertyActionsTest, TintByHoldsChannelsInRange) {
    Node* node = Node::create();
    node->setColor(Color3B(200, 30, 128));
    runToEnd(TintBy::create(1.0f, 100, -100, 0), node);
    // Red would reach 300 and green -70; they stop at 255 and 0 instead of wrapping around in a
    // byte. Blue has no change and stays.
    EXPECT_EQ(node->getColor(), Color3B(255, 0, 128));
}

// Back and elastic eases hand the inner action progress beyond 0..1: the
// opacity and colour stop at the ends of a byte.
TEST_F(PropertyActionsTest, OvershootingProgressHoldsOpacityAndTintInRange) {
    // At 1.2 the opacity would be 306 and the falling green -51. At -0.3 the rising channels would
    // be -76.5 and green 331.5. The last row lies inside the range and shows that 127.5 is cut to
    // 127, not rounded up.
    const struct Case {
        float progress;
        uint8_t opacity;
        Color3B color;
    } cases[] = {{1.2f, 255, Color3B(255, 0, 255)},
                 {-0.3f, 0, Color3B(0, 255, 0)},
                 {0.5f, 127, Color3B(127, 127, 127)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        Node* node = Node::create();
        node->setOpacity(0);
        node->setColor(Color3B(0, 255, 0));
        FadeTo* fade = FadeTo::create(1.0f, 255);
        fade->startWithTarget(node);
        // Calls update directly to hand over a progress outside 0..1, the way an easing wrapper
        // does with its inner action.
        fade->update(c.progress);
        EXPECT_EQ(node->getOpacity(), c.opacity);
        TintTo* tint = TintTo::create(1.0f, 255, 0, 255);
        tint->startWithTarget(node);
        tint->update(c.progress);
        EXPECT_EQ(node->getColor(), c.color);
    }
}

TEST_F(PropertyActionsTest, ScaleByZeroHasNoReverse) {
    test::LogCapture logs;
    // Undoing a factor of 0 would need 1 / 0. Creating the action is still allowed; only its
    // reverse is refused, with a log line, even though the other factor of 2 could be undone.
    EXPECT_EQ(ScaleBy::create(1.0f, 0.0f, 2.0f)->reverse(), nullptr);
    EXPECT_TRUE(logs.contains("ScaleBy::reverse"));
}

TEST_F(PropertyActionsTest, NegativeCountsAreRefused) {
    struct Refusal {
        std::function<Action*()> make;
        // Looked for letter by letter in the log, so the differences in spacing after the colon
        // belong to the expected text.
        const char* line;
    };
    const std::vector<Refusal> refusals = {
        {[] { return JumpBy::create(1.0f, Vec2(), 10.0f, -1); },
         "JumpBy::initWithDuration error: Number of jumps must be >= 0"},
        {[] { return JumpTo::create(1.0f, Vec2(), 10.0f, -1); },
         "JumpTo::initWithDuration error:Number of jumps must be >= 0"},
        {[] { return Blink::create(1.0f, -1); }, "Blink::initWithDuration error:blinks should be >= 0"},
    };
    for (const Refusal& r : refusals) {
        // A new capture for each row, so a line logged for an earlier row can't satisfy a later
        // one.
        test::LogCapture logs;
        EXPECT_EQ(r.make(), nullptr);
        EXPECT_TRUE(logs.contains(r.line)) << r.line;
    }
}

}  // namespace
}  // namespace lark
