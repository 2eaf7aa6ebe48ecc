// Every builder binding called with wrong counts, wrong types and objects
// without a live native: the hand-written functions as one table of exact
// outcomes (the error a script can catch, accepted, or refused without a
// message where the script API says so), then every function of the
// builder classes, generated ones included, with a set of hostile argument
// lists. None crashes, and the host keeps running.
#include <gtest/gtest.h>
#include <js/Conversions.h>

#include <string>

#include "tests/scripting/BuilderBindingFixture.h"

namespace lark {
namespace test {
namespace {

// Runs binding calls as script text and turns what a script would see into a string to compare.
// SetUp puts the shared globals in place (`reader`, `root`, `mgr`, `node`, the dead and the doomed
// objects), and the tables below refer to them by name, so a rename in SetUp has to be followed
// there. Within one test the calls share these globals: what one call leaves behind is what the
// next one meets.
class BuilderHostileCallsTest : public BuilderBindingTest {
protected:
    // The globals made here are plain script `var`s, so they stay reachable from the text of later
    // evaluations.
    void SetUp() override {
        BuilderBindingTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so this one
        // has to stop by itself before it evaluates script.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // `dead` objects lost their natives with the pool; `doomed` ones are
        // let go inside a conversion the call makes, and live to the frame's
        // end: the call is done on them.
        ASSERT_TRUE(eval(
            "var reader = lk._Reader.create(); reader.retain(); var root = reader.load('builder/sequences');"
            "root.retain(); var mgr = root.getUserObject(); var sym = Symbol('s'); var node = "
            "lk.Node.create();"
            "node.retain(); var deadReader = lk._Reader.create(); var deadMgr = new "
            "lk.BuilderAnimationManager();"
            "var doomed = lk._Reader.create(); doomed.retain();"
            "var dropping = {get width() { doomed.release(); return 10; }, height: 10};"
            "var throwing = {get width() { throw new Error('getter'); }, height: 1};"));
        // `reader`, `root`, `node` and `doomed` were retained above and survive this drain.
        // `deadReader` and `deadMgr` were not, so their natives go here while the script objects
        // stay reachable.
        drainPool();
    }

    // Gives back the retains SetUp took on these three. The releases are script calls, so they
    // have to come before the base class's TearDown.
    void TearDown() override {
        eval("reader.release(); root.release(); node.release();");
        BuilderBindingTest::TearDown();
    }

    // `stepActions(seconds)` for scripts: the director's actions stepped.
    bool installStepper() {
        JSContext* context = cx();
        JS::RootedObject globalObject(context, global());
        // The function is defined in the global's realm, which has to be entered first. A null
        // result means the definition failed and becomes false here.
        JSAutoRealm realm(context, globalObject);
        return JS_DefineFunction(context, globalObject, "stepActions", stepActions, 1, 0) != nullptr;
    }

    // A wrong argument count returns false with no exception set, which ends the script without
    // anything a `catch` could see. A failed ToNumber also returns false but leaves its own
    // exception pending, so that one can be caught.
    static bool stepActions(JSContext* context, unsigned argc, JS::Value* vp) {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        double seconds = 0.0;
        if (argc != 1 || !JS::ToNumber(context, args[0], &seconds)) {
            return false;
        }
        advance(static_cast<float>(seconds));
        args.rval().setUndefined();
        return true;
    }

