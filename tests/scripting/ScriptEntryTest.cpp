// The one entry into script: the engine's reads of script values are inside
// it (a getter that is a binding runs with no script frame and still parks
// what it lets go), it is refused on other threads and from destructors,
// and the "calling from script" mark belongs to the depth it was raised at.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "tests/base/TrackedRef.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {
namespace {

// What the native getter below lets go.
Ref* s_released = nullptr;

// A binding used as a getter: the engine runs it with no script frame on
// the stack. It drops the last reference to s_released.
bool releaseAsGetter(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (s_released != nullptr) {
        Ref* released = s_released;
        s_released = nullptr;
        released->release();
    }
    args.rval().setUndefined();
    return true;
}

// Its destructor tries to run a script method, as a hook reached from a
// destructor would.
class CallsScriptWhenDestroyed : public Ref {
public:
    explicit CallsScriptWhenDestroyed(bool* answered) : _answered(answered) {}
    ~CallsScriptWhenDestroyed() override {
        ScriptingCore* host = ScriptingCore::getInstance();
        JS::RootedObject globalObject(host->getGlobalContext(), host->getGlobalObject());
        JS::RootedValue owner(host->getGlobalContext(), JS::ObjectValue(*globalObject));
        *_answered = host->callFunctionOfOwner(owner, "hook", JS::HandleValueArray::empty());
    }

private:
    bool* _answered;
};

class ScriptEntryTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        _host = startHost();
        ASSERT_TRUE(_host->isLive());
        PoolManager::getInstance()->drain();
    }

    ScriptingCore* _host = nullptr;
};

// The engine reads `owner.method` (callFunctionOfOwner) and whether a method
// is overridden: a getter that is a bound native releases the last
// reference to an object there. It waits for the frame's drain.
TEST_F(ScriptEntryTest, AGetterThatIsABindingParksWhatItLetsGo) {
    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    ASSERT_NE(JS_DefineFunction(cx(), globalObject, "releaseAsGetter", releaseAsGetter, 0, 0), nullptr);
    ASSERT_TRUE(eval("var owner = {}; Object.defineProperty(owner, 'method', {get: releaseAsGetter});"));
    JS::RootedValue owner(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), globalObject, "owner", &owner));
    JS::RootedObject ownerObject(cx(), &owner.toObject());
    EXPECT_EQ(0, ScriptingCore::entryDepth());

    std::vector<int> journal;
    s_released = new TrackedRef(&journal, 1);
    EXPECT_FALSE(_host->callFunctionOfOwner(owner, "method", JS::HandleValueArray::empty()));
    EXPECT_TRUE(journal.empty()) << "deleted while the engine was reading the script value";
    s_released = new TrackedRef(&journal, 2);
    EXPECT_FALSE(_host->isMethodOverriddenInScript(ownerObject, "method", nullptr));
    EXPECT_TRUE(journal.empty());
    PoolManager::getInstance()->drain();
    EXPECT_EQ((std::vector<int>{1, 2}), journal);
    EXPECT_EQ(0, ScriptingCore::entryDepth());
}

// Entries nest and hold deletions while any is open; a native callback's
// realm is one.
TEST_F(ScriptEntryTest, EntriesNestAndHoldDeletionsUntilTheLastCloses) {
    std::vector<int> journal;
    EXPECT_FALSE(Ref::deletionsHeld());
    {
        const ScriptingCore::ScriptEntry outer("a test");
        ASSERT_TRUE(outer.ok());
        {
            const JSBHostRealm inner("a test callback");
            ASSERT_TRUE(inner.ok());
            EXPECT_EQ(2, ScriptingCore::entryDepth());
            (new TrackedRef(&journal, 1))->release();
        }
        EXPECT_TRUE(Ref::deletionsHeld());
        EXPECT_TRUE(journal.empty());
    }
    EXPECT_EQ(0, ScriptingCore::entryDepth());
    EXPECT_FALSE(Ref::deletionsHeld());
    PoolManager::getInstance()->drain();
    EXPECT_EQ(std::vector<int>{1}, journal);
}

// Another thread is refused with one line, decided by the thread alone (the
// host is not read there: a restart may be rebuilding it).
TEST_F(ScriptEntryTest, AnotherThreadIsRefusedWithoutReadingTheHost) {
    bool ok = true;
    int depth = -1;
    std::thread worker([&ok, &depth] {
        const ScriptingCore::ScriptEntry entry("a worker's call");
        ok = entry.ok();
        depth = ScriptingCore::entryDepth();
    });
    worker.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(0, depth);
    EXPECT_TRUE(_log.contains("a worker's call on a thread other than the script's was refused"));
}

// No script runs from a destructor: the hook is refused with one line, and
// the engine's own bookkeeping still is let in.
TEST_F(ScriptEntryTest, NoScriptRunsFromADestructor) {
    ASSERT_TRUE(eval("var hooked = 0; function hook() { hooked++; }"));
    bool answered = true;
    (new CallsScriptWhenDestroyed(&answered))->release();
    EXPECT_FALSE(answered);
    EXPECT_EQ("0", evalToString("hooked"));
    EXPECT_TRUE(_log.contains("no script runs from its destructor"));
    EXPECT_EQ(0, ScriptingCore::entryDepth());
}

// The mark a binding raises for a node's own step holds at its depth only:
// a nested entry (a child's override) does not see it, and it ends with the
// native step or the entry it was raised in.
TEST_F(ScriptEntryTest, TheCallingFromScriptMarkBelongsToItsDepth) {
    {
        const ScriptingCore::ScriptEntry entry("a script call");
        {
            const ScriptingCore::NativeStepForScript step;
            EXPECT_TRUE(_host->isCallingFromScript());
            {
                const ScriptingCore::ScriptEntry nested("a child's override");
                EXPECT_FALSE(_host->isCallingFromScript());
            }
            EXPECT_TRUE(_host->isCallingFromScript());
        }
        EXPECT_FALSE(_host->isCallingFromScript()) << "a step that sent no event left the mark raised";
        _host->setCallingFromScript(true);
    }
    EXPECT_FALSE(_host->isCallingFromScript()) << "the mark outlived its entry";
}

}  // namespace
}  // namespace test
}  // namespace lark
