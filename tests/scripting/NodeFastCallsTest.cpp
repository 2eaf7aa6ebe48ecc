// The frame loop's calls (setPosition with two numbers, setRotation with
// one) take a short path on live nodes; these tests hold it to the general
// path's behaviour: the same native state, the engine's overrides of either
// position setter honoured exactly as setPosition(Vec2) honours them, and
// every call the short path does not take (wrong counts and types, other
// classes, dead natives) failing with the general path's error.
#include <gtest/gtest.h>
#include <js/Object.h>

#include <cstring>
#include <string>

#include "lark/scene/DrawNode.h"
#include "lark/scene/Node.h"
#include "lark/scene/Sprite.h"
#include "lark/scripting/js-bindings/manual/JSBClassKinds.h"
#include "lark/scripting/js-bindings/manual/JSBNodeFastCalls.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/GeneratedModuleFixture.h"

namespace lark {
namespace test {
namespace {

using NodeFastCallsTest = GeneratedModuleTest;

// Nodes counting the calls of the position setters they override.
struct Counts {
    int pointCalls = 0;
    int numberCalls = 0;
};

template <class Self>
Self* createCounting() {
    auto* node = new Self();
    node->init();
    node->autorelease();
    return node;
}

class PointOverriding : public Node, public Counts {
public:
    void setPosition(const Vec2& position) override {
        ++pointCalls;
        Node::setPosition(position);
    }
    using Node::setPosition;
};

class NumbersOverriding : public Node, public Counts {
public:
    void setPosition(float x, float y) override {
        ++numberCalls;
        Node::setPosition(x, y);
    }
    using Node::setPosition;
};

class BothOverriding : public Node, public Counts {
public:
    void setPosition(const Vec2& position) override {
        ++pointCalls;
        Node::setPosition(position);
    }
    void setPosition(float x, float y) override {
        ++numberCalls;
        Node::setPosition(x, y);
    }
};

TEST_F(NodeFastCallsTest, FindsWhichClassesKeepNodesPointSetter) {
    Node node;
    DrawNode draw;
    Sprite sprite;
    PointOverriding point;
    NumbersOverriding numbers;
    EXPECT_TRUE(jsb_keeps_node_point_setter(&node));
    EXPECT_TRUE(jsb_keeps_node_point_setter(&draw));
    EXPECT_TRUE(jsb_keeps_node_point_setter(&numbers));
    EXPECT_TRUE(jsb_keeps_node_point_setter(&sprite));
    EXPECT_FALSE(jsb_keeps_node_point_setter(&point));
}

// Each override runs exactly as often as setPosition(Vec2(x, y)) from C++
// runs it, whichever of the two setters the class overrides.
TEST_F(NodeFastCallsTest, PositionSetterOverridesRunAsThePointSetterRunsThem) {
    ASSERT_TRUE(eval("var root = new lk.Node(); root.retain();"));
    Node* root = nativeOf<Node>("root");
    ASSERT_NE(root, nullptr);
    auto* point = createCounting<PointOverriding>();
    auto* numbers = createCounting<NumbersOverriding>();
    auto* both = createCounting<BothOverriding>();
    auto* expected = createCounting<BothOverriding>();
    root->addChild(point);
    root->addChild(numbers);
    root->addChild(both);
    expected->setPosition(Vec2(3.5f, -4));
    ASSERT_TRUE(
        eval("var kids = root.getChildren();"
             "for (var i = 0; i < 3; ++i) { kids[i].setPosition(3.5, -4); }"));
    EXPECT_EQ(point->pointCalls, 1);
    EXPECT_EQ(numbers->numberCalls, 1);
    EXPECT_EQ(both->pointCalls, expected->pointCalls);
    EXPECT_EQ(both->numberCalls, expected->numberCalls);
    for (Node* child : {static_cast<Node*>(point), static_cast<Node*>(numbers), static_cast<Node*>(both)}) {
        EXPECT_EQ(child->getPosition(), Vec2(3.5f, -4));
    }
    ASSERT_TRUE(eval("root.release();"));
}

// Numbers (integers, fractions, NaN, infinities) set the same state as the
// general path's record form and the generated setter's converted form.
TEST_F(NodeFastCallsTest, NumbersSetWhatTheGeneralPathSets) {
    ASSERT_TRUE(
        eval("var fast = new lk.Sprite(), general = new lk.Sprite(); fast.retain(); general.retain();"
             "var values = [0, 7, -3, 0.1, 1e30, -1e-30, NaN, Infinity, -Infinity, 2147483647];"));
    Sprite* fast = nativeOf<Sprite>("fast");
    Sprite* general = nativeOf<Sprite>("general");
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(general, nullptr);
    for (int i = 0; i < 10; ++i) {
        const std::string index = std::to_string(i);
        ASSERT_TRUE(eval("var v = values[" + index + "], w = values[9 - " + index +
                         "];"
                         "fast.setPosition(v, w); general.setPosition({x: v, y: w});"
                         "fast.setRotation(v); general.setRotation(new Number(v));"));
        const Vec2 a = fast->getPosition();
        const Vec2 b = general->getPosition();
        // Bitwise: NaN compares unequal to itself.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
        const float ra = fast->getRotation();
        const float rb = general->getRotation();
        EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0) << i;
    }
    // Hot enough for the optimising compiler, which hands integers over in
    // two halves: every call still sets what it was given.
    ASSERT_TRUE(
        eval("var seen = 0;"
             "for (var k = 0; k < 30000; ++k) {"
             "  fast.setPosition(k, -k); fast.setRotation(k);"
             "  if (fast.getPositionX() === k && fast.getPositionY() === -k && fast.getRotation() === k) { "
             "++seen; }"
             "  fast.setPosition(k + 0.5, 0.25); fast.setRotation(-k - 0.5);"
             "  if (fast.getPositionX() === k + 0.5 && fast.getRotation() === -k - 0.5) { ++seen; }"
             "}"));
    EXPECT_EQ(evalToString("seen"), "60000");
    // Generated setters read their integer and float arguments the same way.
    ASSERT_TRUE(
        eval("seen = 0;"
             "for (var k = 0; k < 30000; ++k) {"
             "  fast.setTag(k - 15000); fast.setSkewX(k); fast.setLocalZOrder(-k);"
             "  if (fast.getTag() === k - 15000 && fast.getSkewX() === k && fast.getLocalZOrder() === -k) { "
             "++seen; }"
             "  fast.setSkewX(k + 0.5);"
             "  if (fast.getSkewX() === k + 0.5) { ++seen; }"
             "}"));
    EXPECT_EQ(evalToString("seen"), "60000");
    ASSERT_TRUE(eval("fast.release(); general.release();"));
}

TEST_F(NodeFastCallsTest, CallsTheShortPathDoesNotTakeFailAsTheGeneralPath) {
    ASSERT_TRUE(eval(
        "var a = new lk.Node(); a.retain(); var dead = new lk.Sprite(); var act = lk.RotateBy.create(1, 9);"
        "act.retain();"));
    drainPool();
    struct Case {
        const char* statement;
        const char* message;
    };
    const Case cases[] = {
        {"a.setPosition(1, 2, 3)", "wrong number of arguments: 3, was expecting 1"},
        {"a.setPosition(1)", "Error processing arguments"},
        {"a.setPosition(1, Symbol())", "can't convert symbol to number"},
        {"dead.setPosition(1, 2)", "Invalid Native Object"},
        {"lk.Node.prototype.setPosition.call(act, 1, 2)", "Invalid Native Object"},
        {"lk.Node.prototype.setPosition.call(lk.Sprite.prototype, 1, 2)", "Invalid Native Object"},
        {"lk.Node.prototype.setPosition.call(undefined, 1, 2)", "Invalid Native Object"},
        {"a.setRotation()", "js_lark_Node_setRotation : wrong number of arguments: 0, was expecting 1"},
        {"a.setRotation(1, 2)", "js_lark_Node_setRotation : wrong number of arguments: 2, was expecting 1"},
        {"a.setRotation(Symbol())", "can't convert symbol to number"},
        {"dead.setRotation(1)", "js_lark_Node_setRotation : Invalid Native Object"},
        {"lk.Node.prototype.setRotation.call(act, 1)", "js_lark_Node_setRotation : Invalid Native Object"},
        {"lk.Node.prototype.setRotation.call(5, 1)", "js_lark_Node_setRotation : Invalid Native Object"},
        {"lk.Node.prototype.setRotation.call(lk.AsyncTaskPool.getInstance(), 1)",
         "js_lark_Node_setRotation : Invalid Native Object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
    }
    // Converted arguments still reach the setter through the general path.
    ASSERT_TRUE(eval("a.setRotation('45'); a.setPosition({x: 1, y: 2});"));
    Node* a = nativeOf<Node>("a");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->getRotation(), 45.0f);
    EXPECT_EQ(a->getPosition(), Vec2(1, 2));
    EXPECT_EQ(evalToString("Object.getOwnPropertyDescriptor(lk.Node.prototype, 'setRotation').value.length"),
              "1");
    ASSERT_TRUE(eval("a.release(); act.release();"));
}

// The node claim in a bound class's own flags follows the kind table,
// including the weaker claim of a second registration.
TEST_F(NodeFastCallsTest, BoundClassFlagsFollowTheNodeClaim) {
    const JSClass* probe = jsb_new_bound_class("NodeFastCallsProbe");
    JSBClassKinds kinds;
    kinds.add(probe, JSBClassKind::kNode);
    EXPECT_TRUE(jsb_is_node_class(probe));
    kinds.add(probe, JSBClassKind::kRef);
    EXPECT_EQ(kinds.find(probe), JSBClassKind::kRef);
    EXPECT_FALSE(jsb_is_node_class(probe));
    const JSClass* plain = jsb_new_bound_class("NodeFastCallsPlainProbe");
    kinds.add(plain, JSBClassKind::kPlain);
    EXPECT_FALSE(jsb_is_node_class(plain));
    // Every registered class's flag agrees with its kind.
    JSContext* context = cx();
    JS::RootedObject globalObject(context, global());
    JSAutoRealm realm(context, globalObject);
    for (const char* expression :
         {"new lk.Node()", "new lk.Sprite()", "new lk.Scene()", "lk.RotateBy.create(1, 2)",
          "lk.AsyncTaskPool.getInstance()", "new jsb.PolygonInfo()"}) {
        JS::RootedValue value(context);
        ASSERT_TRUE(_host->evaluateScript(expression, &value, context, globalObject)) << expression;
        ASSERT_TRUE(value.isObject()) << expression;
        const JSClass* jsClass = JS::GetClass(&value.toObject());
        EXPECT_EQ(jsb_is_node_class(jsClass), jsbg_class_kinds().find(jsClass) == JSBClassKind::kNode)
            << expression;
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
