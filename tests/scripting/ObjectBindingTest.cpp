// One script object per native, kept across collections that move it; a
// dying native clears its binding; a collected script object releases its
// native when a finalize hook says so.
#include <gtest/gtest.h>
#include <js/Array.h>
#include <js/GCAPI.h>

#include <cstdint>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/scripting/TestNodeBinding.h"

namespace lark {
namespace test {
namespace {

// A node that tells when it dies.
class ProbeNode : public Node {
public:
    // The node writes through this pointer when it dies, so the flag must outlive the node. A node
    // made with plain new starts with a count of one that no pool will drop.
    explicit ProbeNode(bool* destroyed) : _destroyed(destroyed) { init(); }
    ~ProbeNode() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

class ObjectBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        _host = startInstalledHost({registerTestNodeBinding});
        ASSERT_TRUE(_host->isLive());
    }

    // The native is the key: a second call for the same node returns the object already bound to
    // it.
    JSObject* scriptObjectFor(Node* node) {
        return jsb_get_or_create_script_object(cx(), node, testNodeTypeClass(), "lark::Node");
    }

    ScriptingCore* _host = nullptr;
};

TEST_F(ObjectBindingTest, OneScriptObjectPerNativeFoundAgainAfterCollectionsMoveIt) {
    constexpr int kCount = 300;
    JS::RootedObject globalObject(cx(), global());
    // The JSAPI calls below create objects and define properties, which needs a current realm.
    JSAutoRealm realm(cx(), globalObject);
    std::vector<Node*> nodes;
    // Addresses are kept as plain integers, so the collector neither traces nor updates them. They
    // serve for comparison only and must not be turned back into pointers.
    std::vector<uintptr_t> addresses;
    JS::RootedObject array(cx(), JS::NewArrayObject(cx(), 0));
    ASSERT_NE(array, nullptr);
    for (int i = 0; i < kCount; ++i) {
        Node* node = Node::create();
        // The creation count belongs to the pool, so without this extra count the node would die
        // at drainPool() below.
        node->retain();
        node->setTag(i);
        nodes.push_back(node);
        JS::RootedObject object(cx(), scriptObjectFor(node));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(scriptObjectFor(node), object.get()) << "a second lookup makes no second object";
        addresses.push_back(reinterpret_cast<uintptr_t>(object.get()));
        ASSERT_TRUE(JS_SetElement(cx(), array, static_cast<uint32_t>(i), object));
    }
    ASSERT_TRUE(JS_DefineProperty(cx(), globalObject, "objs", array, JSPROP_ENUMERATE));
    // From here the array is reachable only through the global "objs", as a script's own data
    // would be.
    array = nullptr;
    // The mark sits on the script object, not on the native. Reading it back later shows that the
    // lookup found the old object and did not quietly make a new one.
    ASSERT_TRUE(eval("objs.forEach(function (o, i) { o.mark = i; });"));
    drainPool();
    compactingGC();
    compactingGC();

    int moved = 0;
    for (int i = 0; i < kCount; ++i) {
        JS::RootedObject again(cx(), scriptObjectFor(nodes[static_cast<std::size_t>(i)]));
        ASSERT_NE(again, nullptr);
        // The Rooted holds the current address and the vector the one from before the collections.
        // Which objects move is the collector's choice, so the check after the loop asks only for
        // more than none.
        moved += reinterpret_cast<uintptr_t>(again.get()) != addresses[static_cast<std::size_t>(i)] ? 1 : 0;
        JS::RootedValue mark(cx());
        ASSERT_TRUE(JS_GetProperty(cx(), again, "mark", &mark));
        EXPECT_EQ(mark.toInt32(), i);
        EXPECT_EQ(jsb_native_of(again), nodes[static_cast<std::size_t>(i)]);
    }
    EXPECT_GT(moved, 0) << "the collections should have moved some objects";
    EXPECT_EQ(evalToString("objs.every(function (o, i) { return o.getTag() === i; })"), "true");
    // The pool has already dropped its count, so this release takes each node from one to zero.
    // The script objects stay in objs, but none of them may still count as valid.
    for (Node* node : nodes) {
        node->release();
    }
    EXPECT_EQ(evalToString("objs.filter(function (o) { return __isObjectValid(o); }).length"), "0");
}

TEST_F(ObjectBindingTest, NativeDyingWithItsLastOwnerLeavesAnInvalidScriptObject) {
    ASSERT_TRUE(
        eval("var child = new TestNode(); child.setTag(7);"
             "var parent = new TestNode(); parent.retain(); parent.addChild(child);"));
    drainPool();
    // The parent holds the child across the frame.
    EXPECT_EQ(evalToString("child.getTag()"), "7");
    EXPECT_EQ(evalToString("__isObjectValid(child)"), "true");
    ASSERT_TRUE(eval("parent.release();"));
    // Released while script ran: both wait for the frame's end.
    EXPECT_EQ(evalToString("__isObjectValid(child) && __isObjectValid(parent)"), "true");
    // The parent loses its last count here, and its death gives up the only count left on the
    // child, so both go in one drain.
    drainPool();
    EXPECT_EQ(evalToString("__isObjectValid(child) || __isObjectValid(parent)"), "false");
    // The messages looked for below must come from the failing call alone.
    _log.clear();
    EXPECT_FALSE(eval("child.getTag();"));
    EXPECT_TRUE(_log.contains("js_lark_TestNode_getTag : Invalid Native Object"));
    EXPECT_TRUE(_log.contains("jsb: ERROR: File"));
    // The dead script objects are ordinary garbage now.
    compactingGC();
    // The globals child and parent still name the script objects, so it is the death of the
    // natives that empties the registry.
    EXPECT_EQ(_host->proxyRegistry()->size(), 0u);
}

TEST_F(ObjectBindingTest, UnattachedNodeGoesWithTheFramesPool) {
    ASSERT_TRUE(eval("var lone = new TestNode();"));
    EXPECT_EQ(evalToString("__isObjectValid(lone)"), "true");
    drainPool();
    EXPECT_EQ(evalToString("__isObjectValid(lone)"), "false");
}

TEST_F(ObjectBindingTest, StaticCreatorAndSubclassCtorBindOneObjectEach) {
    // TestNode.create() binds through the static creator. Sub is a plain function whose object
    // gets its native only when the inherited ctor() is called on it.
    ASSERT_TRUE(
        eval("var made = TestNode.create(); made.setTag(3);"
             "function Sub(tag) { this.ctor(); this.setTag(tag); }"
             "Sub.prototype = Object.create(TestNode.prototype);"
             "var subs = []; for (var i = 0; i < 500; ++i) subs.push(new Sub(i));"));
    // The pool has not been drained, so all the natives are still alive and their bindings have to
    // come through the collection.
    compactingGC();
    EXPECT_EQ(evalToString("made.getTag()"), "3");
    EXPECT_EQ(evalToString("subs.every(function (s, i) { return s.getTag() === i; })"), "true");
    EXPECT_EQ(evalToString("subs.every(function (s) { return __isObjectValid(s); })"), "true");
    drainPool();
    EXPECT_EQ(evalToString("subs.some(function (s) { return __isObjectValid(s); })"), "false");
}

TEST_F(ObjectBindingTest, CollectedScriptObjectWithAHookReleasesItsNative) {
    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    bool destroyed = false;
    auto* node = new ProbeNode(&destroyed);
    node->retain();  // a native owner besides the script object
    {
        // The block ends the life of this Rooted. Were it still in scope at the collection, the
        // object would be kept and no hook would run.
        JS::RootedObject object(cx(),
                                jsb_create_script_object_for_ref(cx(), node, testNodeTypeClass(), "probe"));
        ASSERT_NE(object, nullptr);
        jsb_attach_finalize_hook(cx(), object, true);
    }
    // The binding holds a root of its own, so the object can be collected only after that is
    // dropped too.
    _host->unrootScriptObjectOf(node);
    EXPECT_FALSE(node->_rooted);
    compactingGC();
    EXPECT_FALSE(destroyed);
    // The count went 1 at new, 2 at retain, and back to 1 when the hook ran. The one left is the
    // test's own.
    EXPECT_EQ(node->getReferenceCount(), 1u) << "the script object's ownership was released";
    EXPECT_EQ(jsb_find_proxy_by_native(node), nullptr);

    // Now the script object owns the last count: it goes through the pool.
    {
        JS::RootedObject object(cx(),
                                jsb_create_script_object_for_ref(cx(), node, testNodeTypeClass(), "probe"));
        ASSERT_NE(object, nullptr);
        // The hook is built by hand this time: jsb.RefFinalizeHook is constructed with the object
        // as its argument and stored on that object. Nothing else refers to it once the block
        // ends, so both become garbage together.
        JS::RootedObject jsb(cx(), jsb_get_or_create_property_object(cx(), globalObject, "jsb"));
        JS::RootedValue hookClass(cx());
        ASSERT_TRUE(JS_GetProperty(cx(), jsb, "RefFinalizeHook", &hookClass));
        JS::RootedValueArray<1> args(cx());
        args[0].setObject(*object);
        JS::RootedObject hook(cx());
        ASSERT_TRUE(JS::Construct(cx(), hookClass, args, &hook));
        ASSERT_TRUE(JS_DefineProperty(cx(), object, "__hook", hook, JSPROP_ENUMERATE));
    }
    _host->unrootScriptObjectOf(node);
    compactingGC();
    EXPECT_FALSE(destroyed) << "never destroyed inside a collection";
    // The release made during the collection takes effect here, bringing the count from one to
    // zero.
    drainPool();
    EXPECT_TRUE(destroyed);
}

TEST_F(ObjectBindingTest, CollectedScriptObjectWithoutAHookLeavesItsNativeAlone) {
    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    Node* node = Node::create();
    node->retain();
    ASSERT_NE(scriptObjectFor(node), nullptr);
    _host->unrootScriptObjectOf(node);
    compactingGC();
    // One count is the pool's and one the test's. Without a hook, collecting the script object
    // changes neither.
    EXPECT_EQ(node->getReferenceCount(), 2u);
    EXPECT_EQ(jsb_find_proxy_by_native(node), nullptr) << "the record went with its object";
    // A new object is made on demand.
    EXPECT_NE(scriptObjectFor(node), nullptr);
    node->release();
}

TEST_F(ObjectBindingTest, CallbackWrappersAreMarkedAndUnbound) {
    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    Node* node = Node::create();
    JS::RootedObject wrapped(cx(), jsb_wrap_native_for_callback(cx(), node, testNodeTypeClass()));
    ASSERT_NE(wrapped, nullptr);
    // Wrapping the same native again yields the object that is already bound.
    EXPECT_EQ(jsb_wrap_native_for_callback(cx(), node, testNodeTypeClass()), wrapped.get());
    bool has = false;
    ASSERT_TRUE(JS_HasProperty(cx(), wrapped, "__cppCreated", &has));
    EXPECT_TRUE(has);
    jsb_unbind_native(cx(), node);
    EXPECT_EQ(jsb_find_proxy_by_script_object(wrapped), nullptr);
    EXPECT_EQ(jsb_wrap_native_for_callback(cx(), nullptr, testNodeTypeClass()), nullptr);
}

TEST_F(ObjectBindingTest, RebindMovesTheScriptObjectToTheNewNative) {
    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    Node* oldNode = Node::create();
    Node* newNode = Node::create();
    JS::RootedObject object(cx(), scriptObjectFor(oldNode));
    // The record passed in is the one found under the old native. Afterwards the object answers
    // for newNode and oldNode has no record.
    jsb_rebind_script_object(cx(), object, jsb_find_proxy_by_native(oldNode), oldNode, newNode, "lark::Node");
    EXPECT_EQ(jsb_native_of(object), newNode);
    EXPECT_EQ(jsb_find_proxy_by_native(oldNode), nullptr);
    compactingGC();
    // The Rooted is updated if the object moves, so comparing with its present value is right even
    // after compaction.
    EXPECT_EQ(scriptObjectFor(newNode), object.get());
}

TEST_F(ObjectBindingTest, AllocationUnderTinyCollectorThresholdsKeepsEveryBinding) {
    // Equal minimum and maximum pin the nursery at 256 KB, so the loop below fills it many times
    // over.
    JS_SetGCParameter(cx(), JSGC_MIN_NURSERY_BYTES, 256 * 1024);
    JS_SetGCParameter(cx(), JSGC_MAX_NURSERY_BYTES, 256 * 1024);
    JS_SetGCParameter(cx(), JSGC_ALLOCATION_THRESHOLD, 1);
    ASSERT_TRUE(
        eval("var kept = [];"
             "for (var i = 0; i < 20000; ++i) {"
             "  var n = new TestNode(); n.setTag(i);"
             "  var junk = {a: 'x' + i, b: [i, i, i]};"
             "  if (i % 10 === 0) kept.push(n);"
             "  if (i % 5000 === 0) forceGC();"
             "}"));
    // Every tenth node is kept, so entry k has tag k * 10: entry 3 was made at i = 30. That gives
    // 2000 entries, with forced collections at i = 0, 5000, 10000 and 15000.
    EXPECT_EQ(evalToString("kept.every(function (n, k) { return n.getTag() === k * 10; })"), "true");
    drainPool();
    compactingGC();
    EXPECT_EQ(_host->proxyRegistry()->size(), 0u);
}

TEST_F(ObjectBindingTest, ReleasingTheEngineDropsEveryRecordAndRoot) {
    ASSERT_TRUE(eval("var a = new TestNode(), b = new TestNode();"));
    Node* kept = Node::create();
    kept->retain();
    {
        // The root and the realm are tied to the context, so the block ends them before
        // releaseEngine() is called.
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        ASSERT_NE(scriptObjectFor(kept), nullptr);
    }
    // The three records are those of a, b and kept.
    EXPECT_EQ(_host->proxyRegistry()->size(), 3u);
    _host->releaseEngine();
    EXPECT_EQ(_host->proxyRegistry(), nullptr);
    EXPECT_EQ(jsb_find_proxy_by_native(kept), nullptr);
    // The native outlives the engine, and its count can still be given up with no script side
    // left.
    kept->release();
}

}  // namespace
}  // namespace test
}  // namespace lark
