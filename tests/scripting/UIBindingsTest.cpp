// The `lkui` module: the generated widget classes, a layout parameter's
// margin as a record, and script objects as edit-box delegates.
#include <gtest/gtest.h>

#include <string>

#include "lark/platform/ios/EditBoxCompanion.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_ui_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/ui/JSBUIBindings.h"
#include "lark/ui/EditBox.h"
#include "lark/ui/LayoutParameter.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/scripting/GLGeneratedModuleFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SolidImageFile.h"

namespace lark {
namespace test {
namespace {

// Runs script snippets against the `lkui` bindings and compares what script reads back with what
// the native objects hold. The fixture passes native objects to script by name with `expose`, and
// `nativeOf` goes the other way, so a test can look at both sides of one object. Script globals
// carry state from one eval to the next, so the order of evals within a test matters. The edit-box
// tests play the platform's text widget by calling the box's input side directly; no real keyboard
// input is involved.
class UIBindingsTest : public GLGeneratedModuleTest {
protected:
    std::vector<JSRegistrationFunction> moreRegistrations() override {
        return {register_all_lark_ui, register_lark_js_ui};
    }

    // Makes `native` the script global `name`.
    void expose(const char* name, Ref* native, const char* typeName) {
        JSContext* context = cx();
        JS::RootedObject globalObject(context, global());
        // The realm is entered before the wrapper is made, so the wrapper and the property set
        // below belong to the fixture's global. The rooted handles keep both valid if the
        // collector moves objects meanwhile.
        JSAutoRealm realm(context, globalObject);
        JS::RootedValue value(context);
        jsb_set_ref_result(context, native, typeName, &value);
        // ASSERT ends only this helper, not the test that called it; it also requires the helper
        // to return void.
        ASSERT_TRUE(value.isObject());
        ASSERT_TRUE(JS_SetProperty(context, globalObject, name, value));
    }

    // An edit box on an empty background, as `box` in script; its input
    // side answers as the platform's text widget would.
    ui::EditBox* makeEditBox() {
        ui::EditBox* box = ui::EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // null is returned. Callers check for null before they go on.
        if (box == nullptr) {
            ADD_FAILURE() << "no edit box";
            return nullptr;
        }
        expose("box", box, "lark::ui::EditBox");
        return box;
    }

    // Cross-casts the box's implementation object to the interface the platform's text widget
    // talks to. The result is null if the implementation does not provide that interface, so tests
    // that dispatch events depend on one that does.
    static EditBoxCompanionClient* input(ui::EditBox* box) {
        return dynamic_cast<EditBoxCompanionClient*>(box->getImpl());
    }

