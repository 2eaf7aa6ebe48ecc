// The builder bindings: readers made for scripts on the process-wide loader
// library (which learns the script-side layer loader), documents and scenes
// loaded with owners and parent sizes, the lists script-controlled
// documents hand over through the generated classes, documents played from
// script with a completion callback, and the script callback proxy that the
// layer loader makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBReader.h"
#include "lark/builder/NodeLoaderLibrary.h"
#include "lark/extensions/Control.h"
#include "lark/menu/MenuItem.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/manual/builder/JSLayerLoader.h"
#include "lark/scripting/js-bindings/manual/builder/LKBScriptCallbackProxy.h"
#include "tests/scripting/BuilderBindingFixture.h"

namespace lark {
namespace test {
namespace {

using larkbuilder::LKBAnimationManager;
using larkbuilder::LKBReader;
using larkbuilder::NodeLoaderLibrary;

// Drives the builder bindings from script and checks what they did on both sides, in script values
// and in the native readers, managers and proxies. Tests that play a document go through
// playDocument, which leaves `reader`, `root` and `mgr` as script globals and enters the root;
// advance() then steps the actions by hand, so timing depends on the given seconds and not on a
// clock. Script results come back as joined strings. Where a native holds script values across
// steps, compacting collections are run in between, so a reference that was not kept up to date
// would show.
TEST_F(BuilderBindingTest, CreateGivesDistinctReadersOnTheOneLibraryWithTheFirstLayerLoader) {
    ASSERT_TRUE(eval("var first = lk._Reader.create();"));
    larkbuilder::NodeLoader* layerLoader = NodeLoaderLibrary::getInstance()->findLoader("");
    ASSERT_NE(dynamic_cast<JSLayerLoader*>(layerLoader), nullptr);
    ASSERT_TRUE(eval("var second = lk._Reader.create();"));
    EXPECT_EQ(evalToString("[first instanceof lk._Reader, second instanceof lk._Reader, first === second]"),
              "true,true,false");
    EXPECT_EQ(NodeLoaderLibrary::getInstance()->findLoader(""), layerLoader);
    auto* first = nativeOf<LKBReader>("first");
    auto* second = nativeOf<LKBReader>("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getNodeLoaderLibrary(), NodeLoaderLibrary::getInstance());
    EXPECT_EQ(second->getNodeLoaderLibrary(), NodeLoaderLibrary::getInstance());
    // A reader lives while the frame does, unless the script keeps it.
    ASSERT_TRUE(eval("second.retain();"));
    drainPool();
    EXPECT_EQ(thrownBy("first.load('builder/minimal')"), "Invalid Native Object");
    EXPECT_EQ(evalToString("second.load('builder/minimal').getTag()"), "1");
    ASSERT_TRUE(eval("second.release();"));
}

TEST_F(BuilderBindingTest, FunctionsAreReadOnlyPermanentWithTwoDeclaredArguments) {
    for (const char* owner : {"lk._Reader", "lk._Reader.prototype", "lk.BuilderAnimationManager.prototype"}) {
        SCOPED_TRACE(owner);
        // Looks at own properties alone, so an inherited function is not reported. Each one found
        // gives its name, writable, configurable and declared argument count, as in "load false
        // false 2".
        const std::string described = evalToString(
            "(function (o) { return ['create', 'loadScene', 'load', 'setCompletedAnimationCallback']"
            ".filter(function (n) { return Object.getOwnPropertyDescriptor(o, n); })"
            ".map(function (n) { var d = Object.getOwnPropertyDescriptor(o, n);"
            "  return n + ' ' + d.writable + ' ' + d.configurable + ' ' + d.value.length; }).join(); })(" +
            std::string(owner) + ")");
        // The expected text also fixes where each function lives: a name missing from it must not
        // be an own property of that object. So create and loadScene sit on the constructor, and
        // load on the prototype.
        const std::string expected =
            std::string(owner) == "lk._Reader"             ? "create false false 2,loadScene false false 2"
            : std::string(owner) == "lk._Reader.prototype" ? "load false false 2"
                                                           : "setCompletedAnimationCallback false false 2";
        EXPECT_EQ(described, expected);
    }
}

TEST_F(BuilderBindingTest, LoadTakesAnOwnerOnlyWhenItHasANativeAndAParentSize) {
    ASSERT_TRUE(eval("var reader = lk._Reader.create(); var owner = lk.Node.create();"));
    // The name works with or without its extension. A document that cannot be found throws
    // nothing; its empty result becomes an empty item when the array is joined, which leaves the
    // trailing comma in "1,1,".
    EXPECT_EQ(
        evalToString("[reader.load('builder/minimal').getTag(), reader.load('builder/minimal.lkbi').getTag(),"
                     " reader.load('builder/nowhere')]"),
        "1,1,");
    // A plain object is no owner; the document still reads.
    EXPECT_EQ(evalToString("[reader.load('builder/minimal', {plain: true}).getTag(), reader.getOwner()]"),
              "1,");
    // An owner with a native comes back as the very same script object, not as a second wrapper
    // around the same node.
    EXPECT_EQ(evalToString("reader.load('builder/minimal', owner) !== null && reader.getOwner() === owner"),
              "true");
    // A root sized in percent of its container takes the parent size.
    EXPECT_EQ(evalToString("(function () { var root = reader.load('builder/placement', null,"
                           " {width: 200, height: 120}); var size = root.getContentSize();"
                           " return size.width + ' ' + size.height; })()"),
              "200 120");
    // Without a parent size the window takes its place, so the expected text is taken from the
    // director. The casts drop the decimals that std::to_string would print for a float, which
    // matches script's number format as long as the window has whole-number sizes.
    const Size window = Director::getInstance()->getWinSize();
    EXPECT_EQ(evalToString("(function () { var size = reader.load('builder/placement').getContentSize();"
                           " return size.width + ' ' + size.height; })()"),
              std::to_string(int(window.width)) + " " + std::to_string(int(window.height)));
}

TEST_F(BuilderBindingTest, LoadSceneNeedsAReaderAsThisAndANativeOwner) {
    ASSERT_TRUE(eval("var reader = lk._Reader.create(); var owner = lk.Node.create();"));
    // loadScene sits on the constructor but takes its reader from `this`, hence the call(reader,
    // ...) form. The document's root becomes a direct child of the new scene.
    EXPECT_EQ(
        evalToString("(function () { var scene = lk._Reader.loadScene.call(reader, 'builder/minimal');"
                     " return [scene instanceof lk.Scene, scene.getChildByTag(1).getParent() === scene];"
                     " })()"),
        "true,true");
    EXPECT_EQ(
        evalToString("lk._Reader.loadScene.call(reader, 'builder/minimal', owner, {width: 10, height: 10})"
                     " instanceof lk.Scene"),
        "true");
    // A missing document is reported by null here, not by an error.
    EXPECT_EQ(evalToString("lk._Reader.loadScene.call(reader, 'builder/nowhere')"), "null");
    // Stricter than load, which reads the document and ignores an owner that has no native; here
    // the same plain object raises an error.
    EXPECT_EQ(thrownBy("lk._Reader.loadScene.call(reader, 'builder/minimal', {plain: true})"),
              "Invalid Native Object");
    // Called as a method of lk._Reader, `this` has no native.
    EXPECT_EQ(thrownBy("lk._Reader.loadScene('builder/minimal')"), "Invalid Native Object");
}

TEST_F(BuilderBindingTest, ScriptControlledDocumentsHandTheirListsToTheScript) {
    // The reader holds the lists meant for the owner and the manager those meant for the document,
    // so both are fetched. tags() reduces nodes to their tags, which makes the order of a list
    // visible in the compared text.
    ASSERT_TRUE(
        eval("var reader = lk._Reader.create(); var root = reader.load('builder/script');"
             "var mgr = reader.getAnimationManager();"
             "function tags(nodes) { return nodes.map(function (n) { return n.getTag(); }).join(' '); }"));
    EXPECT_EQ(evalToString("reader.isScriptControlled()"), "true");
    // Names and nodes are parallel lists matched by index: playItem belongs to the node tagged 3
    // and nestedButton to the one tagged 51.
    EXPECT_EQ(
        evalToString("reader.getOwnerOutletNames().join(' ') + '/' + tags(reader.getOwnerOutletNodes())"),
        "playItem nestedButton/3 51");
    // Three parallel lists this time. Read by index, onPlay goes with node 3 and event value 1,
    // onPress with node 4 and 32, and onNested with node 51 and 4.
    EXPECT_EQ(
        evalToString("reader.getOwnerCallbackNames().join(' ') + '/' + tags(reader.getOwnerCallbackNodes())"
                     " + '/' + reader.getOwnerCallbackControlEvents().join(' ')"),
        "onPlay onPress onNested/3 4 51/1 32 4");
    EXPECT_EQ(
        evalToString("mgr.getDocumentOutletNames().join(' ') + '/' + tags(mgr.getDocumentOutletNodes())"),
        "pressButton/4");
    // These strings, prefix included, are the keys that setCallFunc takes, as the next test shows
    // with '1:onStart' and '2:onDone'.
    EXPECT_EQ(evalToString("mgr.getKeyframeCallbacks().join(' ') + '/' + mgr.getDocumentControllerName()"),
              "1:onStart 2:onDone/IntroController");
    // Every document root beside its manager, the nested one's too (tagged
    // as its placeholder was).
    EXPECT_EQ(
        evalToString("(function () { var nodes = reader.getNodesWithAnimationManagers();"
                     " var managers = reader.getAnimationManagersForNodes();"
                     " var paired = nodes.every(function (n, i) { return n.getUserObject() === managers[i]"
                     "   && managers[i] instanceof lk.BuilderAnimationManager; });"
                     " var sorted = nodes.map(function (n) { return n.getTag(); }).sort(function (a, b) {"
                     "   return a - b; });"
                     " return [sorted.join(' '), managers.length, paired, root.getUserObject() === mgr];"
                     " })()"),
        "1 5,2,true,true");
}

TEST_F(BuilderBindingTest, AScriptControlledDocumentPlaysFromScriptWithItsKeyframeCallbacks) {
    // playDocument runs this script before it enters the root, so the keyframe functions and the
    // completion callback are in place before the first action step.
    ASSERT_NE(
        playDocument("builder/script",
                     "var heard = [];"
                     "mgr.setCallFunc(lk.CallFunc.create(function () { heard.push('start'); }), '1:onStart');"
                     "mgr.setCallFunc(lk.CallFunc.create(function () { heard.push('done'); }), '2:onDone');"
                     "var listener = {name: 'listener'};"
                     "mgr.setCompletedAnimationCallback(listener, function () {"
                     "  heard.push(this.name + ' ' + mgr.getLastCompletedSequenceName()); });"
                     "mgr.runAnimationsForSequenceNamed('intro');"),
        nullptr);
    // Moving collections between installing and completing move nothing
    // the callbacks depend on.
    compactingGC();
    // A step of zero seconds is enough to fire the callback at the very start of the sequence, and
    // nothing later.
    advance(0.0f);
    EXPECT_EQ(evalToString("heard.join()"), "start");
    advance(1.5f);
    EXPECT_EQ(evalToString("heard.join()"), "start,done");
    compactingGC();
    // Brings the elapsed time to 2.1 seconds. The sequence was not yet complete at 1.5, so the
    // completion callback is heard in this step, with the listener as `this` and "intro" already
    // recorded as the last completed sequence.
    advance(0.6f);
    EXPECT_EQ(evalToString("heard.join()"), "start,done,listener intro");
    // Nothing is chained after intro, so no sequence is running once it has completed.
    EXPECT_EQ(evalToString("mgr.getRunningSequenceName()"), "null");
}

TEST_F(BuilderBindingTest, CompletionCallbacksRunOncePerCompletionAndTheLastInstalledWins) {
    // Only a this-object: nothing is called.
    ASSERT_NE(playDocument("builder/sequences",
                           "var heard = []; mgr.setCompletedAnimationCallback({});"
                           "mgr.runAnimationsForSequenceNamed('turn');"),
              nullptr);
    advance(0.0f);
    advance(1.1f);
    // The completed name proves that the sequence did end, so the empty list means that no
    // callback was called and not that the time was too short.
    EXPECT_EQ(evalToString("heard.length + ' ' + mgr.getLastCompletedSequenceName()"), "0 turn");
    // The self-chained sequence: one call per pass, after the next started.
    ASSERT_TRUE(
        eval("var first = {n: 'first'}; var second = {n: 'second'};"
             "mgr.setCompletedAnimationCallback(first, function () { heard.push(this.n); });"
             "mgr.setCompletedAnimationCallback(second, function () {"
             "  heard.push(this.n + ' ' + mgr.getRunningSequenceName()); });"
             "mgr.runAnimationsForSequenceNamed('loop');"));
    // 35 frames of 0.1 make 3.5 seconds, in which the sequence completes three times. Small frames
    // let each new pass get going before the next completion is due. `first` is not heard at all,
    // because its callback was replaced before the sequence began.
    for (int i = 0; i < 35; ++i) advance(0.1f);
    EXPECT_EQ(evalToString("heard.join()"), "second loop,second loop,second loop");
    // Without a this-object (null) nothing is called either.
    ASSERT_TRUE(
        eval("heard = []; mgr.setCompletedAnimationCallback(null, function () { heard.push('x'); });"));
    advance(1.0f);
    EXPECT_EQ(evalToString("heard.length"), "0");
}

TEST_F(BuilderBindingTest, CallbacksThatReplaceThemselvesOrThrowLeaveThePlaybackGoing) {
    Node* root = playDocument("builder/sequences",
                              "var heard = []; var me = {};"
                              "mgr.setCompletedAnimationCallback(me, function () { heard.push('one');"
                              "  mgr.setCompletedAnimationCallback(me, function () { heard.push('two');"
                              "    throw new Error('thrown'); });"
                              "});"
                              "mgr.runAnimationsForSequenceNamed('loop');");
    ASSERT_NE(root, nullptr);
    // The log may already hold entries, so the errors thrown below are counted from this point.
    const size_t errorsBefore = _host->errorLog().errorCount();
    for (int i = 0; i < 35; ++i) advance(0.1f);
    // The first completion runs 'one', which installs its replacement while it is itself still
    // running; the second and third run 'two'. The replacement takes effect from the next
    // completion, not within the current one.
    EXPECT_EQ(evalToString("heard.join()"), "one,two,two");
    // One logged error for each of the two calls that threw. The errors end in the log and do not
    // stop the frames that follow.
    EXPECT_EQ(_host->errorLog().errorCount(), errorsBefore + 2);
    // The chain goes on whatever the callback did: after two throws the sequence is still running.
    EXPECT_STREQ(dynamic_cast<LKBAnimationManager*>(root->getUserObject())->getRunningSequenceName(), "loop");
}

// The boot scripts keep what a native holds linked to its owner's script
// object; a replaced callback's function and this-object are unlinked, so
// they do not pile up on the manager.
TEST_F(BuilderBindingTest, ReplacedCallbacksLetGoOfTheManagersScriptObject) {
    // Replaces the two link hooks with ones that keep a plain list, so the links can be counted. A
    // target is entered once however often it is registered. The loop installs five pairs, each
    // with a fresh object and function, which would leave ten entries behind if replaced pairs
    // stayed linked.
    ASSERT_NE(playDocument("builder/sequences",
                           "var links = []; jsb = this.jsb || {}; this.jsb = jsb;"
                           "jsb.registerNativeRef = function (owner, target) {"
                           "  if (links.indexOf(target) < 0) links.push(target); };"
                           "jsb.unregisterNativeRef = function (owner, target) {"
                           "  var at = links.indexOf(target); if (at >= 0) links.splice(at, 1); };"
                           "var me = {}; for (var i = 0; i < 5; ++i) {"
                           "  mgr.setCompletedAnimationCallback({}, function () {}); }"
                           "var last = function () {}; mgr.setCompletedAnimationCallback(me, last);"),
              nullptr);
    // Two entries remain out of the twelve linked in all, and they are the last pair itself.
    EXPECT_EQ(
        evalToString("links.length + ' ' + (links.indexOf(me) >= 0) + ' ' + (links.indexOf(last) >= 0)"),
        "2 true true");
    // The same pair installed again stays linked.
    ASSERT_TRUE(eval("mgr.setCompletedAnimationCallback(me, last);"));
    // The list does not count repeats, so one unregister drops a target however often it was
    // registered. If the old pair were unlinked after the new one had been linked, this would give
    // 0.
    EXPECT_EQ(evalToString("links.length"), "2");
}

TEST_F(BuilderBindingTest, ACallbackThatIsNotAFunctionIsRefusedWhereItIsHandedOver) {
    // The script catches the error itself, so the document goes on to play. The error has to come
    // from the install call for `refused` to be filled at all.
    ASSERT_NE(playDocument("builder/sequences",
                           "var refused = '';"
                           "try { mgr.setCompletedAnimationCallback({}, 5); } catch (e) {"
                           "  refused = e.name + ': ' + e.message; }"
                           "mgr.runAnimationsForSequenceNamed('turn');"),
              nullptr);
    EXPECT_EQ(
        evalToString("refused"),
        "TypeError: BuilderAnimationManager.setCompletedAnimationCallback: argument 2 must be a function or "
        "null");
    // Nothing is left to fail when the sequence completes.
    const size_t errorsBefore = _host->errorLog().errorCount();
    // The zero step starts the sequence and the next one carries it past its end, as in the
    // earlier test that plays "turn".
    advance(0.0f);
    advance(1.1f);
    EXPECT_EQ(_host->errorLog().errorCount(), errorsBefore);
    // Shows that the completion was really reached, without which the unchanged error count would
    // prove nothing.
    EXPECT_EQ(evalToString("mgr.getLastCompletedSequenceName()"), "turn");
}

TEST_F(BuilderBindingTest, TheScriptLayerLoaderMakesCallbackProxiesThatTakeOutletsAndCallbacks) {
    // The document's root node is itself the proxy, hence the cast from Node. The owner also has
    // an onTap that records 'tap', so a handler that called the wrong function would show up in
    // `calls`.
    auto* proxy = dynamic_cast<LKBScriptCallbackProxy*>(
        playDocument("builder/script-layer",
                     "var calls = []; var owner = {onPress: function () {"
                     "  calls.push(this === owner); }, onTap: function () { calls.push('tap'); }};"));
    ASSERT_NE(proxy, nullptr);
    // Both names resolved through the root; the last one stays.
    EXPECT_EQ(proxy->getCallbackName(), "onPress");
    // The menu item lies one level deeper than the button: it is child 3 of node 2, while the
    // button is a direct child of the root.
    auto* item = dynamic_cast<MenuItem*>(proxy->getChildByTag(2)->getChildByTag(3));
    auto* button = dynamic_cast<extension::Control*>(proxy->getChildByTag(4));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(button, nullptr);
    // The loader's proxy has no owner: its handlers call nothing.
    const size_t errorsBefore = _host->errorLog().errorCount();
    item->activate();
    button->sendActionsForControlEvents(extension::Control::LIFT_WITHIN);
    EXPECT_EQ(evalToString("calls.length"), "0");
    // With an owner (as a clone carries one over), both call owner.onPress.
    {
        // Calling the engine directly needs the global's realm to be entered first. The values are
        // held in rooted variables so that a collection can find and update them; the block ends
        // the realm and the roots before the collection below.
        JSContext* context = cx();
        JS::RootedObject globalObject(context, global());
        JSAutoRealm realm(context, globalObject);
        JS::RootedValue owner(context);
        ASSERT_TRUE(JS_GetProperty(context, globalObject, "owner", &owner));
        proxy->setOwner(owner);
    }
    // May move the owner object in memory, so the handlers below work only if the proxy's stored
    // value is kept alive and updated.
    compactingGC();
    item->activate();
    button->sendActionsForControlEvents(extension::Control::LIFT_WITHIN);
    // Each `true` is a call to onPress with the owner as `this`. The menu item does not reach
    // onTap, because the proxy keeps a single callback name and onPress was the last one stored.
    EXPECT_EQ(evalToString("calls.join()"), "true,true");
    auto* clone = dynamic_cast<LKBScriptCallbackProxy*>(proxy->cloneResolver());
    ASSERT_NE(clone, nullptr);
    // The clone takes over the owner but not the callback name, so it has to resolve a name of its
    // own before its handlers have something to call.
    EXPECT_TRUE(clone->getOwner() == proxy->getOwner());
    EXPECT_EQ(clone->getCallbackName(), "");
    // The clone comes with a reference that belongs to the caller, so it is given back here.
    clone->release();
    EXPECT_EQ(_host->errorLog().errorCount(), errorsBefore);
}

struct CallbackNameCase {
    const char* given;
    const char* stored;
};

// Colons go wherever they stand, not just at the end: "a:b::c:" loses all four and becomes "abc",
// and ":" leaves nothing.
const CallbackNameCase kCallbackNames[] = {
    {"onTap:", "onTap"}, {"onTap", "onTap"}, {"on:Press:", "onPress"},
    {"a:b::c:", "abc"},  {":", ""},          {"", ""},
};

TEST_F(BuilderBindingTest, SelectorNamesAreStoredWithoutTheirColons) {
    LKBScriptCallbackProxy* proxy = LKBScriptCallbackProxy::create();
    ASSERT_NE(proxy, nullptr);
    for (const CallbackNameCase& row : kCallbackNames) {
        SCOPED_TRACE(row.given);
        // A handler is returned for every name in the table, even one with nothing left after the
        // colons. Both resolvers store into the same name, so the stored text is checked after
        // each of them.
        EXPECT_NE(proxy->resolveMenuItemSelector(nullptr, row.given), nullptr);
        EXPECT_EQ(proxy->getCallbackName(), row.stored);
        EXPECT_NE(proxy->resolveControlSelector(nullptr, row.given), nullptr);
        EXPECT_EQ(proxy->getCallbackName(), row.stored);
    }
    // Call function selectors are not resolved by the proxy at all, whatever the name.
    EXPECT_EQ(proxy->resolveCallFuncSelector(nullptr, "anything"), nullptr);
    // The proxy reports an outlet as taken but a custom property as not taken, and a null target
    // makes no difference to either answer.
    EXPECT_TRUE(proxy->assignMemberVariable(nullptr, "outlet", proxy));
    EXPECT_FALSE(proxy->assignCustomProperty(nullptr, "custom", Value(1)));
}

}  // namespace
}  // namespace test
}  // namespace lark
