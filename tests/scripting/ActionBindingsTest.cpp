// The hand-written action bindings from script: sequences, spawns, paths,
// repeats, speeds and eases made by script are exactly the action the
// native action manager runs and move the node as their curves say; the
// wrapping methods keep the script object (and what the script retained);
// call-function actions call the script with its `this` and data and let go
// of them when the action dies. Hostile input (short and huge point arrays,
// wrong counts, dead natives, throwing callbacks, collections inside
// conversions) ends in an error, never a crash.
#include <gtest/gtest.h>
#include <js/GCAPI.h>

#include <cmath>
#include <string>

#include "lark/actions/ActionEase.h"
#include "lark/actions/BezierActions.h"
#include "lark/actions/CallFuncN.h"
#include "lark/actions/CardinalSplineActions.h"
#include "lark/actions/EaseClassicActions.h"
#include "lark/actions/EaseElasticActions.h"
#include "lark/actions/EasePolynomialActions.h"
#include "lark/actions/EaseRateActions.h"
#include "lark/actions/MoveActions.h"
#include "lark/actions/Repeat.h"
#include "lark/actions/RepeatForever.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Speed.h"
#include "lark/scene/PointArray.h"
#include "tests/scripting/NodeActionTestFixture.h"

namespace lark {
namespace test {
namespace {

// Runs script against the action bindings and inspects the native object behind each script
// variable. Most tests build actions with eval, look them up with nativeOf and then step the
// action manager by hand, so time passes only when a test says so. Script globals last from one
// eval to the next within a test, and later steps rely on them. Actions that nothing retained live
// until drainPool ends the frame, which the lifetime tests use to make dead natives. Refusals are
// checked by the text of the thrown error or of the log.
class ActionBindingsTest : public NodeActionBindingTest {
protected:
    // Runs the action `act` made by script on a new running node `n` at
    // the origin; the manager then holds exactly that action.
    Node* runOnNewNode(const std::string& makeAction) {
        // Redeclares the globals act and n, so a second call in the same test replaces those of
        // the first. A script error ends in null, which callers must check before using the node.
        if (!eval("var act = " + makeAction + "; var n = new lk.Node(); n.onEnter(); n.runAction(act);")) {
            return nullptr;
        }
        Node* node = nativeOf<Node>("n");
        auto* action = nativeOf<Action>("act");
        EXPECT_NE(action, nullptr);
        if (node == nullptr || action == nullptr) {
            return nullptr;
        }
        // The tag serves only to find the action again: the manager must hand back the very object
        // behind the script variable, not a copy of it.
        action->setTag(77);
        ActionManager* manager = Director::getInstance()->getActionManager();
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
        EXPECT_EQ(manager->getActionByTag(77, node), action);
        // The empty step comes before the callers' own, so their times count from an action that
        // has already had its first step.
        stepActions(0.0f);
        return node;
    }
};

// The tolerance covers rounding in times such as 2/3, which no float holds exactly.
void expectNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(ActionBindingsTest, ActionsMadeByScriptMoveTheNodeAsTheirCurvesSay) {
    // secondTime is added to firstTime rather than counted from the start: 2/3 followed by 4/3
    // reaches the end of a two-second path.
    struct Case {
        const char* action;
        float firstTime;
        Vec2 firstPosition;
        float secondTime;
        Vec2 secondPosition;
    };
    // Four points make three stretches, so each takes 2/3 of a second in a path of two seconds.
    const char* const square = "[{x: 0, y: 0}, {x: 10, y: 0}, {x: 10, y: 10}, {x: 0, y: 10}]";
    // Two control points and then the end point. The node starts at the origin, so the relative
    // and the absolute curve give the same positions.
    const char* const bezier = "[{x: 0, y: 10}, {x: 10, y: 10}, {x: 10, y: 0}]";
    // These strings have names because the table keeps only their c_str() pointers; temporaries
    // would be gone before the loop runs.
    const std::string catmullTo = std::string("lk.CatmullRomTo.create(2, ") + square + ")";
    const std::string catmullBy = std::string("lk.CatmullRomBy.create(2, ") + square + ")";
    const std::string cardinal = std::string("lk.CardinalSplineTo.create(2, ") + square + ", 0)";
    const std::string bezierBy = std::string("lk.BezierBy.create(2, ") + bezier + ")";
    const std::string bezierTo = std::string("lk.BezierTo.create(2, ") + bezier + ")";
    // Positions follow from the share of time passed. Halfway through a move of 16, tag 19 gives
    // 0.5 squared * 16 = 4, and tag 0 with parameter 3 gives 0.5 cubed * 16 = 2. A speed of 2
    // shortens a two-second move to one second, so half a second covers 5 of 10. The endless
    // repeat keeps adding up: 1.5 + 1 seconds make 25.
    const Case cases[] = {
        {"lk.Sequence.create([lk.MoveBy.create(1, 10, 0), lk.MoveBy.create(1, 0, 10)])",
         1,
         {10, 0},
         1,
         {10, 10}},
        {"lk.Sequence.create(lk.MoveBy.create(1, 10, 0), lk.MoveBy.create(1, 0, 10))",
         1,
         {10, 0},
         1,
         {10, 10}},
        {"lk.Sequence.create(lk.MoveBy.create(2, 10, 0))", 1, {5, 0}, 1, {10, 0}},
        {"lk.Spawn.create([lk.MoveBy.create(2, 10, 0), lk.MoveBy.create(1, 0, 10)])",
         1,
         {5, 10},
         1,
         {10, 10}},
        {"lk.Spawn.create(lk.MoveBy.create(2, 10, 0), lk.MoveBy.create(1, 0, 10))", 1, {5, 10}, 1, {10, 10}},
        // A cubic Bezier from the origin at t = 0.5: 3/8 of each control
        // point plus 1/8 of the end.
        {bezierBy.c_str(), 1, {5, 7.5f}, 1, {10, 0}},
        {bezierTo.c_str(), 1, {5, 7.5f}, 1, {10, 0}},
        // Through each control point at its third of the time.
        {catmullTo.c_str(), 2.0f / 3.0f, {10, 0}, 4.0f / 3.0f, {0, 10}},
        {catmullBy.c_str(), 2.0f / 3.0f, {10, 0}, 4.0f / 3.0f, {0, 10}},
        {cardinal.c_str(), 4.0f / 3.0f, {10, 10}, 2.0f / 3.0f, {0, 10}},
        {"lk.MoveBy.create(1, 10, 0).repeat(2)", 1, {10, 0}, 1, {20, 0}},
        {"lk.MoveBy.create(1, 10, 0).repeatForever()", 1.5f, {15, 0}, 1, {25, 0}},
        {"lk.MoveBy.create(2, 10, 0)._speed(2)", 0.5f, {5, 0}, 0.5f, {10, 0}},
        // Quadratic in: the square of the time.
        {"lk.MoveBy.create(2, 16, 0).easing({tag: 19})", 1, {4, 0}, 1, {16, 0}},
        {"lk.MoveBy.create(2, 16, 0).easing({tag: 0, param: 3})", 1, {2, 0}, 1, {16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Node* node = runOnNewNode(c.action);
        ASSERT_NE(node, nullptr);
        stepActions(c.firstTime);
        expectNear(node->getPosition(), c.firstPosition);
        stepActions(c.secondTime);
        expectNear(node->getPosition(), c.secondPosition);
        // Stops this case's action, which matters most for the endless one, before the next case
        // builds a new node and uses the same tag.
        Director::getInstance()->getActionManager()->removeAllActionsFromTarget(node);
    }
}

TEST_F(ActionBindingsTest, InitWithDurationInitialisesObjectsMadeWithNew) {
    ASSERT_TRUE(
        eval("var pts = [{x: 0, y: 0}, {x: 10, y: 0}, {x: 10, y: 10}];"
             "var b = new lk.BezierTo(), c = new lk.CatmullRomBy(), d = new lk.CatmullRomTo(),"
             "    s = new lk.CardinalSplineTo();"
             "var results = [b.initWithDuration(3, pts), c.initWithDuration(4, pts),"
             "  d.initWithDuration(5, pts), s.initWithDuration(6, pts, 0.25)];"));
    EXPECT_EQ(evalToString("results"), "true,true,true,true");
    EXPECT_FLOAT_EQ(nativeOf<BezierTo>("b")->getDuration(), 3);
    // No tension was passed: the Catmull-Rom form sets 0.5 itself, while the cardinal spline below
    // takes it as its third argument.
    EXPECT_FLOAT_EQ(nativeOf<CatmullRomBy>("c")->getTension(), 0.5f);
    EXPECT_EQ(nativeOf<CatmullRomBy>("c")->getPoints()->count(), 3);
    EXPECT_FLOAT_EQ(nativeOf<CatmullRomTo>("d")->getDuration(), 5);
    EXPECT_FLOAT_EQ(nativeOf<CardinalSplineTo>("s")->getTension(), 0.25f);
    // The BezierTo goes to absolute positions: from (100, 100) it ends at
    // the end point, not beside it.
    ASSERT_TRUE(eval("var n = new lk.Node(); n.setPosition(100, 100); n.onEnter(); n.runAction(b);"));
    stepActions(0);
    stepActions(3);
    // Taken as an offset, the same end point would have led to (110, 110).
    expectNear(nativeOf<Node>("n")->getPosition(), Vec2(10, 10));
}

// A wrapping method puts a new native action behind the same script object. That is why nativeOf
// finds a Repeat or a Speed under a variable that began as a MoveBy, and the original move as the
// inner action.
TEST_F(ActionBindingsTest, WrappingMethodsKeepTheScriptObject) {
    ASSERT_TRUE(
        eval("var m = lk.MoveBy.create(1, 10, 0); var same = m.repeat(3) === m;"
             "var f = lk.MoveBy.create(1, 1, 0); f.repeatForever();"
             "var s = lk.MoveBy.create(1, 1, 0); s._speed(0);"
             "var e = lk.MoveBy.create(1, 1, 0); e.easing({tag: 9});"
             "var twice = lk.MoveBy.create(1, 1, 0); twice.easing({tag: 3}, {tag: 6});"
             "var rated = lk.MoveBy.create(1, 1, 0); rated.easing({tag: 2, param: 4});"
             "var curve = lk.MoveBy.create(1, 1, 0);"
             "curve.easing({tag: 18, param: 0, param2: 0.5, param3: 0.5, param4: 1});"));
    EXPECT_EQ(evalToString("same"), "true");
    auto* repeat = nativeOf<Repeat>("m");
    ASSERT_NE(repeat, nullptr);
    // Three rounds of one second each.
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3);
    EXPECT_NE(dynamic_cast<MoveBy*>(repeat->getInnerAction()), nullptr);
    EXPECT_NE(nativeOf<RepeatForever>("f"), nullptr);
    ASSERT_NE(nativeOf<Speed>("s"), nullptr);
    // A speed of 0 is allowed; only negative ones are refused, as the next test shows.
    EXPECT_FLOAT_EQ(nativeOf<Speed>("s")->getSpeed(), 0);
    ASSERT_NE(nativeOf<EaseElasticIn>("e"), nullptr);
    // The entry had no parameter, so the elastic ease falls back on its default period.
    EXPECT_FLOAT_EQ(nativeOf<EaseElasticIn>("e")->getPeriod(), 0.3f);
    // Each entry wraps the starting action; the last one wins.
    auto* sine = nativeOf<EaseSineIn>("twice");
    ASSERT_NE(sine, nullptr);
    // Had the entries been nested, the inner action would be the ease made for tag 3.
    EXPECT_NE(dynamic_cast<MoveBy*>(sine->getInnerAction()), nullptr);
    ASSERT_NE(nativeOf<EaseInOut>("rated"), nullptr);
    EXPECT_FLOAT_EQ(nativeOf<EaseInOut>("rated")->getRate(), 4);
    EXPECT_NE(nativeOf<EaseBezierAction>("curve"), nullptr);
}

TEST_F(ActionBindingsTest, RefusedWrappingsLeaveTheActionAsItWas) {
    ASSERT_TRUE(eval("var m = lk.MoveBy.create(1, 10, 0);"));
    // Covers bad counts, bad values and wrong receivers. In the easing call with tags 6 and 1 the
    // first entry is good and the second is not; the whole call must fail without leaving the
    // first ease in place. The calls through prototype run a method on an object that is no
    // interval action.
    const ErrorCase cases[] = {
        {"m.repeat(0)", "js_lark_ActionInterval_repeat : Repeat times must be greater than 0"},
        {"m.repeat(NaN)", "js_lark_ActionInterval_repeat : Repeat times must be greater than 0"},
        {"m.repeat()", "js_lark_ActionInterval_repeat : wrong number of arguments: 0, was expecting 1"},
        {"m.repeatForever(1)",
         "js_lark_ActionInterval_repeatForever : wrong number of arguments: 1, was expecting 0"},
        {"m._speed(-1)", "js_lark_ActionInterval_speed : Speed must not be negative"},
        {"m._speed(1, 2)", "js_lark_ActionInterval_speed : wrong number of arguments: 2, was expecting 1"},
        {"m._speed(Symbol())", "can't convert symbol to number"},
        {"m.easing({tag: 0})",
         "js_lark_ActionInterval_easing : Invalid action: At least one action was expecting parameter"},
        {"m.easing({tag: 6}, {tag: 1, param: 'x'})",
         "js_lark_ActionInterval_easing : Invalid action: At least one action was expecting parameter"},
        {"m.easing({tag: 34})", ""},
        {"m.easing({tag: 1.5}, {tag: -1}, 7, null, {tag: {valueOf: function () { throw 1; }}})", ""},
        {"lk.ActionInterval.prototype.repeat.call(new lk.Node(), 2)",
         "js_lark_ActionInterval_repeat : Invalid Native Object"},
        {"lk.ActionInterval.prototype.easing.call({})",
         "js_lark_ActionInterval_easing : Invalid Native Object"},
    };
    expectErrors(cases);
    // All cases ran on the same m, so a single wrapping that slipped through would show here as
    // another type.
    EXPECT_NE(nativeOf<MoveBy>("m"), nullptr);
    // A refused call must not spoil the object either: a proper one still works and returns m.
    EXPECT_EQ(evalToString("m.repeat(2) === m"), "true");
    EXPECT_TRUE(_log.contains("no usable ease entry"));
}

TEST_F(ActionBindingsTest, WrappedActionsBelongToTheFrameUnlessKept) {
    ASSERT_TRUE(
        eval("var lost = lk.MoveBy.create(1, 1, 0); lost.repeat(2);"
             "var kept = lk.MoveBy.create(1, 1, 0); kept.retain(); kept.repeatForever();"));
    // Stands for the end of a frame: the pool gives up its references, and whatever nobody else
    // retained is destroyed.
    drainPool();
    // Nothing kept the first: it went with the frame, as anything script makes.
    EXPECT_EQ(thrownBy("lost.repeat(2)"), "js_lark_ActionInterval_repeat : Invalid Native Object");
    // The script's retain moved with its object to the wrapping action.
    ASSERT_NE(nativeOf<RepeatForever>("kept"), nullptr);
    // The count is exactly one: the script's retain has moved over, and the pool's reference is
    // gone. Two would mean a leak, and none would mean that the object had already died.
    EXPECT_EQ(nativeOf<RepeatForever>("kept")->getReferenceCount(), 1u);
    // Wraps once more before releasing, so the retain has to move a second time for release to
    // balance it.
    ASSERT_TRUE(eval("kept._speed(2); kept.release();"));
    drainPool();
    EXPECT_EQ(thrownBy("kept.repeat(2)"), "js_lark_ActionInterval_repeat : Invalid Native Object");
}

// Converting an argument can run script, and that script may wrap the very object the call is
// working on. A native pointer fetched before the conversion would then be out of date.
TEST_F(ActionBindingsTest, ScriptRebindingTheObjectMidCallLeavesItConsistent) {
    ASSERT_TRUE(
        eval("var m = lk.MoveBy.create(1, 10, 0);"
             "m.repeat({valueOf: function () { m.repeatForever(); __jsc__.garbageCollect(); return 2; }});"
             "var e = lk.MoveBy.create(1, 10, 0);"));
    // The Speed the getter makes is no interval action: easing refuses it.
    EXPECT_EQ(thrownBy("e.easing({get tag() { e._speed(3); return 6; }})"),
              "js_lark_ActionInterval_easing : Invalid Native Object");
    auto* repeat = nativeOf<Repeat>("m");
    ASSERT_NE(repeat, nullptr);
    // The wrapping done inside valueOf counts: the outer Repeat holds the RepeatForever, not the
    // original move.
    EXPECT_NE(dynamic_cast<RepeatForever*>(repeat->getInnerAction()), nullptr);
    // The refused easing leaves in place the Speed that the getter made.
    EXPECT_NE(nativeOf<Speed>("e"), nullptr);
}

TEST_F(ActionBindingsTest, HostilePathAndListArgumentsAreRefused) {
    // sparse claims 4294967295 entries, the greatest length an array can have, and holes 100000,
    // yet both are empty; copying by length alone would ask for huge amounts of memory or time.
    // longList has 1025 entries, one more than is accepted.
    ASSERT_TRUE(
        eval("var p = {x: 1, y: 1}, mv = lk.MoveBy.create(1, 1, 0);"
             "var sparse = []; sparse.length = 4294967295;"
             "var holes = []; holes.length = 100000;"
             "var longList = []; for (var i = 0; i < 1025; ++i) longList.push(mv);"
             "var b = new lk.BezierBy(), c = new lk.CatmullRomTo(), s = new lk.CardinalSplineTo();"));
    // A Bezier needs three points and a spline at least two, so the short lists stop just below
    // those limits, and [p, p, 5] has the right length but a number for a point. Bad actions are
    // reported differently by form: passed directly they give "Invalid Native Object", inside an
    // array "Error processing arguments". A Speed is refused by Spawn because it is no interval
    // action.
    const ErrorCase cases[] = {
        {"lk.BezierBy.create(1, [])", "Error processing arguments"},
        {"lk.BezierBy.create(1, [p])", "Error processing arguments"},
        {"lk.BezierTo.create(1, [p, p])", "Error processing arguments"},
        {"lk.BezierTo.create(1, [p, p, 5])", "Error processing arguments"},
        {"lk.BezierBy.create(1, p)", "Error processing arguments"},
        {"lk.BezierBy.create(1, sparse)", "Error processing arguments"},
        {"lk.BezierBy.create(1, holes)", "Error processing arguments"},
        {"lk.BezierBy.create(1)", "wrong number of arguments: 1, was expecting 2"},
        {"b.initWithDuration(1, [p, p])", "js_lark_Bezier_initWithDuration : Error processing arguments"},
        {"b.initWithDuration(1)",
         "js_lark_BezierTo_initWithDuration : wrong number of arguments: 1, was expecting 2"},
        {"lk.BezierBy.prototype.initWithDuration.call(c, 1, [p, p, p])",
         "js_lark_Bezier_initWithDuration : Invalid Native Object"},
        {"lk.CardinalSplineBy.create(1, [p, p])", "wrong number of arguments: 2, was expecting 3"},
        {"lk.CardinalSplineTo.create(1, [p], 0)", "Error processing arguments"},
        {"lk.CardinalSplineTo.create(1, [], 0)", "Error processing arguments"},
        {"lk.CardinalSplineBy.create(1, [p, p], Symbol())", "can't convert symbol to number"},
        {"s.initWithDuration(1, [p], 0)",
         "js_lark_CardinalSplineTo_initWithDuration : Error processing arguments"},
        {"s.initWithDuration(1, [p, p])",
         "js_lark_CardinalSplineTo_initWithDuration : wrong number of arguments: 2, was expecting 3"},
        {"lk.CatmullRomTo.create(1, [p])", "Error processing arguments"},
        {"lk.CatmullRomBy.create(1, [p, p], 0)", "wrong number of arguments: 3, was expecting 2"},
        {"lk.CatmullRomBy.create(1, sparse)", "Error processing arguments"},
        {"c.initWithDuration(1, [p])", "js_lark_CatmullRom_initWithDuration : Error processing arguments"},
        {"lk.CatmullRomBy.prototype.initWithDuration.call(s, 1, [p, p])",
         "js_lark_CatmullRom_initWithDuration : Invalid Native Object"},
        {"lk.Sequence.create()", "wrong number of arguments"},
        {"lk.Sequence.create([])", "wrong number of arguments"},
        {"lk.Sequence.create(mv, 5)", "Invalid Native Object"},
        {"lk.Spawn.create(mv, lk.MoveBy.create(1, 1, 0)._speed(2))", "Invalid Native Object"},
        {"lk.Sequence.create([mv, 5])", "Error processing arguments"},
        {"lk.Spawn.create(sparse)", "Error processing arguments"},
        {"lk.Spawn.create(longList)", "Error processing arguments"},
        {"lk.Sequence.create.apply(null, longList)", "Error processing arguments"},
    };
    expectErrors(cases);
    // The thrown text is general; the log has to say what was wrong and which function refused it.
    EXPECT_TRUE(_log.contains("the path needs at least 3"));
    EXPECT_TRUE(_log.contains("Function: js_lark_LKSequence_create"));
    EXPECT_TRUE(_log.contains("Function: js_CatmullRomActions_create"));
    // The longest list still accepted runs.
    ASSERT_TRUE(eval("longList.pop(); var longest = lk.Sequence.create(longList);"));
    // 1024 moves of one second each. The same action stands in the list 1024 times, which is
    // allowed.
    EXPECT_FLOAT_EQ(nativeOf<lark::Sequence>("longest")->getDuration(), 1024);
}

TEST_F(ActionBindingsTest, DeadActionsAreInvalidNativeObjects) {
    ASSERT_TRUE(
        eval("var dead = lk.MoveBy.create(1, 1, 0), db = new lk.BezierTo(), dc = new lk.CatmullRomBy();"));
    // Destroys the natives while the script variables still refer to their objects.
    drainPool();
    EXPECT_EQ(thrownBy("lk.Sequence.create(dead)"), "Invalid Native Object");
    EXPECT_EQ(thrownBy("lk.Spawn.create([dead])"), "Error processing arguments");
    EXPECT_EQ(thrownBy("dead.repeatForever()"),
              "js_lark_ActionInterval_repeatForever : Invalid Native Object");
    EXPECT_EQ(thrownBy("dead.easing({tag: 3})"), "js_lark_ActionInterval_easing : Invalid Native Object");
    // The empty list would be an error too. That the native object is named shows that the
    // receiver is checked before the points are; the same holds for the spline below.
    EXPECT_EQ(thrownBy("db.initWithDuration(1, [])"),
              "js_lark_Bezier_initWithDuration : Invalid Native Object");
    EXPECT_EQ(thrownBy("dc.initWithDuration(1, [])"),
              "js_lark_CatmullRom_initWithDuration : Invalid Native Object");
}

// The getter for x starts a collection while a point is being read, when earlier points are
// converted and later ones are not. Points already taken and the array itself must survive that.
TEST_F(ActionBindingsTest, CollectionsInsidePointConversionsLoseNoPoint) {
    ASSERT_TRUE(
        eval("function gcPoint(x, y) { return {get x() { __jsc__.garbageCollect(); return x; }, y: y}; }"
             "var act = lk.CatmullRomTo.create(3, [gcPoint(0, 0), gcPoint(10, 0), gcPoint(10, 10),"
             "  gcPoint(0, 10)]);"
             "var bez = lk.BezierBy.create(1, [gcPoint(0, 1), gcPoint(2, 3), gcPoint(4, 5)]);"));
    compactingGC();
    // Has to be read before runOnNewNode below, which points act at the Bezier instead.
    auto* spline = nativeOf<CatmullRomTo>("act");
    ASSERT_NE(spline, nullptr);
    ASSERT_EQ(spline->getPoints()->count(), 4);
    EXPECT_EQ(spline->getPoints()->getControlPointAtIndex(2), Vec2(10, 10));
    Node* node = runOnNewNode("bez");
    ASSERT_NE(node, nullptr);
    stepActions(1);
    expectNear(node->getPosition(), Vec2(4, 5));
}

// A native function that script can call to force a full collection on the spot. The shrinking
// kind may move objects in memory, so a raw pointer held across the call would go stale. The
// non-incremental kind is finished when it returns.
bool compactingCollection(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::PrepareForFullGC(cx);
    JS::NonIncrementalGC(cx, JS::GCOptions::Shrink, JS::GCReason::API);
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    // Tells the engine that no exception is pending.
    return true;
}

TEST_F(ActionBindingsTest, CompactingCollectionsInsideEveryConversionLoseNothing) {
    // Becomes a global function, since the conversions below call it from script.
    ASSERT_NE(JS_DefineFunction(cx(), *_globalObject, "compactGC", compactingCollection, 0, 0), nullptr);
    // moved(v) collects each time its object is turned into a number, so nearly every numeric
    // argument here triggers a compaction in the middle of a binding. The second list entry is a
    // getter that collects and then makes a new action, which the binding must hold while it
    // builds the sequence.
    ASSERT_TRUE(
        eval("function moved(v) { return {valueOf: function () { compactGC(); return v; }}; }"
             "var shifted = new lk.Node();"
             "shifted.setAdditionalTransform({a: moved(1), b: 0, c: 0, d: moved(1), tx: moved(5), ty: 0});"
             "var list = [lk.MoveBy.create(1, 10, 0)];"
             "Object.defineProperty(list, 1, {get: function () { compactGC(); return lk.MoveBy.create(1, 0, "
             "10); }});"
             "var seq = lk.Sequence.create(list);"
             "var spline = lk.CatmullRomBy.create(moved(3), [{x: moved(0), y: 0}, {x: 10, y: moved(0)},"
             "  {x: moved(10), y: 10}, {x: 0, y: moved(10)}]);"
             "var eased = lk.MoveBy.create(2, 16, 0); eased.easing({tag: moved(19)});"
             "eased.repeat(moved(1));"));
    compactingGC();
    // The transform shifts by tx = 5 with unit scale, so the node's origin lands at (5, 0).
    EXPECT_EQ(nativeOf<Node>("shifted")->convertToWorldSpace(Vec2::ZERO), Vec2(5, 0));
    EXPECT_FLOAT_EQ(nativeOf<CatmullRomBy>("spline")->getDuration(), 3);
    EXPECT_EQ(nativeOf<CatmullRomBy>("spline")->getPoints()->getControlPointAtIndex(3), Vec2(0, 10));
    auto* repeat = nativeOf<Repeat>("eased");
    ASSERT_NE(repeat, nullptr);
    // The ease was applied first and the repeat second, so the ease is the inner action.
    EXPECT_NE(dynamic_cast<EaseQuadraticActionIn*>(repeat->getInnerAction()), nullptr);
    Node* node = runOnNewNode("seq");
    ASSERT_NE(node, nullptr);
    stepActions(1);
    expectNear(node->getPosition(), Vec2(10, 0));
    stepActions(1);
    expectNear(node->getPosition(), Vec2(10, 10));
}

TEST_F(ActionBindingsTest, CallFuncCallsTheScriptWithItsThisAndData) {
    // The callback names n, which does not exist yet; it is looked up only when the action runs,
    // after runOnNewNode has made the node.
    ASSERT_TRUE(
        eval("var calls = []; var self = {name: 'me'}, data = {d: 1};"
             "var cf = lk.CallFunc.create(function (sender, extra) {"
             "  calls.push([this === self, sender === n, extra === data].join('/')); }, self, data);"));
    Node* node = runOnNewNode("cf");
    ASSERT_NE(node, nullptr);
    stepActions(0.1f);
    // A single entry also shows that the callback ran once over both steps.
    EXPECT_EQ(evalToString("calls"), "true/true/true");
    // Without the optional arguments the sender must still arrive.
    ASSERT_TRUE(
        eval("calls = []; var plain = lk.CallFunc.create(function (sender) {"
             "  calls.push(sender === n2); }); var n2 = new lk.Node(); n2.onEnter(); n2.runAction(plain);"));
    stepActions(0);
    stepActions(0.1f);
    EXPECT_EQ(evalToString("calls"), "true");
    EXPECT_NE(nativeOf<CallFuncN>("plain"), nullptr);
}

TEST_F(ActionBindingsTest, CallFuncLetsGoOfItsScriptValuesWhenTheActionDies) {
    // The two hooks are replaced before the action is made, otherwise its links would be missed.
    // The replacements only record their targets and link nothing, which is enough because fn,
    // self and data are globals and stay alive anyway.
    ASSERT_TRUE(
        eval("var linked = [], unlinked = [];"
             "jsb.registerNativeRef = function (owner, target) { linked.push(target); };"
             "jsb.unregisterNativeRef = function (owner, target) { unlinked.push(target); };"
             "var fn = function () {}, self = {}, data = {};"
             "var cf = lk.CallFunc.create(fn, self, data);"
             "var alive = [linked.indexOf(fn) >= 0, linked.indexOf(self) >= 0, linked.indexOf(data) >= 0];"));
    EXPECT_EQ(evalToString("alive"), "true,true,true");
    // Nothing may be let go while the action still lives.
    EXPECT_EQ(evalToString("unlinked.length"), "0");
    drainPool();
    // Looks for the three values anywhere in the list, so their order and other unlinked objects
    // do not matter.
    EXPECT_EQ(
        evalToString("[unlinked.indexOf(fn) >= 0, unlinked.indexOf(self) >= 0, unlinked.indexOf(data) >= 0]"),
        "true,true,true");
}

TEST_F(ActionBindingsTest, ThrowingOrMisusedCallFuncsNeverCrash) {
    // An action made with null is valid and simply has nothing to call. It follows the throwing
    // one in the sequence, so the exception must not upset the step that carries on to it.
    ASSERT_TRUE(
        eval("var thrower = lk.CallFunc.create(function () { throw new Error('boom in callback'); });"
             "var notFunction = lk.CallFunc.create(null);"
             "var n = new lk.Node(); n.onEnter(); n.runAction(lk.Sequence.create(thrower, notFunction));"));
    stepActions(0);
    stepActions(0.1f);
    // The exception does not reach the code that steps the actions; it ends up in the log.
    EXPECT_TRUE(_log.contains("boom in callback"));
    // One to three arguments are accepted, so none and four are the nearest wrong counts.
    EXPECT_EQ(thrownBy("lk.CallFunc.create()"), "js_callFunc: Invalid number of arguments");
    EXPECT_EQ(thrownBy("lk.CallFunc.create(function () {}, 1, 2, 3)"),
              "js_callFunc: Invalid number of arguments");
    EXPECT_EQ(thrownBy("lk.CallFunc.prototype.initWithFunction.call(new lk.Node(), function () {})"),
              "Invalid Native Object");
    // A MoveBy is an action but not a call-function action, so being an action is not enough for
    // the receiver.
    EXPECT_EQ(
        thrownBy("lk.CallFunc.prototype.initWithFunction.call(lk.MoveBy.create(1, 1, 1), function () {})"),
        "Invalid Native Object");
    // A callback that is no function is refused where it is handed over.
    EXPECT_EQ(thrownBy("lk.CallFunc.create('tick')"),
              "CallFunc.create: argument 1 must be a function or null");
    // An object that cannot be called is refused like the string above, and the message names the
    // method that was used.
    EXPECT_EQ(thrownBy("thrower.initWithFunction({}, 1)"),
              "CallFunc.initWithFunction: argument 1 must be a function or null");
}

}  // namespace
}  // namespace test
}  // namespace lark
