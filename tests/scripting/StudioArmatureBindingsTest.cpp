// Armatures from script: movement and frame callbacks with and without a
// this-object, cleared and replaced; the refusals of the hand-written
// functions; the record accessors and the collider outline; the older
// action store's JSON initialisation and timeline animation information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/scene/Node.h"
#include "lark/studio/ActionManagerEx.h"
#include "tests/scripting/StudioArmatureFixture.h"

namespace lark {
namespace test {
namespace {

// Each play reports type 0 while play itself is still running: no step comes between one play and
// the next change of callback, yet both installed callbacks are heard. An event put off until the
// next update would be lost here.
TEST_F(StudioArmatureTest, MovementCallbacksGetTheirThisObjectOrNull) {
    // The callback is strict so that a null this-object stays null. In sloppy mode the call would
    // replace it with the global object, and the first entry could not read "null".
    ASSERT_TRUE(eval(
        "var listener = {tag: 'obj'};"
        "function heardFrom(self) { return function (arm, type, id) { 'use strict';"
        "  heard.push((self ? (this === listener ? 'obj' : 'other') : String(this)) + ' ' + (arm === a) +"
        "             ' ' + type + ' ' + id); }; }"
        "a.getAnimation().setMovementEventCallFunc(heardFrom(false));"
        "a.getAnimation().play('m', 0, 0);"
        "a.getAnimation().setMovementEventCallFunc(heardFrom(true), listener);"
        "a.getAnimation().play('m', 0, 0);"
        "a.getAnimation().setMovementEventCallFunc(null);"
        "a.getAnimation().play('m', 0, 0); step(20);"));
    // Two entries for three plays: the third play and its 20 steps, which run past the 10-frame
    // end of "m", report neither a start nor an end once the callback is null.
    EXPECT_EQ(evalToString("heard.join('|')"), "null true 0 m|obj true 0 m");
}

// The fixture puts "hit" on frame 2 of bone "b", so four steps from the start of "m" pass it once.
// The callback must be in place before play.
TEST_F(StudioArmatureTest, ReplacingTheFrameCallbackLeavesOnlyTheLast) {
    // Each callback gets its own `n` through the wrapping function. The shared `var i` is 3 by the
    // time an event fires, so it could not tell which of the three installations was called.
    ASSERT_TRUE(
        eval("var anim = a.getAnimation();"
             "for (var i = 0; i < 3; i++) {"
             "  (function (n) { anim.setFrameEventCallFunc(function (bone, name, origin, current) {"
             "    heard.push(n + ' ' + bone.getName() + ' ' + name + ' ' + origin); }); })(i);"
             "}"
             "anim.play('m', 0, 0); step(4);"));
    EXPECT_EQ(evalToString("heard.join('|')"), "2 b hit 2");
}

// Counts the links between script objects by putting counters in place of the two hooks. They must
// be in place before the first installation, or a link taken uncounted would later be subtracted.
TEST_F(StudioArmatureTest, ReplacedCallbacksLeaveNoLinksBehind) {
    ASSERT_TRUE(eval(
        "var jsb = this.jsb || {}; var links = 0;"
        "jsb.registerNativeRef = function () { ++links; };"
        "jsb.unregisterNativeRef = function () { --links; };"
        "var anim = a.getAnimation();"
        "function install(n) { for (var i = 0; i < n; i++) {"
        "  anim.setMovementEventCallFunc(function () {}, {}); anim.setFrameEventCallFunc(function () {}); } }"
        "install(1); var once = links; install(100);"));
    // One installation hands over three script objects: two functions and one this-object. With
    // 100 replacements the count must still be 3; if nothing were unlinked it would be 3 + 300 =
    // 303.
    EXPECT_EQ(evalToString("links + ' ' + once"), "3 3");
}

TEST_F(StudioArmatureTest, RefusalsNameTheirFault) {
    // The function is taken from the prototype and called on a plain object, which has no native
    // behind it, so the receiver is refused even though the argument is a valid function.
    EXPECT_EQ(outcome("lks.ArmatureAnimation.prototype.setMovementEventCallFunc.call({}, function () {})"),
              "threw: Invalid Native Object");
    EXPECT_EQ(outcome("a.getAnimation().setFrameEventCallFunc()"), "threw: Invalid number of arguments");
    EXPECT_EQ(outcome("a.getAnimation().setFrameEventCallFunc(function () {}, {}, 3)"),
              "threw: Invalid number of arguments");
    // The count alone decides here: four arguments are refused although each would be plausible in
    // its place.
    EXPECT_EQ(
        outcome(
            "lks.ArmatureDataManager.getInstance().addArmatureFileInfoAsync('a', 'b', function () {}, {})"),
        "threw: Invalid number of arguments");
    EXPECT_EQ(outcome("lks.ColliderBody.prototype.getCalculatedVertexList.call({})"),
              "threw: Invalid Native Object");
}

TEST_F(StudioArmatureTest, RecordAccessorsReadAndWriteTheNativeFields) {
    // The values are read back through the accessors after writing, so they show the native
    // field's type: the number 1 written to `isUseColorInfo` returns as the boolean true.
    EXPECT_EQ(evalToString("(function () { var info = a.getBone('b').getWorldInfo();"
                           "  var x0 = info.x; info.zOrder = 3; info.x = 2; info.isUseColorInfo = 1;"
                           "  return [x0, info.zOrder, info.x, info.isUseColorInfo].join(' '); })()"),
              "0 3 2 true");
    // An element that is not an object is dropped and the rest keep their order, so three elements
    // give two vertices. `contourDataList` differs: there one bad element refuses the whole list.
    EXPECT_EQ(evalToString("(function () { var c = lks.ContourData.create();"
                           "  c.vertextList = [{x: 1, y: 2}, 'skipped', {x: 3, y: 4}];"
                           "  return JSON.stringify(c.vertextList); })()"),
              "[{\"x\":1,\"y\":2},{\"x\":3,\"y\":4}]");
    EXPECT_EQ(outcome("Object.getOwnPropertyDescriptor(lks.BaseData.prototype, 'x').get.call({})"),
              "threw: js_get_BaseData_x : Invalid native object.");
}

TEST_F(StudioArmatureTest, EasingParametersRoundTripAsFloats) {
    // The parameters are held as 32-bit floats and returned as doubles. 0.25 and 1 are exact in
    // binary and come back unchanged; 0.1 is rounded to the nearest float, which prints as
    // 0.10000000149011612.
    EXPECT_EQ(
        evalToString("(function () { var f = lks.PositionFrame.create();"
                     "  f.setEasingParams([0.25, 0.1, 0.25, 1]); return f.getEasingParams().join(' '); })()"),
        "0.25 0.10000000149011612 0.25 1");
    EXPECT_EQ(outcome("lks.PositionFrame.create().setEasingParams(5)"),
              "threw: js_lark_studio_Frame_setEasingParams : Error processing arguments");
}

TEST_F(StudioArmatureTest, AnimationRecordListsMovementNamesAndMovements) {
    // `extra` is not retained, so it lives on its pool reference until the dictionary takes it.
    // Draining the pool before the assignment below would leave the script object without a
    // native.
    ASSERT_TRUE(
        eval("var data = a.getAnimation().getAnimationData();"
             "var extra = lks.MovementData.create(); extra.name = 'n'; extra.duration = 4;"));
    EXPECT_EQ(evalToString("JSON.stringify(data.movementNames)"), "[\"m\"]");
    EXPECT_EQ(evalToString("(function () { var d = data.movementDataDic;"
                           "  return Object.keys(d).join() + ' ' + d.m.name + ' ' + d.m.duration; })()"),
              "m m 10");
    // The dictionary is replaced whole; null keeps it; the names are a list
    // of their own.
    ASSERT_TRUE(
        eval("data.movementDataDic = {n: extra, m: data.movementDataDic.m}; data.movementDataDic = null;"
             "data.movementNames = ['n', 'm'];"));
    // The record is fetched from the manager rather than through script, to show that the
    // assignments reached the record stored under "rig" and not a copy.
    auto* animation = larkstudio::ArmatureDataManager::getInstance()->getAnimationData("rig");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getMovementCount(), 2);
    ASSERT_NE(animation->getMovement("n"), nullptr);
    EXPECT_EQ(animation->getMovement("n")->duration, 4);
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"n", "m"}));
    // Sorted because the order of the dictionary's keys is not under test, unlike the order of
    // `movementNames` above.
    EXPECT_EQ(evalToString("Object.keys(data.movementDataDic).sort().join()"), "m,n");

    // A refused element changes nothing.
    EXPECT_EQ(outcome("data.movementDataDic = 5"),
              "threw: js_set_AnimationData_movementDataDic: the js value is not an object.");
    // The valid `x` comes before the bad `y`, so an assignment that worked element by element
    // would already have changed the dictionary when it met `y`. The count of 2 checked below
    // rules that out.
    EXPECT_EQ(outcome("data.movementDataDic = {x: extra, y: 3}"),
              "threw: js_set_AnimationData_movementDataDic : Error processing arguments.");
    // An element that is an object but has no native gets a different message from one that is no
    // object at all, such as the 3 above.
    EXPECT_EQ(outcome("data.movementDataDic = {x: {}}"),
              "threw: js_set_AnimationData_movementDataDic : Invalid Native Object.");
    EXPECT_EQ(outcome("data.movementNames = ['x', 7]"), "threw: not supported type in array");
    EXPECT_EQ(animation->getMovementCount(), 2);
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"n", "m"}));
}