    // Reads the stored margin past the script getter, so a test can tell what was stored from how
    // it is converted back.
    ui::Margin margin(const char* name) { return nativeOf<ui::LayoutParameter>(name)->getMargin(); }
};

TEST_F(UIBindingsTest, WidgetsAreMadeAndLaidOutFromScript) {
    // One script builds the whole tree, so a failure in any of these calls fails the eval before
    // the checks below run.
    ASSERT_TRUE(eval(
        "var layout = lkui.Layout.create(); layout.setContentSize({width: 300, height: 200});"
        "layout.setLayoutType(1);"
        "var button = lkui.Button.create(); layout.addChild(button);"
        "var p = lkui.LinearLayoutParameter.create(); p.setMargin({left: 5, top: 7, right: 0, bottom: 0});"
        "button.setLayoutParameter(p); layout.forceDoLayout();"));
    // `typeof` on a missing property gives 'undefined' instead of throwing, so the last entry can
    // check that a class is absent from the module.
    EXPECT_EQ(evalToString("[layout instanceof lkui.Widget, button instanceof lkui.Widget,"
                           " typeof lkui.ScrollView.create, typeof lkui.RichText.create,"
                           " typeof lkui.TextField.create, typeof lkui.EditBox.create,"
                           " typeof lkui.UILKTextField].join()"),
              "true,true,function,function,function,function,undefined");
    // The 7 has passed from script record to native margin and back, with a layout pass in
    // between.
    EXPECT_EQ(evalToString("button.getLayoutParameter().getMargin().top"), "7");
}

// What an image widget shows reaches scripts as {type, file, plist}, and
// the widget helper's functions find widgets in a script-built tree.
TEST_F(UIBindingsTest, ImageRecordsAndTheHelperReachScripts) {
    // The image has to be on disk before the button is created from its bare file name.
    writeSolidImage(_dir / "normal.png", 8, Color4B(200, 0, 0, 255));
    ASSERT_TRUE(eval(
        "var button = lkui.Button.create('normal.png');"
        "var image = new lkui.ImageView();"
        "var root = lkui.Layout.create(); root.addChild(button); button.setName('ok'); button.setTag(12);"));
    EXPECT_EQ(evalToString("JSON.stringify(button.getNormalFile())"),
              R"({"type":0,"file":"normal.png","plist":""})");
    // A state that has no image still yields a full record with empty strings, not null, so
    // scripts can read its fields without a check.
    EXPECT_EQ(evalToString("JSON.stringify(button.getPressedFile())"), R"({"type":0,"file":"","plist":""})");
    EXPECT_EQ(evalToString("JSON.stringify(image.getRenderFile())"), R"({"type":0,"file":"","plist":""})");
    // An unknown name finds nothing, which `join` prints as an empty entry, hence the two commas
    // in a row. The substring starts at character 1 and takes 3 characters: 'éll' out of 'héllo'.
    // The é takes two bytes in UTF-8, so counting bytes would give a different result.
    EXPECT_EQ(evalToString("[lkui.Helper.seekWidgetByName(root, 'ok') === button,"
                           " lkui.Helper.seekWidgetByTag(root, 12) === button,"
                           " lkui.Helper.seekWidgetByName(root, 'none'),"
                           " lkui.Helper.getSubStringOfUTF8String('h\u00e9llo', 1, 3)].join()"),
              "true,true,,\xc3\xa9ll");
}

// The widgets' own life-cycle bindings are the engine's steps: a widget
// without a script override enters natively, one with an override that
// calls the binding enters once.
TEST_F(UIBindingsTest, WidgetLifeCycleStepsAreNotTakenForScriptOverrides) {
    // Taken before the script runs, so the comparison at the end counts only errors logged by this
    // test's own steps.
    const size_t errorsBefore = _host->errorLog().errorCount();
    // Neither widget is given a parent, so the script's `retain` holds the natives while C++ calls
    // them below. The two `release` calls at the end balance it.
    ASSERT_TRUE(eval(
        "var plain = lkui.Button.create(); plain.retain(); var steps = [];"
        "var custom = lkui.Layout.create(); custom.retain();"
        "custom.onEnter = function () { steps.push('script'); lkui.Layout.prototype.onEnter.call(this); };"
        "custom.cleanup = function () { steps.push('cleanup'); lkui.Layout.prototype.cleanup.call(this); "
        "};"));
    auto* plain = nativeOf<ui::Widget>("plain");
    auto* custom = nativeOf<ui::Widget>("custom");
    // The steps are called from C++, as the engine would, so a script override has to be looked up
    // from the native side.
    plain->onEnter();
    custom->onEnter();
    plain->cleanup();
    custom->cleanup();
    EXPECT_TRUE(plain->isRunning());
    EXPECT_TRUE(custom->isRunning());
    // Each override ran once. If the prototype's binding led back to the override, a step would
    // repeat or the calls would not end.
    EXPECT_EQ(evalToString("steps.join()"), "script,cleanup");
    EXPECT_EQ(_host->errorLog().errorCount(), errorsBefore);
    // Each `onEnter` is matched by an `onExit` before the last references are dropped.
    plain->onExit();
    custom->onExit();
    ASSERT_TRUE(eval("plain.release(); custom.release();"));
}

// The same setter is tried through three parameter classes and three argument forms. Separate
// arguments are converted to numbers, so '2.5' is stored as 2.5, while a record holding a string
// is refused, as the fault table shows.
TEST_F(UIBindingsTest, RecordAndFourNumbersStoreTheSameMargin) {
    ASSERT_TRUE(
        eval("var a = lkui.LayoutParameter.create(); a.setMargin({left: 1, top: 2, right: 3, bottom: 4});"
             "var b = lkui.RelativeLayoutParameter.create(); b.setMargin(1, 2, 3, 4);"
             "var c = lkui.LinearLayoutParameter.create(); c.setMargin('1', '2.5', '3', '4');"));
    EXPECT_EQ(margin("a"), ui::Margin(1, 2, 3, 4));
    EXPECT_EQ(margin("b"), ui::Margin(1, 2, 3, 4));
    EXPECT_EQ(margin("c"), ui::Margin(1, 2.5f, 3, 4));
    // The key order is part of what scripts see: `JSON.stringify` writes keys in this order.
    EXPECT_EQ(evalToString("Object.keys(a.getMargin()).join()"), "left,top,right,bottom");
    EXPECT_EQ(evalToString("JSON.stringify(c.getMargin())"), R"({"left":1,"top":2.5,"right":3,"bottom":4})");
}

// A script call that must throw, with the exact message expected. The calls refer to a global `p`,
// which the test has to create first.
struct MarginFault {
    const char* call;
    const char* thrown;
};

// The message depends on where a call is refused. A wrong number of arguments, a single argument
// that is no complete numeric record, and a receiver without the right native object each have
// their own text. In the two rows where the script's own getter or `valueOf` throws, that error
// must come through unchanged instead of being replaced by the binding's.
const MarginFault kMarginFaults[] = {
    {"p.setMargin(5)", "js_lark_LayoutParameter_setMargin : Error processing arguments"},
    {"p.setMargin(null)", "js_lark_LayoutParameter_setMargin : Error processing arguments"},
    {"p.setMargin('left')", "js_lark_LayoutParameter_setMargin : Error processing arguments"},
    {"p.setMargin({left: 1, top: '2', right: 3, bottom: 4})",
     "js_lark_LayoutParameter_setMargin : Error processing arguments"},
    {"p.setMargin({left: 1, top: 2, right: 3})",
     "js_lark_LayoutParameter_setMargin : Error processing arguments"},
    {"p.setMargin({get left() { throw new Error('getter'); }})", "getter"},
    {"p.setMargin(1, 2)", "Invalid number of arguments"},
    {"p.setMargin()", "Invalid number of arguments"},
    {"p.setMargin(1, 2, 3, {valueOf: function () { throw new Error('number'); }})", "number"},
    {"p.getMargin(1)", "Invalid number of arguments"},
    {"p.setMargin.call({}, 1, 2, 3, 4)", "Invalid Native Object"},
    {"p.getMargin.call(lkui.Button.create())", "Invalid Native Object"},
};

TEST_F(UIBindingsTest, AMarginThatIsNotFourNumbersIsRefusedAndLeavesTheMarginAlone) {
    // 9, 8, 7 and 6 occur in none of the refused calls, so a setter that stored some sides before
    // failing would show up.
    ASSERT_TRUE(eval("var p = lkui.LayoutParameter.create(); p.setMargin(9, 8, 7, 6);"));
    // The rows share one `p` on purpose: each refused call has to leave it as it was for the next
    // row.
    for (const MarginFault& row : kMarginFaults) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(thrownBy(row.call), row.thrown);
        EXPECT_EQ(margin("p"), ui::Margin(9, 8, 7, 6));
    }
}

// The failure's log line names the binding; the message is the bare text.
TEST_F(UIBindingsTest, AMarginOfNoParameterIsLoggedUnderTheBindingsName) {
    ASSERT_TRUE(eval("var p = lkui.LayoutParameter.create();"));
    // Declared after the setup, so the captured lines come from the refused call.
    test::LogCapture logs;
    EXPECT_EQ(thrownBy("p.setMargin.call({}, 1, 2, 3, 4)"), "Invalid Native Object");
    EXPECT_TRUE(logs.contains("Function: js_lark_LayoutParameter_setMargin"));
    EXPECT_FALSE(logs.contains("js_lark_LayoutParameter_setMargin : Invalid Native Object"));
}

// Three delegates are installed in turn, each with a different set of handlers. 'a' goes to
// `first`; `second` hears the beginning, 'ab', the end and the return; 'abc' finds no text handler
// in `onlyReturn` and is skipped without an error.
TEST_F(UIBindingsTest, EditBoxDelegatesHearTheWholeTextAndOnlyTheLastOneInstalled) {
    ui::EditBox* box = makeEditBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(
        eval("var heard = [];"
             "var first = { editBoxTextChanged: function (b, text) { heard.push('first ' + text); } };"
             "var second = { editBoxEditingDidBegin: function (b) { heard.push('began ' + (b === box)); },"
             "  editBoxTextChanged: function (b, text) { heard.push('changed ' + text); },"
             "  editBoxEditingDidEnd: function () { heard.push('ended'); },"
             "  editBoxReturn: function () { heard.push('return'); } };"
             "var onlyReturn = { editBoxReturn: function () { heard.push('only return'); } };"
             "box.setDelegate(first);"));
    input(box)->dispatchTextChanged("a");
    ASSERT_TRUE(eval("box.setDelegate(second);"));
    input(box)->dispatchEditingBegan();
    input(box)->dispatchTextChanged("ab");
    // A single end of editing yields two script calls, the end and then the return.
    input(box)->dispatchEditingEnded("ab", 0);
    ASSERT_TRUE(eval("box.setDelegate(onlyReturn);"));
    input(box)->dispatchTextChanged("abc");
    input(box)->dispatchEditingEnded("abc", 0);
    EXPECT_EQ(evalToString("heard.join('|')"), "first a|began true|changed ab|ended|return|only return");
    EXPECT_EQ(evalToString("box._delegate === onlyReturn"), "true");
    // The native delegate is also the box's user object, seen through a different base class, so a
    // cross-cast is needed before the two pointers can be compared.
    EXPECT_EQ(box->getDelegate(), box->getUserObject() != nullptr
                                      ? dynamic_cast<ui::EditBoxDelegate*>(box->getUserObject())
                                      : nullptr);
}

// A script that replaces the box's user object takes its delegate away: the
// box stops calling it instead of calling a freed object.
TEST_F(UIBindingsTest, ADelegateItsUserObjectReleasedIsNoLongerCalled) {
    ui::EditBox* box = makeEditBox();
    ASSERT_NE(box, nullptr);
    // The user object is cleared first, then the delegate is set to null with no user object left,
    // and finally a plain node takes the slot. Each step has to work in the state the one before
    // it left.
    ASSERT_TRUE(eval(
        "var heard = 0; box.setDelegate({ editBoxTextChanged: function () { ++heard; } });"
        "box.setUserObject(null); box.setDelegate.call(box, null); box.setUserObject(lk.Node.create());"));
    // The user object let go while script ran goes at the frame's end, and
    // takes itself out of the box as it goes (the box kept past it).
    box->retain();
    drainPool();
    EXPECT_EQ(box->getDelegate(), nullptr);
    // Nothing in the box refers to the script object now, so the collection is free to reclaim it.
    // An event sent afterwards would expose a pointer that had been left behind.
    compactingGC();
    input(box)->dispatchTextChanged("x");
    EXPECT_EQ(evalToString("heard"), "0");
    // The refusals cover the argument count, the argument type and the receiver, in that order;
    // null is accepted, as the script above shows, but a number is not.
    EXPECT_EQ(thrownBy("box.setDelegate()"), "wrong number of arguments: 0, was expecting 1");
    EXPECT_EQ(thrownBy("box.setDelegate(5)"), "EditBox.setDelegate: argument 1 must be an object or null");
    EXPECT_EQ(thrownBy("box.setDelegate.call(lkui.Button.create(), {})"), "Invalid Native Object");
    box->release();
}

// The delegate object moves with the collector: the delegate still reaches it.
TEST_F(UIBindingsTest, DelegatesSurviveACompactingCollection) {
    ui::EditBox* box = makeEditBox();
    ASSERT_NE(box, nullptr);
    // The delegate is made inside a function after 5000 short-lived objects, so it has neighbours
    // to be moved past and no script variable naming it. Clearing `_delegate` removes the
    // script-side property too, which leaves the native delegate to keep the object alive and
    // follow its move.
    ASSERT_TRUE(
        eval("var texts = []; (function () { var garbage = []; for (var i = 0; i < 5000; ++i) "
             "garbage.push({i: i});"
             " box.setDelegate({ editBoxTextChanged: function (b, t) { texts.push(t); } }); })();"
             "box._delegate = null;"));
    compactingGC();
    input(box)->dispatchTextChanged("moved");
    EXPECT_EQ(evalToString("texts.join()"), "moved");
}

}  // namespace
}  // namespace test
}  // namespace lark
