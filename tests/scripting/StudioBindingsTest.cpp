// The editor components on `lks`: scripts make them, read and set what they
// hold, and the natives they stand for are the components themselves.
#include <gtest/gtest.h>

#include "lark/base/Scheduler.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Component.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_larkstudio_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/ComAttribute.h"
#include "lark/studio/ComAudio.h"
#include "lark/studio/ComController.h"
#include "lark/studio/ComRender.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/timeline/ActionTimeline.h"
#include "lark/studio/timeline/SkeletonNode.h"
#include "lark/ui/Layout.h"
#include "tests/scripting/GeneratedModuleFixture.h"

namespace lark {
namespace test {
namespace {

// Runs the generated bindings on a started host. The hand-written `lks` registration is not in the
// list, so the tests here can use only what the generated modules provide.
class StudioBindingsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        writeFile("script/jsb_prepare.js", kGeneratedModulePrepare);
        // The `lk` classes are registered before the `lks` ones because the editor components
        // build on them: a component's base hooks, for instance, are those of `lk.Component`. The
        // prepare script is written first so that it is there when the host starts.
        ASSERT_TRUE(startInstalledHost({register_all_lark, register_lark_js_core, register_all_larkstudio})
                        ->isLive());
    }
};

TEST_F(StudioBindingsTest, ScriptsMakeTheThreeComponentsUnderTheirNames) {
    ASSERT_TRUE(
        eval("var audio = lks.ComAudio.create();"
             "var controller = lks.ComController.create();"
             "var attribute = lks.ComAttribute.create();"));
    EXPECT_EQ(evalToString("[audio.getName(), controller.getName(), attribute.getName()].join()"),
              "LKComAudio,LKComController,LKComAttribute");
    // The typed lookups show that each script object stands for a native of the component's own
    // class, not just for some component.
    EXPECT_NE(nativeOf<larkstudio::ComAudio>("audio"), nullptr);
    EXPECT_NE(nativeOf<larkstudio::ComController>("controller"), nullptr);
    EXPECT_NE(nativeOf<larkstudio::ComAttribute>("attribute"), nullptr);
}

TEST_F(StudioBindingsTest, ScriptsPutANodeUnderItsOwnerThroughTheRenderComponent) {
    ASSERT_TRUE(
        eval("var node = new lk.Node(); var owner = new lk.Node();"
             "var render = lks.ComRender.create(node, 'picture');"
             "var plain = lks.ComRender.create();"
             "owner.addComponent(render);"));
    // `join` writes null as an empty string, so the trailing comma stands for the node that
    // `plain` was never given. Without a name argument the component keeps its default name,
    // LKComRender.
    EXPECT_EQ(evalToString(
                  "[render.getName(), plain.getName(), render.getNode() === node, plain.getNode()].join()"),
              "picture,LKComRender,true,");
    // The script never calls addChild: adding the render component to `owner` is what puts its
    // node there as a child.
    EXPECT_EQ(evalToString("(node.getParent() === owner) + ' ' + owner.getChildrenCount()"), "true 1");
    EXPECT_NE(nativeOf<larkstudio::ComRender>("render"), nullptr);
    ASSERT_TRUE(eval("plain.setNode(node);"));
    EXPECT_EQ(evalToString("plain.getNode() === node"), "true");
}

TEST_F(StudioBindingsTest, ScriptsReadAndSetWhatTheComponentsHold) {
    ASSERT_TRUE(
        eval("var audio = lks.ComAudio.create();"
             "audio.setFile('sounds/click.wav'); audio.setLoop(true);"
             "var controller = lks.ComController.create();"
             "controller.setTouchPriority(4); controller.setTouchMode(1);"
             "var attribute = lks.ComAttribute.create();"
             "attribute.setInt('level', 3);"));
    EXPECT_EQ(evalToString("audio.getFile() + ' ' + audio.isLoop()"), "sounds/click.wav true");
    // Setting a touch priority and mode does not switch touch on; `isTouchEnabled` remains false.
    EXPECT_EQ(evalToString("controller.getTouchPriority() + ' ' + controller.getTouchMode() + ' ' + "
                           "controller.isTouchEnabled()"),
              "4 1 false");
    // A value stored as an integer can be read as a float or as text, and a key that was never set
    // yields the default passed in, here 9.
    EXPECT_EQ(evalToString("attribute.getFloat('level') + ' ' + attribute.getString('level') + ' ' + "
                           "attribute.getInt('missing', 9)"),
              "3 3 9");
    EXPECT_EQ(nativeOf<larkstudio::ComController>("controller")->getTouchPriority(), 4);
}

// The engine hands a component's hooks to its script object, whose hooks are
// the bound native ones unless a script overrode them: the native hook so
// reached, or called by an override as its base, runs once and is not handed
// back (an editor timeline's tagged nodes carry such components, updated
// every frame).
TEST_F(StudioBindingsTest, AComponentHookReachedFromItsScriptObjectIsNotHandedBackToIt) {
    // `tagged` keeps its bound native hooks, while `counted` overrides two and calls the base
    // version through the prototype. These are the two ways a native hook can be reached from the
    // script object.
    ASSERT_TRUE(eval(
        "var node = lk.Node.create(); var calls = [];"
        "var tagged = lks.ComExtensionData.create(); node.addComponent(tagged);"
        "var counted = lk.Component.create(); counted.setName('counted'); node.addComponent(counted);"
        "counted.update = function (dt) { calls.push('update ' + dt);"
        "  lk.Component.prototype.update.call(this, dt); };"
        "counted.onExit = function () { calls.push('exit'); lk.Component.prototype.onExit.call(this); };"));
    ScriptErrorLog& errors = ScriptingCore::getInstance()->errorLog();
    const std::size_t errorsBefore = errors.errorCount();
    // The hooks are called on the natives, as the engine does it, so each call goes out to script
    // and comes back to the native hook. If that hook handed the call to script again, the two
    // would call each other without end.
    nativeOf<Component>("tagged")->update(0.5f);
    nativeOf<Component>("counted")->update(0.25f);
    nativeOf<Component>("counted")->onExit();
    nativeOf<Component>("counted")->update(0.5f);
    // The host hands every component hook the one argument 1.
    EXPECT_EQ(evalToString("calls.join()"), "update 1,exit,update 1");
    EXPECT_EQ(errors.errorCount(), errorsBefore) << errors.lastError().headline();
}

TEST_F(StudioBindingsTest, ScriptsBuildAndPlayTimelines) {
    // The timeline finds its node by tag: `child` carries the tag 7 in its extension data and the
    // timeline has the same one. The action itself is run on `root`, the parent.
    ASSERT_TRUE(eval(
        "var root = lk.Node.create();"
        "var child = lk.Node.create(); root.addChild(child);"
        "var data = lks.ComExtensionData.create(); data.setActionTag(7); child.addComponent(data);"
        "var timeline = lks.Timeline.create(); timeline.setActionTag(7);"
        "var from = lks.RotationFrame.create(); from.setFrameIndex(0);"
        "var to = lks.RotationFrame.create(); to.setFrameIndex(10); to.setRotation(90);"
        "timeline.addFrame(from); timeline.addFrame(to);"
        "var action = lks.ActionTimeline.create(); action.setDuration(10); action.addTimeline(timeline);"));
    Director::getInstance()->getActionManager()->addAction(
        nativeOf<larkstudio::timeline::ActionTimeline>("action"), nativeOf<Node>("root"), false);
    ASSERT_TRUE(eval("action.gotoFrameAndPlay(0, 10, false);"));
    // Each update of 1/60 s advances one frame, so five updates reach frame 5 of 10, halfway from
    // 0 to 90 degrees: 45.
    for (int i = 0; i < 5; ++i) {
        Director::getInstance()->getActionManager()->update(1.0f / 60.0f);
    }
    EXPECT_EQ(evalToString(
                  "child.getRotation() + ' ' + action.getCurrentFrame() + ' ' + timeline.getFrames().length"),
              "45 5 2");
}

TEST_F(StudioBindingsTest, HostileTimelineAndBoneCallsEndInLogLinesNotCrashes) {
    // The calls cover null frames, an insert position past the end, frames of mixed kinds, the
    // largest unsigned 32-bit frame index, a NaN speed, an unknown animation and a negative frame.
    // The bones form a chain 1000 deep, and adding the skeleton under its own last bone would
    // close it into a cycle.
    ASSERT_TRUE(
        eval("var timeline = lks.Timeline.create();"
             "timeline.addFrame(null); timeline.insertFrame(lks.AlphaFrame.create(), 5);"
             "timeline.addFrame(lks.EventFrame.create()); timeline.addFrame(lks.PositionFrame.create());"
             "timeline.gotoFrame(4294967295); timeline.stepToFrame(4294967295);"
             "var action = lks.ActionTimeline.create(); action.addTimeline(null); action.setTimeSpeed(NaN);"
             "action.play('nothing', true); action.gotoFrameAndPause(-5);"
             "var skeleton = lks.SkeletonNode.create(); var tip = skeleton;"
             "for (var i = 0; i < 1000; ++i) { var bone = lks.BoneNode.create(); bone.setName('b' + i);"
             "  tip.addChild(bone); tip = bone; }"
             "tip.addChild(skeleton); tip.addSkin(null, true);"
             "var nested = lks.SkeletonNode.create(); tip.addChild(nested);"));
    EXPECT_EQ(evalToString("skeleton.getBoneNode('b999') === tip"), "true");
    // Exactly the 1000 bones are counted: neither the refused cycle nor the nested skeleton adds
    // an entry.
    EXPECT_EQ(nativeOf<larkstudio::timeline::SkeletonNode>("skeleton")->getAllSubBonesMap().size(), 1000u);
}

// Actions a UI file brought are played and stopped by name from script,
// with a script function as the completion action.
TEST_F(StudioBindingsTest, ScriptsPlayTheOlderEditorActionsByName) {
    // The root is retained because it is used across many updates and belongs to no scene; the
    // child is kept by the root.
    ui::Layout* root = ui::Layout::create();
    root->retain();
    ui::Widget* child = ui::Widget::create();
    child->setActionTag(5);
    root->addChild(child);
    root->onEnter();
    // The ActionTag 5 matches the tag set on `child`. The length is the last frame id times the
    // unit time, 3 * 0.1 = 0.30 s, the total read below.
    const std::string animation =
        R"({"actionlist":[{"name":"fade","unittime":0.1,"actionnodelist":[{"ActionTag":5,
            "actionframelist":[{"frameid":0,"opacity":0},{"frameid":3,"opacity":200}]}]}]})";
    rapidjson::Document document;
    ASSERT_TRUE(larkstudio::parseJsonDocument(document, animation.data(), animation.size(), "test"));
    larkstudio::ActionManagerEx::getInstance()->initWithDictionaryEx("ui/menu.json", document, root, 1600);

    ASSERT_TRUE(
        eval("var store = lks.ActionManager.getInstance(); var ended = 0;"
             "var fade = store.playActionByName('menu.json', 'fade', lk.CallFunc.create(function () { "
             "++ended; }));"));
    EXPECT_EQ(evalToString(
                  "[fade.getName(), fade.isPlaying(), fade.getTotalTime().toFixed(2), "
                  "fade.getActionNodes()[0].getActionTag(), store.getActionByName('x.json', 'fade')].join()"),
              "fade,true,0.30,5,");
    // The first frame's opacity of 0 is applied by playing itself, before the scheduler has run.
    EXPECT_EQ(child->getOpacity(), 0);
    // Thirty updates of 1/60 s make 0.5 s, enough to outlast the 0.3 s action and the completion
    // function after it. `ended` is 1 afterwards, so the function ran once and not on every later
    // update.
    for (int i = 0; i < 30; ++i) {
        Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }
    EXPECT_EQ(evalToString("ended + ' ' + fade.isPlaying()"), "1 false");
    EXPECT_EQ(child->getOpacity(), 200);
    EXPECT_EQ(evalToString("store.playActionByName('menu.json', 'fade') === fade && "
                           "store.stopActionByName('menu.json', 'fade').isPlaying()"),
              "false");
    // The store goes first, while the widgets its actions were bound to still exist; the root is
    // then exited and the reference taken above is given back.
    larkstudio::ActionManagerEx::destroyInstance();
    root->onExit();
    root->release();
}

}  // namespace
}  // namespace test
}  // namespace lark