TEST_F(StudioArmatureTest, ReplacingThePlayingMovementLeavesTheArmaturePlaying) {
    // The dictionary held the only reference to "m": the animation keeps
    // the movement it plays (and its tracks) alive.
    ASSERT_TRUE(
        eval("a.getAnimation().play('m', 0, 1); step(3);"
             "a.getAnimation().getAnimationData().movementDataDic = {};"));
    // The collection clears unreachable script objects and the drain drops the pool's references,
    // so nothing but the animation itself can still be holding "m" when the steps go on.
    compactingGC();
    drainPool();
    // Thirty more updates carry the animation well past the ten frames of "m", so its tracks are
    // read again after the dictionary has let them go.
    ASSERT_TRUE(eval("step(30);"));
    EXPECT_EQ(evalToString("a.getAnimation().getCurrentMovementID()"), "m");
    EXPECT_EQ(larkstudio::ArmatureDataManager::getInstance()->getAnimationData("rig")->getMovementCount(), 0);
}

TEST_F(StudioArmatureTest, TextureRecordHoldsContoursSetFromScript) {
    ASSERT_TRUE(
        eval("var texture = lks.TextureData.create(); texture.retain();"
             "var square = lks.ContourData.create(); square.vertextList = [{x: 0, y: 0}, {x: 4, y: 0}, {x: "
             "4, y: 4}];"
             "var line = lks.ContourData.create(); line.vertextList = [{x: 1, y: 1}];"
             "texture.contourDataList = [square, line];"));
    // The script retains only `texture`. After the drain the contours have no pool reference left,
    // so they can be read below only because the texture's list holds them.
    drainPool();
    // `list[1] === line` shows that reading the list gives back the script object already tied to
    // the native contour, not a new wrapper.
    EXPECT_EQ(evalToString(
                  "(function () { var list = texture.contourDataList;"
                  "  return list.length + ' ' + list[0].vertextList.length + ' ' + (list[1] === line); })()"),
              "2 3 true");
    // A valid contour leads the list, yet the whole assignment is refused. The length of 2 read
    // after the three refusals shows that the old list was kept.
    EXPECT_EQ(outcome("texture.contourDataList = [square, 3]"),
              "threw: js_set_TextureData_contourDataList : Error processing arguments");
    EXPECT_EQ(outcome("texture.contourDataList = [{}]"), "threw: Invalid Native Object");
    EXPECT_EQ(outcome("texture.contourDataList = 'square'"),
              "threw: js_set_TextureData_contourDataList : Error processing arguments");
    EXPECT_EQ(evalToString("texture.contourDataList.length"), "2");
    ASSERT_TRUE(eval("texture.contourDataList = []; texture.release();"));
}

