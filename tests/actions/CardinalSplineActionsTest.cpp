/*
 * Checks the spline actions against a second, independent calculation of the same curve. Points go
 * through makePoints into an action, the action is stepped either directly with update(t) or
 * through the fixture's manager, and the node's position is compared with hermiteCardinal. The To
 * forms place the node on the curve itself, while the By forms add the curve to the position the
 * node had at the start. Later tests cover reversing, cloning, movement from elsewhere during the
 * run, and point arrays that are too short or change after the action was made. An action stepped
 * directly needs startWithTarget before its first update.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "lark/actions/CardinalSplineActions.h"
#include "lark/scene/PointArray.h"
#include "tests/support/ActionTestSupport.h"

namespace lark {
namespace {

using test::ActionFixture;
using test::TrackedNode;

// The array starts with no points and grows by one per entry, so its count equals the size of the
// vector, including zero and one for the tests of refused input.
PointArray* makePoints(const std::vector<Vec2>& points) {
    PointArray* array = PointArray::create(0);
    for (const Vec2& p : points) {
        array->addControlPoint(p);
    }
    return array;
}

// The cardinal spline in Hermite form, written apart from the engine's
// blending weights: tangents s * (next - previous) at both segment ends.
Vec2 hermiteCardinal(const std::vector<Vec2>& pts, float tension, float t) {
    // Needs at least two points: with a single one, n - 1 is zero and the segment width below
    // would divide by it.
    const int n = static_cast<int>(pts.size());
    // Indices outside the path are clamped, which repeats the end points: at(-1) is the first
    // point and at(n) the last. The first and last segments thus have the outer neighbours that
    // their tangents need.
    auto at = [&](int i) { return pts[static_cast<size_t>(std::min(std::max(i, 0), n - 1))]; };
    // These values serve t >= 1. With seg = n - 1 and u = 1, p2 is clamped to the last point, its
    // weight is 1 and the other three are 0, so the result is the end of the path.
    int seg = n - 1;
    float u = 1.0f;
    if (t < 1.0f) {
        // Each segment takes an equal share of t, however long it is. With five points dt is 0.25,
        // so t = 0.55 falls in segment 2 with u = (0.55 - 0.5) / 0.25 = 0.2, between points 2 and
        // 3.
        const float dt = 1.0f / static_cast<float>(n - 1);
        seg = static_cast<int>(std::floor(t / dt));
        u = (t - dt * static_cast<float>(seg)) / dt;
    }
    const Vec2 p0 = at(seg - 1), p1 = at(seg), p2 = at(seg + 1), p3 = at(seg + 2);
    // Higher tension shortens the tangents: 0 gives s = 0.5, 0.5 gives 0.25 and 1 gives 0, while
    // -0.5 lengthens them to 0.75.
    const float s = (1.0f - tension) / 2.0f;
    const Vec2 m1 = (p2 - p0) * s;
    const Vec2 m2 = (p3 - p1) * s;
    const float u2 = u * u, u3 = u2 * u;
    // At u = 0 the weights are 1, 0, 0, 0 and at u = 1 they are 0, 0, 1, 0, so the curve passes
    // through each control point whatever the tension.
    return p1 * (2 * u3 - 3 * u2 + 1) + m1 * (u3 - 2 * u2 + u) + p2 * (-2 * u3 + 3 * u2) + m2 * (u3 - u2);
}

// The tolerance is there because the action and the reference reach the same point by different
// arithmetic and round differently.
void expectNearPoint(const Vec2& actual, const Vec2& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

class SplineActionsTest : public ActionFixture {};

// Five points make four segments of 0.25 each, so t = 0.5 lands on index 2. The first point is
// zero, so a By action over this path begins without a jump.
const std::vector<Vec2> kPath = {{0, 0}, {100, 40}, {160, 200}, {40, 260}, {-30, 120}};

TEST_F(SplineActionsTest, ToFormsFollowTheCurveAndHitTheEndsExactly) {
    struct Case {
        const char* name;
        float tension;
        std::function<CardinalSplineTo*(PointArray*)> make;
    };
    const Case cases[] = {
        {"cardinal 0", 0.0f, [](PointArray* p) { return CardinalSplineTo::create(2.0f, p, 0.0f); }},
        {"cardinal 0.8", 0.8f, [](PointArray* p) { return CardinalSplineTo::create(2.0f, p, 0.8f); }},
        {"cardinal -0.5", -0.5f, [](PointArray* p) { return CardinalSplineTo::create(2.0f, p, -0.5f); }},
        // Catmull-Rom is tension 0.5, i.e. tangents of a quarter of the chord.
        {"catmull-rom", 0.5f, [](PointArray* p) { return CatmullRomTo::create(2.0f, p); }},
    };
    for (const Case& c : cases) {
        Node* node = TrackedNode::create();
        CardinalSplineTo* action = c.make(makePoints(kPath));
        ASSERT_NE(action, nullptr) << c.name;
        EXPECT_FLOAT_EQ(action->getTension(), c.tension) << c.name;
        action->startWithTarget(node);
        // These values visit all four segments, 0, 1, 2, 3 and 3 in turn, so both end segments
        // with their repeated neighbour are compared as well as the inner ones.
        for (float t : {0.1f, 0.3f, 0.55f, 0.77f, 0.95f}) {
            action->update(t);
            expectNearPoint(node->getPosition(), hermiteCardinal(kPath, c.tension, t),
                            std::string(c.name) + " t=" + std::to_string(t));
        }
        // Time runs back from 0.95 to 0 here, so the position has to depend on t alone and not on
        // the steps before it. Control points are compared without the tolerance.
        action->update(0.0f);
        EXPECT_EQ(node->getPosition(), kPath.front()) << c.name;
        action->update(0.5f);
        EXPECT_EQ(node->getPosition(), kPath[2]) << c.name << ": a segment boundary is its control point";
        action->update(1.0f);
        EXPECT_EQ(node->getPosition(), kPath.back()) << c.name;
    }
}

TEST_F(SplineActionsTest, ByFormsOffsetFromTheStartPosition) {
    struct Case {
        const char* name;
        float tension;
        std::function<CardinalSplineBy*(PointArray*)> make;
    };
    const Case cases[] = {
        {"cardinal", 0.2f, [](PointArray* p) { return CardinalSplineBy::create(1.0f, p, 0.2f); }},
        {"catmull-rom", 0.5f, [](PointArray* p) { return CatmullRomBy::create(1.0f, p); }},
    };
    // A start away from the origin separates the two forms: a By action that ignored it would be
    // off by (50, 50) at every step.
    const Vec2 start(50, 50);
    for (const Case& c : cases) {
        Node* node = TrackedNode::create();
        node->setPosition(start);
        CardinalSplineBy* action = c.make(makePoints(kPath));
        ASSERT_NE(action, nullptr) << c.name;
        action->startWithTarget(node);
        for (float t : {0.0f, 0.2f, 0.6f, 0.9f}) {
            action->update(t);
            expectNearPoint(node->getPosition(), start + hermiteCardinal(kPath, c.tension, t), c.name);
        }
        action->update(1.0f);
        EXPECT_EQ(node->getPosition(), start + kPath.back()) << c.name;
    }

    // Two points are the shortest path allowed. The only segment has both outer neighbours
    // clamped, and the node ends at (50, 50) + (10, 0).
    Node* node = TrackedNode::create();
    node->setPosition(50, 50);
    CardinalSplineBy* two = CardinalSplineBy::create(1.0f, makePoints({{0, 0}, {10, 0}}), 0.0f);
    two->startWithTarget(node);
    two->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(60, 50));
}

TEST_F(SplineActionsTest, ReverseOfByFormsReturnsToTheStart) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        bool catmullRom;
    };
    const Case cases[] = {
        {"cardinal path", kPath, false},
        {"catmull-rom path", kPath, true},
        {"two points", {{0, 0}, {30, -20}}, true},
        // A first offset that is not zero: the forward action jumps there,
        // the reverse still ends on the original start.
        {"offset first point", {{10, 5}, {60, 5}, {60, 80}}, false},
    };
    const Vec2 start(-20, 35);
    for (const Case& c : cases) {
        Node* node = TrackedNode::create();
        node->setPosition(start);
        CardinalSplineBy* forward =
            c.catmullRom ? static_cast<CardinalSplineBy*>(CatmullRomBy::create(1.0f, makePoints(c.points)))
                         : CardinalSplineBy::create(1.0f, makePoints(c.points), 0.3f);
        // The reverse is taken before the forward action has run, so it can rest only on the
        // points and not on where the node ends up.
        CardinalSplineBy* backward = forward->reverse();
        ASSERT_NE(backward, nullptr) << c.name;
        // Reversing keeps the kind of action: a Catmull-Rom action gives a Catmull-Rom action, and
        // a plain cardinal one does not turn into it.
        EXPECT_EQ(dynamic_cast<CatmullRomBy*>(backward) != nullptr, c.catmullRom) << c.name;
        EXPECT_EQ(backward->getPoints()->count(), static_cast<ptrdiff_t>(c.points.size())) << c.name;
        EXPECT_FLOAT_EQ(backward->getTension(), forward->getTension()) << c.name;

        manager->addAction(forward, node, false);
        // Six steps of 0.25 s offer 1.5 s to an action of 1 s, so it is past its end when the
        // position is read.
        for (int i = 0; i < 6; ++i) {
            manager->update(0.25f);
        }
        EXPECT_EQ(node->getPosition(), start + c.points.back()) << c.name;
        manager->addAction(backward, node, false);
        for (int i = 0; i < 6; ++i) {
            manager->update(0.25f);
        }
        // For the offset path the forward run goes from (-20, 35) to (40, 115), so the reverse
        // must move by the whole last point, (-60, -80), and not just by the (-50, -75) between
        // the path's two ends.
        expectNearPoint(node->getPosition(), start, c.name);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0) << c.name;
    }
}

TEST_F(SplineActionsTest, ReverseOfToFormsRunsThePointsBackwards) {
    const std::vector<Vec2> abc = {{0, 0}, {50, 100}, {120, 20}};
    CatmullRomTo* forward = CatmullRomTo::create(1.0f, makePoints(abc));
    CatmullRomTo* backward = forward->reverse();
    ASSERT_NE(backward, nullptr);
    ASSERT_EQ(backward->getPoints()->count(), 3);
    for (ptrdiff_t i = 0; i < 3; ++i) {
        // Index i of the reverse holds point 2 - i of the original.
        EXPECT_EQ(backward->getPoints()->getControlPointAtIndex(i), abc[static_cast<size_t>(2 - i)]);
    }
    EXPECT_EQ(forward->getPoints()->getControlPointAtIndex(0), abc[0]) << "the original is untouched";

    Node* a = TrackedNode::create();
    Node* b = TrackedNode::create();
    forward->startWithTarget(a);
    backward->startWithTarget(b);
    for (float t : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) {
        forward->update(t);
        // Pairing t with 1 - t compares the same place on both curves: the forward action at 0.2
        // is 0.4 into segment 0, and the reverse at 0.8 is 0.6 into its segment 1, which is the
        // same segment walked from the other end.
        backward->update(1.0f - t);
        expectNearPoint(b->getPosition(), a->getPosition(), "the same curve walked backwards");
    }

    CardinalSplineTo* cardinal = CardinalSplineTo::create(1.0f, makePoints(abc), 0.7f);
    CardinalSplineTo* cardinalBack = cardinal->reverse();
    ASSERT_NE(cardinalBack, nullptr);
    // The plain cardinal form has to carry its own tension over; 0.7 differs from the Catmull-Rom
    // 0.5, so a lost value would show.
    EXPECT_EQ(dynamic_cast<CatmullRomTo*>(cardinalBack), nullptr);
    EXPECT_FLOAT_EQ(cardinalBack->getTension(), 0.7f);
}

TEST_F(SplineActionsTest, OtherMovementStacksOnEveryLaterPosition) {
    struct Case {
        const char* name;
        bool by;
    };
    for (const Case& c : {Case{"to", false}, Case{"by", true}}) {
        Node* node = TrackedNode::create();
        CardinalSplineTo* action = c.by ? CardinalSplineBy::create(1.0f, makePoints(kPath), 0.0f)
                                        : CardinalSplineTo::create(1.0f, makePoints(kPath), 0.0f);
        action->startWithTarget(node);
        // One update has to come before the node is moved, so that the action has a position of
        // its own to measure the move against. It puts the node on kPath[1], and the move then
        // makes (100, 40) into (105, 40).
        action->update(0.25f);
        node->setPosition(node->getPosition() + Vec2(5, 0));
        for (float t : {0.5f, 0.75f, 1.0f}) {
            action->update(t);
            expectNearPoint(node->getPosition(), hermiteCardinal(kPath, 0.0f, t) + Vec2(5, 0),
                            std::string(c.name) + " t=" + std::to_string(t));
        }
        // The second move comes on top of the first. Updating at 1.0 again must keep both, which
        // leaves the node at (-30, 120) + (5, -3) = (-25, 117).
        node->setPosition(node->getPosition() + Vec2(0, -3));
        action->update(1.0f);
        EXPECT_EQ(node->getPosition(), kPath.back() + Vec2(5, -3)) << c.name << ": moves add up";
    }
}

TEST_F(SplineActionsTest, CloneOwnsACopyOfThePoints) {
    struct Case {
        const char* name;
        std::function<CardinalSplineTo*(PointArray*)> make;
    };
    const Case cases[] = {
        {"CardinalSplineTo", [](PointArray* p) { return CardinalSplineTo::create(1.5f, p, 0.25f); }},
        {"CardinalSplineBy", [](PointArray* p) { return CardinalSplineBy::create(1.5f, p, 0.25f); }},
        {"CatmullRomTo", [](PointArray* p) { return CatmullRomTo::create(1.5f, p); }},
        {"CatmullRomBy", [](PointArray* p) { return CatmullRomBy::create(1.5f, p); }},
    };
    for (const Case& c : cases) {
        PointArray* points = makePoints(kPath);
        CardinalSplineTo* action = c.make(points);
        CardinalSplineTo* copy = action->clone();
        ASSERT_NE(copy, nullptr) << c.name;
        // typeid on the dereferenced pointers compares the dynamic types, so a clone that came
        // back as a base class would fail although the static types agree.
        EXPECT_EQ(typeid(*copy), typeid(*action)) << c.name;
        EXPECT_FLOAT_EQ(copy->getDuration(), 1.5f) << c.name;
        EXPECT_FLOAT_EQ(copy->getTension(), action->getTension()) << c.name;
        EXPECT_NE(copy->getPoints(), points) << c.name;
        // The source array is changed only after cloning; a copy that shared it would now report
        // (999, 999) as its first point.
        points->replaceControlPoint(Vec2(999, 999), 0);
        EXPECT_EQ(copy->getPoints()->getControlPointAtIndex(0), kPath[0]) << c.name;
        EXPECT_EQ(copy->getPoints()->count(), static_cast<ptrdiff_t>(kPath.size())) << c.name;
    }
}

TEST_F(SplineActionsTest, FewerThanTwoPointsAreRefused) {
    PointArray* empty = PointArray::create(0);
    PointArray* one = makePoints({{3, 4}});
    // The cast gives all three entries the same type, which the braced list needs to be usable in
    // this loop. A null, an empty and a one-point array must each yield null from the factories,
    // since none of them has a segment to follow.
    for (PointArray* points : {static_cast<PointArray*>(nullptr), empty, one}) {
        EXPECT_EQ(CardinalSplineTo::create(1.0f, points, 0.0f), nullptr);
        EXPECT_EQ(CardinalSplineBy::create(1.0f, points, 0.0f), nullptr);
        EXPECT_EQ(CatmullRomTo::create(1.0f, points), nullptr);
        EXPECT_EQ(CatmullRomBy::create(1.0f, points), nullptr);
    }
}

TEST_F(SplineActionsTest, AnArrayThatShrinksLaterLeavesTheNodeAlone) {
    PointArray* points = makePoints({{0, 0}, {10, 10}});
    CardinalSplineBy* action = CatmullRomBy::create(1.0f, points);
    action->setPoints(nullptr);
    // Getting the same pointer back also shows that the action keeps the caller's array and not a
    // copy, which is what lets the loop below shrink it under the action.
    EXPECT_EQ(action->getPoints(), points) << "a null array is refused";

    // The values are the counts left after each removal: first one point, then none.
    for (ptrdiff_t remaining : {1, 0}) {
        points->removeControlPointAtIndex(0);
        ASSERT_EQ(points->count(), remaining);
        Node* node = TrackedNode::create();
        node->setPosition(7, 8);
        // Cloning, like reverse further down, gives null once there are too few points, just as
        // the factories do.
        EXPECT_EQ(action->clone(), nullptr);
        manager->addAction(action, node, false);
        // Three steps of 0.5 s exceed the duration of 1 s, so the action finishes and leaves the
        // manager without having moved the node.
        for (int i = 0; i < 3; ++i) {
            manager->update(0.5f);
        }
        EXPECT_EQ(node->getPosition(), Vec2(7, 8));
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0) << "it still runs to its end";
        EXPECT_EQ(action->reverse(), nullptr);
    }
}

TEST_F(SplineActionsTest, SetPointsSwapsTheCurve) {
    CardinalSplineTo* action = CardinalSplineTo::create(1.0f, makePoints({{0, 0}, {10, 0}}), 0.0f);
    PointArray* other = makePoints({{0, 0}, {0, 10}, {0, 20}});
    action->setPoints(other);
    EXPECT_EQ(action->getPoints(), other);
    Node* node = TrackedNode::create();
    action->startWithTarget(node);
    // With three points t = 0.5 is the boundary at (0, 10). The replaced two-point path would have
    // put the node at (5, 0), and a segment width left over from it would stop short of the
    // boundary.
    action->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(0, 10));
}

}  // namespace
}  // namespace lark
