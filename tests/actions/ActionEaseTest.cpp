/*
 * Checks the easing wrappers against the plain curve functions of the easing namespace. A table
 * pairs each ordinary ease with a factory, the curve it should apply and the class its reverse
 * should have, and three tests walk that table. The action inside is usually a probe that records
 * the progress values it is handed, so a test can compare them with the curve directly. The later
 * tests take up what the table leaves out: rates, periods, control values, a missing reverse,
 * targets and ownership.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "lark/actions/ActionEase.h"
#include "lark/actions/EaseClassicActions.h"
#include "lark/actions/EaseElasticActions.h"
#include "lark/actions/EasePolynomialActions.h"
#include "lark/actions/EaseRateActions.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/TweenFunction.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::ProbeAction;
using test::TrackedNode;

class EaseActionsTest : public ActionFixture {};

// One row of the table. The factory is also called with null, so it must pass its argument
// straight to create, and the curve gives the value the inner action should receive at a given
// time. The reverse class is kept as a type_index because a type_info cannot be copied.
struct EaseCase {
    std::string name;
    std::function<ActionEase*(ActionInterval*)> make;
    std::function<float(float)> curve;
    std::type_index reverseType;
};

// For eases whose create takes nothing but the inner action. The reverse class is passed in
// because it cannot be derived from T: some eases reverse into their partner, others into their
// own class.
template <typename T>
EaseCase plain(const char* name, float (*curve)(float), const std::type_info& reverseType) {
    return {name, [](ActionInterval* inner) -> ActionEase* { return T::create(inner); }, curve, reverseType};
}

// The period 0.4 appears in both the factory and the curve, and the two must stay equal or the
// exact comparison fails. The curve pointer is captured by value because the lambda outlives this
// call.
template <typename T>
EaseCase elastic(const char* name, float (*curve)(float, float), const std::type_info& reverseType) {
    return {name, [](ActionInterval* inner) -> ActionEase* { return T::create(inner, 0.4f); },
            [curve](float t) { return curve(t, 0.4f); }, reverseType};
}

// The reverse classes follow a pattern. Exponential, sine, elastic, bounce and back eases swap In
// and Out, while the rate, polynomial and circle eases keep their own class, as the InOut forms
// all do. A row added here is covered at once by the curve, the clone and reverse, and the null
// tests.
std::vector<EaseCase> easeCases() {
    return {
        {"EaseIn", [](ActionInterval* a) -> ActionEase* { return EaseIn::create(a, 2.5f); },
         [](float t) { return std::pow(t, 2.5f); }, typeid(EaseIn)},
        {"EaseOut", [](ActionInterval* a) -> ActionEase* { return EaseOut::create(a, 2.5f); },
         [](float t) { return std::pow(t, 1 / 2.5f); }, typeid(EaseOut)},
        {"EaseInOut", [](ActionInterval* a) -> ActionEase* { return EaseInOut::create(a, 2.5f); },
         [](float t) { return easing::rateInOut(t, 2.5f); }, typeid(EaseInOut)},
        plain<EaseExponentialIn>("EaseExponentialIn", easing::exponentialIn, typeid(EaseExponentialOut)),
        plain<EaseExponentialOut>("EaseExponentialOut", easing::exponentialOut, typeid(EaseExponentialIn)),
        plain<EaseExponentialInOut>("EaseExponentialInOut", easing::exponentialInOut,
                                    typeid(EaseExponentialInOut)),
        plain<EaseSineIn>("EaseSineIn", easing::sineIn, typeid(EaseSineOut)),
        plain<EaseSineOut>("EaseSineOut", easing::sineOut, typeid(EaseSineIn)),
        plain<EaseSineInOut>("EaseSineInOut", easing::sineInOut, typeid(EaseSineInOut)),
        elastic<EaseElasticIn>("EaseElasticIn", easing::elasticIn, typeid(EaseElasticOut)),
        elastic<EaseElasticOut>("EaseElasticOut", easing::elasticOut, typeid(EaseElasticIn)),
        elastic<EaseElasticInOut>("EaseElasticInOut", easing::elasticInOut, typeid(EaseElasticInOut)),
        plain<EaseBounceIn>("EaseBounceIn", easing::bounceIn, typeid(EaseBounceOut)),
        plain<EaseBounceOut>("EaseBounceOut", easing::bounceOut, typeid(EaseBounceIn)),
        plain<EaseBounceInOut>("EaseBounceInOut", easing::bounceInOut, typeid(EaseBounceInOut)),
        plain<EaseBackIn>("EaseBackIn", easing::backIn, typeid(EaseBackOut)),
        plain<EaseBackOut>("EaseBackOut", easing::backOut, typeid(EaseBackIn)),
        plain<EaseBackInOut>("EaseBackInOut", easing::backInOut, typeid(EaseBackInOut)),
        plain<EaseQuadraticActionIn>("EaseQuadraticActionIn", easing::quadraticIn,
                                     typeid(EaseQuadraticActionIn)),
        plain<EaseQuadraticActionOut>("EaseQuadraticActionOut", easing::quadraticOut,
                                      typeid(EaseQuadraticActionOut)),
        plain<EaseQuadraticActionInOut>("EaseQuadraticActionInOut", easing::quadraticInOut,
                                        typeid(EaseQuadraticActionInOut)),
        plain<EaseCubicActionIn>("EaseCubicActionIn", easing::cubicIn, typeid(EaseCubicActionIn)),
        plain<EaseCubicActionOut>("EaseCubicActionOut", easing::cubicOut, typeid(EaseCubicActionOut)),
        plain<EaseCubicActionInOut>("EaseCubicActionInOut", easing::cubicInOut, typeid(EaseCubicActionInOut)),
        plain<EaseQuarticActionIn>("EaseQuarticActionIn", easing::quarticIn, typeid(EaseQuarticActionIn)),
        plain<EaseQuarticActionOut>("EaseQuarticActionOut", easing::quarticOut, typeid(EaseQuarticActionOut)),
        plain<EaseQuarticActionInOut>("EaseQuarticActionInOut", easing::quarticInOut,
                                      typeid(EaseQuarticActionInOut)),
        plain<EaseQuinticActionIn>("EaseQuinticActionIn", easing::quinticIn, typeid(EaseQuinticActionIn)),
        plain<EaseQuinticActionOut>("EaseQuinticActionOut", easing::quinticOut, typeid(EaseQuinticActionOut)),
        plain<EaseQuinticActionInOut>("EaseQuinticActionInOut", easing::quinticInOut,
                                      typeid(EaseQuinticActionInOut)),
        plain<EaseCircleActionIn>("EaseCircleActionIn", easing::circleIn, typeid(EaseCircleActionIn)),
        plain<EaseCircleActionOut>("EaseCircleActionOut", easing::circleOut, typeid(EaseCircleActionOut)),
        plain<EaseCircleActionInOut>("EaseCircleActionInOut", easing::circleInOut,
                                     typeid(EaseCircleActionInOut)),
    };
}

TEST_F(EaseActionsTest, EachEaseHandsItsCurveToTheInnerAction) {
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        ProbeAction* inner = ProbeAction::create(2.0f);
        ActionEase* ease = c.make(inner);
        ASSERT_NE(ease, nullptr);
        EXPECT_EQ(ease->getDuration(), 2.0f);
        EXPECT_EQ(ease->getInnerAction(), inner);
        ease->startWithTarget(TrackedNode::create());
        // The steps add up to 0, 0.5, 1.5 and 2 seconds, which over a duration of 2 is progress 0,
        // 0.25, 0.75 and 1.
        ease->step(0.0f);
        ease->step(0.5f);
        ease->step(1.0f);
        ease->step(0.5f);
        ASSERT_EQ(inner->updates.size(), 4u);
        const float times[] = {0.0f, 0.25f, 0.75f, 1.0f};
        for (size_t i = 0; i < 4; ++i) {
            // Exact equality works because these times have exact binary values and both sides
            // evaluate the same curve. It also means that values outside 0 to 1, which the back
            // and elastic curves produce, must reach the inner action unclamped.
            EXPECT_EQ(inner->updates[i], c.curve(times[i])) << "t = " << times[i];
        }
        EXPECT_TRUE(ease->isDone());
        // The inner action only ever receives updates.
        EXPECT_EQ(inner->steps, 0);
    }
}

TEST_F(EaseActionsTest, CloneKeepsTheClassAndReverseFollowsTheFamilyTable) {
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        ProbeAction* inner = ProbeAction::create(1.5f);
        ActionEase* ease = c.make(inner);

        Action* copy = ease->clone();
        // The null check has to stop the test here, because typeid on a dereferenced null pointer
        // throws.
        ASSERT_NE(copy, nullptr);
        // The static type is only Action, so typeid looks up the real class; a clone inherited
        // from a base ease would show up here.
        EXPECT_EQ(std::type_index(typeid(*copy)), std::type_index(typeid(*ease)));
        auto* copyEase = static_cast<ActionEase*>(copy);
        // The copy needs an inner action of its own, or two running eases would drive the same
        // one.
        EXPECT_NE(copyEase->getInnerAction(), inner);
        EXPECT_EQ(copyEase->getDuration(), 1.5f);
        // Through the Clonable interface as well.
        Clonable* asClonable = ease;
        // The call goes through another base class, so it reaches the ease's own clone only if
        // that is a true override of the interface's method.
        Clonable* viaInterface = asClonable->clone();
        EXPECT_EQ(std::type_index(typeid(*viaInterface)), std::type_index(typeid(*ease)));

        Action* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(std::type_index(typeid(*reversed)), c.reverseType);
        // Reversing must leave the first ease's inner action alone and wrap a new one.
        EXPECT_NE(static_cast<ActionEase*>(reversed)->getInnerAction(), inner);
    }
}

TEST_F(EaseActionsTest, NullInnerActionGivesNullWithoutALogLine) {
    // The capture has to exist before the first create, or a line logged there would be missed.
    test::LogCapture logs;
    for (const EaseCase& c : easeCases()) {
        EXPECT_EQ(c.make(nullptr), nullptr) << c.name;
    }
    // These two classes are not in the table, so their null case is checked by hand.
    EXPECT_EQ(EaseBezierAction::create(nullptr), nullptr);
    EXPECT_EQ(EaseRateAction::create(nullptr, 2.0f), nullptr);
    EXPECT_TRUE(logs.empty());
}

// Undoing a power curve takes the reciprocal exponent, so rate 2 becomes 0.5 and rate 4 becomes
// 0.25.
TEST_F(EaseActionsTest, RateReverseTakesTheReciprocalRateAroundTheReversedInner) {
    Node* node = TrackedNode::create();
    EaseIn* ease = EaseIn::create(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)), 2.0f);
    EaseIn* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(ease->clone()->getRate(), 2.0f);
    EXPECT_FLOAT_EQ(EaseOut::create(ProbeAction::create(1.0f), 4.0f)->reverse()->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(EaseInOut::create(ProbeAction::create(1.0f), 4.0f)->reverse()->getRate(), 0.25f);

    reversed->startWithTarget(node);
    // The reversed move goes to x = -100 and the curve gives 0.25 to the power 0.5, which is 0.5,
    // so the node stands at -50. Rate 2 would have put it at -6.25, and an unreversed move at +50.
    reversed->update(0.25f);
    EXPECT_NEAR(node->getPosition().x, -100.0f * std::sqrt(0.25f), 1e-4);
}

TEST_F(EaseActionsTest, ElasticCloneAndReverseKeepThePeriod) {
    // The period 0.7 differs from the 0.3 used when none is usable, so a copy that lost its period
    // would not pass unnoticed.
    EaseElasticIn* ease = EaseElasticIn::create(ProbeAction::create(1.0f), 0.7f);
    EXPECT_FLOAT_EQ(ease->clone()->getPeriod(), 0.7f);
    EXPECT_FLOAT_EQ(ease->reverse()->getPeriod(), 0.7f);
}

TEST_F(EaseActionsTest, ElasticWithZeroPeriod) {
    ProbeAction* inOutInner = ProbeAction::create(1.0f);
    EaseElasticInOut::create(inOutInner, 0.0f)->update(0.3f);
    // The comparison is exact and the literal is the float just above 0.45f, so writing 0.45f here
    // would ask for a different period.
    EXPECT_EQ(inOutInner->updates.back(), easing::elasticInOut(0.3f, 0.45000002f));

    // The in and out eases fall back on the default period rather than
    // handing the inner action a value that is not a number.
    ProbeAction* inInner = ProbeAction::create(1.0f);
    EaseElasticIn::create(inInner, 0.0f)->update(0.3f);
    EXPECT_TRUE(std::isfinite(inInner->updates.back()));
    // The first 0.3 is the time and the second the period the ease fell back on; they are equal
    // only by the choice of time.
    EXPECT_EQ(inInner->updates.back(), easing::elasticIn(0.3f, 0.3f));
}

TEST_F(EaseActionsTest, ExponentialInStopsAMoveShortOfItsEnd) {
    Node* node = TrackedNode::create();
    manager->addAction(EaseExponentialIn::create(MoveTo::create(1.0f, Vec2(100.0f, 0.0f))), node, false);
    manager->update(0.0f);
    // The update with 0 starts the action and this one carries it to progress 1. There the curve
    // yields 0.999 rather than 1, so the node stops at 99.9. Code that needs the exact end
    // position cannot rely on this ease for it.
    manager->update(1.0f);
    EXPECT_NEAR(node->getPosition().x, 99.9f, 1e-3);
}

TEST_F(EaseActionsTest, BezierEase) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    EaseBezierAction* ease = EaseBezierAction::create(inner);
    // Before any control values are set, time passes unchanged.
    ease->update(0.3f);
    EXPECT_NEAR(inner->updates.back(), 0.3f, 1e-6);

    // At the midpoint a cubic Bezier weighs its four values 1, 3, 3 and 1 over 8, so the result is
    // (0 + 0.6 + 2.7 + 1) / 8 = 0.5375.
    ease->setBezierParamer(0.0f, 0.2f, 0.9f, 1.0f);
    ease->update(0.5f);
    EXPECT_NEAR(inner->updates.back(), (0.6 + 2.7 + 1.0) / 8, 1e-6);

    EaseBezierAction* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    // The cast relies on a cloned probe being a probe again, which gives access to the values the
    // copy received.
    auto* copyInner = static_cast<ProbeAction*>(copy->getInnerAction());
    copy->update(0.25f);
    // With the copied values the curve gives about 0.2266 at 0.25; a copy that had lost them would
    // pass on 0.25 itself.
    EXPECT_EQ(copyInner->updates.back(), easing::cubicBezierAt(0.0f, 0.2f, 0.9f, 1.0f, 0.25f));

    // Reverse hands the four control values over in opposite order, so at 0.25 the reversed ease
    // gives about 0.8297, one more thing than reversing the inner action.
    EaseBezierAction* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    auto* reversedInner = static_cast<ProbeAction*>(reversed->getInnerAction());
    reversed->update(0.25f);
    EXPECT_EQ(reversedInner->updates.back(), easing::cubicBezierAt(1.0f, 0.9f, 0.2f, 0.0f, 0.25f));
}

// An inner action without a reverse.
class IrreversibleProbe : public ProbeAction {
public:
    // Hides the create of ProbeAction, which would build a plain probe and so miss the override
    // below.
    static IrreversibleProbe* create() {
        auto* probe = new IrreversibleProbe();
        probe->initWithDuration(1.0f);
        probe->autorelease();
        return probe;
    }
    ProbeAction* reverse() const override { return nullptr; }
};

// One ease for each way of creating them: control values, no parameter, a rate and a period. None
// may return an ease with nothing inside.
TEST_F(EaseActionsTest, ReverseIsNullWhenTheInnerActionHasNone) {
    EXPECT_EQ(EaseBezierAction::create(IrreversibleProbe::create())->reverse(), nullptr);
    EXPECT_EQ(EaseSineIn::create(IrreversibleProbe::create())->reverse(), nullptr);
    EXPECT_EQ(EaseIn::create(IrreversibleProbe::create(), 2.0f)->reverse(), nullptr);
    EXPECT_EQ(EaseElasticOut::create(IrreversibleProbe::create(), 0.3f)->reverse(), nullptr);
}

TEST_F(EaseActionsTest, PlainRateActionPassesTimeAndHasNoCloneOrReverse) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    EaseRateAction* ease = EaseRateAction::create(inner, 3.0f);
    ease->update(0.4f);
    EXPECT_EQ(inner->updates.back(), 0.4f);
    EXPECT_EQ(ease->getRate(), 3.0f);
    ease->setRate(2.0f);
    EXPECT_EQ(ease->getRate(), 2.0f);
    EXPECT_EQ(ease->clone(), nullptr);
    EXPECT_EQ(ease->reverse(), nullptr);
}

TEST_F(EaseActionsTest, DurationIsReadOnceAtCreation) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    EaseSineOut* ease = EaseSineOut::create(inner);
    // The ease took its duration of 1 from the inner action at creation, so a later change to the
    // inner action does not stretch it.
    inner->setDuration(5.0f);
    EXPECT_EQ(ease->getDuration(), 1.0f);
    // A zero duration is raised to at least FLT_EPSILON, so dividing elapsed time by the duration
    // stays defined.
    EXPECT_GE(EaseSineOut::create(ProbeAction::create(0.0f))->getDuration(), 1.1920929e-7f);
}

TEST_F(EaseActionsTest, StartAndStopReachTheInnerAction) {
    ProbeAction* inner = ProbeAction::create(1.0f);
    EaseBackIn* ease = EaseBackIn::create(inner);
    Node* node = TrackedNode::create();
    ease->startWithTarget(node);
    EXPECT_EQ(ease->getTarget(), node);
    EXPECT_EQ(inner->getTarget(), node);
    // Stopping must reach the inner action exactly once and clear the target on both, or one of
    // them would keep pointing at a node that may be gone.
    ease->stop();
    EXPECT_EQ(inner->stops, 1);
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(ease->getTarget(), nullptr);
}

TEST_F(EaseActionsTest, StartWithoutTargetLogsAndStartsNothing) {
    test::LogCapture logs;
    ProbeAction* inner = ProbeAction::create(1.0f);
    EaseCubicActionOut* ease = EaseCubicActionOut::create(inner);
    // The refusal has to come before anything is stored: neither the ease nor the inner action may
    // be left with an original target.
    ease->startWithTarget(nullptr);
    EXPECT_TRUE(logs.contains("ActionEase::startWithTarget error: target or _inner is nullptr!"));
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(inner->getOriginalTarget(), nullptr);
    EXPECT_EQ(ease->getOriginalTarget(), nullptr);
}

TEST_F(EaseActionsTest, EaseReleasesItsInnerActionWhenDestroyed) {
    bool destroyed = false;
    ProbeAction* inner = ProbeAction::create(1.0f);
    inner->destroyed = &destroyed;
    EaseQuinticActionIn* ease = EaseQuinticActionIn::create(inner);
    // This reference alone carries the ease through the drain. The pool then gives up its hold on
    // the inner action, which lives on only because the ease owns it, so releasing the ease
    // destroys both.
    ease->retain();
    drainPool();
    EXPECT_FALSE(destroyed);
    ease->release();
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace lark