TEST_F(StudioArmatureTest, AccessorsArePermanentAndEnumerableWithoutStorage) {
    // The accessors sit on the prototypes, where `configurable` false means script can neither
    // delete nor redefine them. A fresh ContourData therefore has no own keys, which gives the
    // final 0.
    EXPECT_EQ(
        evalToString("(function () { var out = [];"
                     "  [['BaseData', 'zOrder'], ['AnimationData', 'movementDataDic'],"
                     "   ['ContourData', 'vertextList'], ['TextureData', 'contourDataList']].forEach("
                     "    function (p) { var d = Object.getOwnPropertyDescriptor(lks[p[0]].prototype, p[1]);"
                     "      out.push(d.enumerable + '/' + d.configurable + '/' + typeof d.get); });"
                     "  return out.join(' ') + ' ' + Object.keys(lks.ContourData.create()).length; })()"),
        "true/false/function true/false/function true/false/function true/false/function 0");
}

TEST_F(StudioArmatureTest, ActionStoreTakesJsonTextFromScript) {
    // The store files actions under the name without its directory: initialised as 'ui/menu.json',
    // they are looked up as 'menu.json'.
    ASSERT_TRUE(
        eval("var store = lks.ActionManager.getInstance(); var root = lk.Node.create();"
             "store.initWithDictionaryEx('ui/menu.json', JSON.stringify({actionlist: [{name: 'fade',"
             "  actionnodelist: []}]}), root, 1600);"));
    EXPECT_EQ(evalToString("store.getActionByName('menu.json', 'fade').getName() + ' ' + "
                           "store.getStudioVersionNumber()"),
              "fade 1600");
    // Three arguments: version 0; text that is not JSON gives a file without
    // actions.
    ASSERT_TRUE(eval("store.initWithDictionaryEx('ui/menu.json', '{', root);"));
    // Initialising the same file again replaces what it held, so "fade" from the first call is
    // gone and not merely left beside an empty set.
    EXPECT_EQ(
        evalToString("store.getActionByName('menu.json', 'fade') + ' ' + store.getStudioVersionNumber()"),
        "null 0");
    EXPECT_EQ(
        outcome("store.initWithDictionaryEx('a.json', '{}')"),
        "threw: js_lark_studio_ActionManagerEx_initWithDictionaryEx : wrong number of arguments: 2, was "
        "expecting 3");
    // An object without a native and a value that is no object fail with different messages: `{}`
    // here, 5 in the next check.
    EXPECT_EQ(outcome("store.initWithDictionaryEx('a.json', '{}', {})"), "threw: Invalid Native Object");
    EXPECT_EQ(outcome("store.initWithDictionaryEx('a.json', '{}', 5)"),
              "threw: js_lark_studio_ActionManagerEx_initWithDictionaryEx : Error processing arguments");
    EXPECT_EQ(outcome("lks.ActionManager.prototype.initWithDictionaryEx.call({}, 'a.json', '{}', root)"),
              "threw: js_lark_studio_ActionManagerEx_initWithDictionaryEx : Invalid Native Object");
    // Brackets nested deeper than any recursive parser's stack.
    ASSERT_TRUE(eval("store.initWithDictionaryEx('deep.json', '['.repeat(1 << 20), root);"));
    // The store is a singleton and would otherwise carry its files and version into later tests.
    larkstudio::ActionManagerEx::destroyInstance();
}