    // Pastes the call into a function with its own try block. A call that finishes gives 'ok', a
    // caught error gives 'threw: ' and its message. A row's own check uses `throw 0`: a number has
    // no message, so a failed check reads 'threw: undefined' and differs from 'ok'.
    std::string outcome(const std::string& call) {
        const std::string got =
            evalToString("(function () { try { " + call +
                         "; return 'ok'; } catch (e) { return 'threw: ' + e.message; } })()");
        // An error that passes the script's catch makes the whole evaluation fail, so it shows up
        // as <failed> rather than as a returned string.
        return got == "<failed>" ? "<uncatchable>" : got;
    }
};

// `call` is placed before '; return', so it may hold several statements, and `outcome` is the
// complete string expected back, not a part of it.
struct BuilderHostileCall {
    const char* call;
    const char* outcome;
};

// The rows run from top to bottom on the same globals, so their order is part of the table: the
// load with `dropping` has to come before the loadScene row on `doomed`. A count error is expected
// even where the types are wrong too. Sizes go through number conversion: 'wide' becomes NaN and
// is accepted, while a Symbol cannot be converted and throws. Rows that use `step` depend on what
// the test sets up before its loop.
const BuilderHostileCall kBuilderHostileCalls[] = {
    // create ignores its arguments.
    {"lk._Reader.create(sym, {}, null, 1, 2)", "ok"},
    {"if (!(lk._Reader.create.call(null) instanceof lk._Reader)) throw new Error('no reader')", "ok"},
    // load
    {"reader.load()", "threw: wrong number of arguments: 0, was expecting 1"},
    {"reader.load('a', null, {width: 1, height: 1}, 4)",
     "threw: wrong number of arguments: 4, was expecting 1"},
    {"reader.load({})", "threw: js_lark_LKBReader_readNodeGraphFromFile : Error processing arguments"},
    {"reader.load(sym)", "threw: js_lark_LKBReader_readNodeGraphFromFile : Error processing arguments"},
    {"reader.load('builder/minimal', null, 5)",
     "threw: js_lark_LKBReader_readNodeGraphFromFile : Error processing arguments"},
    {"reader.load('builder/minimal', null, {width: sym, height: 1})",
     "threw: can't convert symbol to number"},
    {"if (reader.load('builder/minimal', null, {width: 'wide'}).getTag() !== 1) throw 0", "ok"},
    {"reader.load('builder/minimal', null, throwing)", "threw: getter"},
    {"doomed.load('builder/minimal', null, dropping)", "ok"},
    {"reader.load.call({}, 'builder/minimal')", "threw: Invalid Native Object"},
    {"reader.load.call(mgr, 'builder/minimal')", "threw: Invalid Native Object"},
    {"deadReader.load('builder/minimal')", "threw: Invalid Native Object"},
    {"if (reader.load(null) !== null || reader.load(12) !== null || reader.load(true) !== null) throw 0",
     "ok"},
    {"if (reader.load('builder/minimal', sym).getTag() !== 1) throw 0", "ok"},
    {"if (reader.load('builder/minimal', deadReader).getTag() !== 1) throw 0", "ok"},
    {"if (reader.load('builder/minimal', node, {width: NaN, height: -1e30}).getTag() !== 1) throw 0", "ok"},
    {"if (reader.load('builder/version4') !== null) throw 0", "ok"},
    // loadScene
    {"lk._Reader.loadScene.call(reader)", "threw: wrong number of arguments: 0, was expecting 1"},
    {"lk._Reader.loadScene.call(reader, 'a', node, {width: 1, height: 1}, 4)",
     "threw: wrong number of arguments: 4, was expecting 1"},
    {"lk._Reader.loadScene.call(reader, [])",
     "threw: js_lark_LKBReader_createSceneWithNodeGraphFromFile : Error processing arguments"},
    {"lk._Reader.loadScene.call(reader, 'builder/minimal', node, 'size')",
     "threw: js_lark_LKBReader_createSceneWithNodeGraphFromFile : Error processing arguments"},
    {"lk._Reader.loadScene.call(reader, 'builder/minimal', null)", "threw: Invalid Native Object"},
    {"lk._Reader.loadScene.call(reader, 'builder/minimal', deadReader)", "threw: Invalid Native Object"},
    {"lk._Reader.loadScene.call(reader, 'builder/minimal', sym, {width: 1, height: 1})",
     "threw: Invalid Native Object"},
    // The script gave its one retain back in the load above.
    {"lk._Reader.loadScene.call(doomed, 'builder/minimal', node, dropping)",
     "threw: js_lark_release : release without a matching retain"},
    {"lk._Reader.loadScene.call(deadReader, 'builder/minimal')", "threw: Invalid Native Object"},
    {"lk._Reader.loadScene('builder/minimal')", "threw: Invalid Native Object"},
    {"lk._Reader.loadScene.call(undefined, 'builder/minimal')", "threw: Invalid Native Object"},
    {"if (lk._Reader.loadScene.call(reader, 'builder/minimal', mgr) === null) throw 0", "ok"},
    // setCompletedAnimationCallback
    {"mgr.setCompletedAnimationCallback()", "threw: wrong number of arguments: 0, was expecting 1"},
    {"deadMgr.setCompletedAnimationCallback({})", "threw: Invalid Native Object"},
    {"mgr.setCompletedAnimationCallback.call(reader, {}, function () {})", "threw: Invalid Native Object"},
    {"mgr.setCompletedAnimationCallback.call(null, {})", "threw: Invalid Native Object"},
    {"mgr.setCompletedAnimationCallback.call(lk.BuilderAnimationManager.prototype, {})",
     "threw: Invalid Native Object"},
    // Callbacks that are not functions: refused where they are handed over.
    {"mgr.setCompletedAnimationCallback(5, 'f', sym, null)",
     "threw: BuilderAnimationManager.setCompletedAnimationCallback: argument 2 must be a function or null"},
    {"mgr.setCompletedAnimationCallback(sym, sym)",
     "threw: BuilderAnimationManager.setCompletedAnimationCallback: argument 2 must be a function or null"},
    {"mgr.setCompletedAnimationCallback({}, 5)",
     "threw: BuilderAnimationManager.setCompletedAnimationCallback: argument 2 must be a function or null"},
    // This-objects that are not objects: the function runs with them.
    {"mgr.setCompletedAnimationCallback(sym, function () {}); mgr.runAnimationsForSequenceNamed('turn');"
     "step(1.2)",
     "ok"},
    {"mgr.setCompletedAnimationCallback({}, null); mgr.runAnimationsForSequenceNamed('turn'); step(1.2)",
     "ok"},
    // A manager is never taken from a reader.
    {"reader.setAnimationManager(null)",
     "threw: js_lark_LKBReader_setAnimationManager : Error processing arguments"},
    {"reader.setAnimationManager(node)",
     "threw: js_lark_LKBReader_setAnimationManager : Error processing arguments"},
    {"reader.setAnimationManager()",
     "threw: js_lark_LKBReader_setAnimationManager : wrong number of arguments: 0, was expecting 1"},
    {"reader.setAnimationManager.call(mgr, mgr)",
     "threw: js_lark_LKBReader_setAnimationManager : Invalid Native Object"},
    {"reader.setAnimationManager(deadMgr)",
     "threw: js_lark_LKBReader_setAnimationManager : Error processing arguments"},
    {"if (reader.load('builder/minimal').getTag() !== 1) throw 0", "ok"},
    // Reference counts only the script took.
    {"reader.retain(); reader.release()", "ok"},
    {"deadReader.retain()", "threw: js_lark_retain : Invalid Native Object"},
};

// Compares the outcome of each row exactly, all in one host, so a row that damaged shared state
// would also show in the rows after it.
TEST_F(BuilderHostileCallsTest, HandWrittenFunctionsRefuseWhatTheyCannotUse) {
    // `step(1.2)` makes two calls, stepActions(0) and then stepActions(1.2). The name
    // `stepActions` is looked up when `step` runs, so it may be installed after this definition.
    ASSERT_TRUE(eval("function step(seconds) { stepActions(0); stepActions(seconds); }"));
    ASSERT_TRUE(installStepper());
    // No scene holds `root` here, so the test enters it by hand before the rows and leaves it by
    // hand after them.
    nativeOf<Node>("root")->onEnter();
    for (const BuilderHostileCall& row : kBuilderHostileCalls) {
        SCOPED_TRACE(row.call);
        // An EXPECT lets the remaining rows run after a mismatch, and the trace puts the row's
        // script text into the failure message.
        EXPECT_EQ(outcome(row.call), row.outcome);
    }
    nativeOf<Node>("root")->onExit();
    EXPECT_EQ(evalToString("1 + 1"), "2");
}

// Argument lists every function gets: none, too many, wrong types, natives
// of the wrong class, dead natives, getters that throw.
const char* const kBuilderHostileArgumentLists[] = {
    "[]",
    "[undefined]",
    "[null, null, null, null, null, null]",
    "[sym, sym]",
    "[{}, [], function () {}]",
    "[deadReader, deadMgr, deadReader]",
    "[node, node, node, node]",
    "[mgr, reader, mgr]",
    "['builder/sequences', node, {width: 5, height: 5}]",
    "[-1, 1e300]",
    "[NaN, NaN, NaN]",
    "[0x7fffffff, -0x80000000, 0]",
    "[{valueOf: function () { throw new Error('number'); }}, throwing]",
    "['loop', 0.5]",
    "['', '', '', '', '']",
};

// Finds the functions by reflection, so one added to these classes later is covered without a
// change here. The results of the calls are dropped on purpose: what counts is that the process
// lives and that the engine still evaluates a plain sum afterwards.
TEST_F(BuilderHostileCallsTest, EveryFunctionOfTheBuilderClassesSurvivesHostileArguments) {
    // Descriptors are read instead of the properties themselves, so a getter is not run by the
    // collecting; it has no `value` and is passed over. Only own properties are seen, not
    // inherited ones. `retain` and `release` are left out because calling them blindly would upset
    // the reference counts the rest of the test and TearDown rely on, and construction has its own
    // step further down.
    ASSERT_TRUE(
        eval("var targets = [];"
             "function collect(label, owner, self) {"
             "  Object.getOwnPropertyNames(owner).forEach(function (name) {"
             "    var d = Object.getOwnPropertyDescriptor(owner, name);"
             "    if (typeof d.value !== 'function' || name === 'constructor' || name === 'retain' ||"
             "        name === 'release') return;"
             "    targets.push({label: label + '.' + name, fn: d.value, self: self});"
             "  });"
             "}"
             "collect('lk._Reader', lk._Reader, lk._Reader);"
             "collect('reader', lk._Reader.prototype, reader);"
             "collect('mgr', lk.BuilderAnimationManager.prototype, mgr);"));
    // If the evaluation fails the text is not a number and stoi throws, which fails the test.
    const int functions = std::stoi(evalToString("targets.length"));
    // A lower bound instead of an exact count: an almost empty collection would let the loops
    // below pass while calling next to nothing.
    EXPECT_GT(functions, 60);
    nativeOf<Node>("root")->onEnter();
    for (const char* arguments : kBuilderHostileArgumentLists) {
        SCOPED_TRACE(arguments);
        for (int i = 0; i < functions; ++i) {
            // The call is built as text, for example `targets[3].fn.apply(targets[3].self, [sym,
            // sym])`, so the literals in a list are made anew for each call, while the named
            // globals in it stay shared.
            const std::string target = "targets[" + std::to_string(i) + "]";
            SCOPED_TRACE(evalToString(target + ".label"));
            // Any outcome but a crash; the same call on the wrong object too.
            outcome(target + ".fn.apply(" + target + ".self, " + arguments + ")");
            // For the manager's functions `deadMgr` is the right class without a native; for the
            // reader's functions it is the wrong class as well.
            outcome(target + ".fn.apply(deadMgr, " + arguments + ")");
            // An ASSERT, since further calls would tell nothing once the engine no longer
            // evaluates. The two traces name the argument list and the function that came just
            // before.
            ASSERT_EQ(evalToString("1 + 1"), "2");
            // Lets anything the call started run for a moment before the next call. With 61
            // functions this adds up to 3.05 seconds for one argument list.
            advance(0.05f);
        }
        // Reflect.construct spreads the list into constructor arguments, which `fn.apply` cannot
        // do for a `new` call.
        outcome("Reflect.construct(lk._Reader, " + std::string(arguments) + ")");
        outcome("Reflect.construct(lk.BuilderAnimationManager, " + std::string(arguments) + ")");
        // Objects autoreleased during one list are let go before the next list starts, so a fault
        // in their destruction shows close to the calls that made them.
        drainPool();
    }
    nativeOf<Node>("root")->onExit();
    // The reader still reads.
    EXPECT_EQ(evalToString("lk._Reader.create().load('builder/minimal').getTag()"), "1");
}

}  // namespace
}  // namespace test
}  // namespace lark