TEST_F(StudioArmatureTest, AnimationInformationTravelsAsPlainRecords) {
    // Indices are cut towards zero: 2.7 becomes 2 and -3.9 becomes -3, where rounding down would
    // give -4.
    ASSERT_TRUE(
        eval("var timeline = lks.ActionTimeline.create();"
             "timeline.addAnimationInfo({name: 'walk', startIndex: 2.7, endIndex: -3.9});"));
    EXPECT_EQ(evalToString("JSON.stringify(timeline.getAnimationInfo('walk'))"),
              "{\"name\":\"walk\",\"startIndex\":2,\"endIndex\":-3}");
    EXPECT_EQ(evalToString("(function () { var d = Object.getOwnPropertyDescriptor("
                           "  timeline.getAnimationInfo('walk'), 'endIndex');"
                           "  return d.enumerable + ' ' + d.configurable; })()"),
              "true false");
    // 'soon' converts to NaN and is refused, while the string '1' further down converts to a
    // number and is accepted.
    EXPECT_EQ(outcome("timeline.addAnimationInfo({name: 'run', startIndex: 'soon', endIndex: 4})"),
              "threw: js_larkstudio_ActionTimeline_addAnimationInfo : Error processing arguments");
    EXPECT_EQ(outcome("timeline.addAnimationInfo({name: {}, startIndex: 1, endIndex: 4})"),
              "threw: js_larkstudio_ActionTimeline_addAnimationInfo : Error processing arguments");
    EXPECT_EQ(outcome("timeline.addAnimationInfo(7)"),
              "threw: js_larkstudio_ActionTimeline_addAnimationInfo : Error processing arguments");
    // The refused call carried the valid name 'run', so this shows that nothing is stored before
    // all the fields have been converted.
    EXPECT_EQ(evalToString("timeline.IsAnimationInfoExists('run')"), "false");
    // Numbers past 32 bits hold at the ends instead of wrapping.
    ASSERT_TRUE(eval("timeline.addAnimationInfo({name: 'all', startIndex: '1', endIndex: 1e12});"));
    // 1e12 does not fit a 32-bit integer and is held at the largest one, 2147483647.
    EXPECT_EQ(evalToString("JSON.stringify(timeline.getAnimationInfo('all'))"),
              "{\"name\":\"all\",\"startIndex\":1,\"endIndex\":2147483647}");
}

// The armature's and its bones' life-cycle bindings are the engine's own
// steps, not script overrides: entering and removing them with cleanup from
// script reports nothing.
TEST_F(StudioArmatureTest, LifeCycleStepsOfArmaturesAndBonesAreNotScriptOverrides) {
    // Only the difference counts, so errors logged while the fixture was set up do not matter.
    const size_t errorsBefore = _host->errorLog().errorCount();
    ASSERT_TRUE(
        eval("var holder = lk.Node.create(); holder.retain(); holder.addChild(a);"
             "var bone = lks.Bone.create('extra'); a.addBone(bone, 'b');"));
    auto* holder = nativeOf<Node>("holder");
    // No scene is running here, so the holder is entered by hand, and entering passes down to the
    // armature and its bones.
    holder->onEnter();
    EXPECT_TRUE(nativeOf<Node>("a")->isRunning());
    // Bone and armature are removed while running, so they go through their exit and cleanup
    // steps. Adding the armature again enters it a second time, which gives the holder's exit
    // below something to pass down to.
    ASSERT_TRUE(eval("a.removeBone(bone, true); a.removeFromParentAndCleanup(true); holder.addChild(a);"));
    holder->onExit();
    ASSERT_TRUE(eval("holder.removeAllChildrenWithCleanup(true); holder.release();"));
    EXPECT_EQ(_host->errorLog().errorCount(), errorsBefore);
}

}  // namespace
}  // namespace test
}  // namespace lark
