// Every hand-written function and accessor of `lks` called with wrong
// counts, wrong types and objects without a live native, as one table:
// each call raises the error a script can catch, is accepted, or (where the
// script API refuses without a message) fails uncatchably, and none
// crashes. Then script callbacks that release their armature, stop or
// restart its animation, replace themselves or remove the bone an event
// names, while the armature plays.
#include <gtest/gtest.h>

#include <string>

#include "lark/studio/ActionManagerEx.h"
#include "tests/scripting/StudioArmatureFixture.h"

namespace lark {
namespace test {
namespace {

class StudioHostileCallsTest : public StudioArmatureTest {
protected:
    void SetUp() override {
        StudioArmatureTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // `doomed` records are let go inside a conversion the call makes
        // (their last reference is the one the script drops) and live to the
        // frame's end: the call is done on them; `dead` is a record whose
        // native already went with the pool.
        ASSERT_TRUE(eval(
            "var anim = a.getAnimation(); var sym = Symbol('s'); var root = lk.Node.create(); root.retain();"
            "var mgr = lks.ArmatureDataManager.getInstance(); var store = lks.ActionManager.getInstance();"
            "var frame = lks.PositionFrame.create(); frame.retain();"
            "var contour = lks.ContourData.create(); contour.vertextList = [{x: 1, y: 2}];"
            "var detector = lks.ColliderDetector.create(); detector.addContourData(contour);"
            "detector.retain(); var body = detector.getColliderBodyList()[0];"
            "var data = anim.getAnimationData(); var movement = data.movementDataDic.m;"
            "var texture = lks.TextureData.create(); texture.retain();"
            "var dead = lks.TextureData.create();"
            "var doomed = {texture: lks.TextureData.create(), contour: lks.ContourData.create(),"
            "  animation: lks.AnimationData.create(), frame: lks.PositionFrame.create(),"
            "  timeline: lks.ActionTimeline.create()};"
            "for (var k in doomed) doomed[k].retain();"
            "function dropping(name, value) { return {valueOf: function () { doomed[name].release();"
            "  return value; }}; }"
            "function getter(name, value) { var o = {}; Object.defineProperty(o, 'k', {enumerable: true,"
            "  get: function () { doomed[name].release(); return value; }}); return o; }"));
        drainPool();
    }

    void TearDown() override {
        eval("root.release(); frame.release(); detector.release(); texture.release();");
        larkstudio::ActionManagerEx::destroyInstance();
        StudioArmatureTest::TearDown();
    }
};

struct HostileCall {
    const char* call;
    const char* outcome;
};

const HostileCall kHostileCalls[] = {
    // The collider outline.
    {"body.getCalculatedVertexList(1)", "threw: wrong number of arguments: 1, was expecting 0"},
    {"body.getCalculatedVertexList.call(lks.ColliderBody.prototype)", "threw: Invalid Native Object"},
    {"body.getCalculatedVertexList.call(null)", "threw: Invalid Native Object"},
    {"if (body.getCalculatedVertexList().length !== 1) throw new Error('length')", "ok"},
    // Movement and frame callbacks.
    {"anim.setMovementEventCallFunc()", "threw: Invalid number of arguments"},
    {"anim.setFrameEventCallFunc(function () {}, null, 3)", "threw: Invalid number of arguments"},
    {"anim.setMovementEventCallFunc.call(texture, function () {})", "threw: Invalid Native Object"},
    {"anim.setFrameEventCallFunc.call(5, null)", "threw: Invalid Native Object"},
    {"anim.setMovementEventCallFunc(null, 1, 2, 3)", "ok"},
    // Not functions: refused where they are handed over, so no event calls them.
    {"anim.setMovementEventCallFunc(5, 'this')",
     "threw: ArmatureAnimation.setMovementEventCallFunc: argument 1 must be a function or null"},
    {"anim.setFrameEventCallFunc(sym, sym)",
     "threw: ArmatureAnimation.setFrameEventCallFunc: argument 1 must be a function or null"},
    {"anim.setMovementEventCallFunc(undefined, 'this'); anim.setFrameEventCallFunc(null);"
     "anim.play('m', 0, 0); step(12)",
     "ok"},
    {"anim.setMovementEventCallFunc(null); anim.setFrameEventCallFunc(null)", "ok"},
    // Asynchronous loading.
    {"mgr.addArmatureFileInfoAsync()", "threw: Invalid number of arguments"},
    {"mgr.addArmatureFileInfoAsync('a', 'b', 'c', function () {})", "threw: Invalid number of arguments"},
    {"mgr.addArmatureFileInfoAsync.call({}, 'a.json', null, null)", "threw: Invalid Native Object"},
    {"mgr.addArmatureFileInfoAsync(sym, 5, {})",
     "threw: ArmatureDataManager.addArmatureFileInfoAsync: argument 2 must be a function or null"},
    {"mgr.addArmatureFileInfoAsync({}, [], 'x', 'missing.json', null)",
     "threw: ArmatureDataManager.addArmatureFileInfoAsync: argument 4 must be a function or null"},
    {"mgr.addArmatureFileInfoAsync(sym, null, {})", "ok"},
    {"mgr.addArmatureFileInfoAsync({}, [], 'x', null, 'missing.json')", "ok"},
    // The action store.
    {"store.initWithDictionaryEx()",
     "threw: js_lark_studio_ActionManagerEx_initWithDictionaryEx : wrong number of arguments: 0, was "
     "expecting "
     "3"},
    {"store.initWithDictionaryEx('a', '{}', null)",
     "threw: js_lark_studio_ActionManagerEx_initWithDictionaryEx : Error processing arguments"},
    {"store.initWithDictionaryEx('a', '{}', dead)", "threw: Invalid Native Object"},
    {"store.initWithDictionaryEx(sym, '{}', root)",
     "threw: js_lark_studio_ActionManagerEx_initWithDictionaryEx : Error processing arguments"},
    {"store.initWithDictionaryEx('a', '{}', root, sym)", "threw: can't convert symbol to number"},
    {"store.initWithDictionaryEx('a', '{\"actionlist\": 5}', root, 1, 2)", "ok"},
    {"store.initWithDictionaryEx('a', '{\"actionlist\": [1, null, {\"actionnodelist\": 7}]}', root, 1600)",
     "ok"},
    {"store.initWithDictionaryEx('a', '{}', root, NaN)",
     "threw: js_lark_studio_ActionManagerEx_initWithDictionaryEx : Error processing arguments"},
    {"store.initWithDictionaryEx.call(root, 'a', '{}', root)",
     "threw: js_lark_studio_ActionManagerEx_initWithDictionaryEx : Invalid Native Object"},
    // Easing parameters.
    {"frame.setEasingParams()", "threw: wrong number of arguments: 0, was expecting 1"},
    {"frame.setEasingParams([1], [2])", "threw: wrong number of arguments: 2, was expecting 1"},
    {"frame.setEasingParams({length: 2})",
     "threw: js_lark_studio_Frame_setEasingParams : Error processing arguments"},
    {"frame.setEasingParams([1, '2'])",
     "threw: js_lark_studio_Frame_setEasingParams : Error processing arguments"},
    {"frame.setEasingParams([NaN, 1e300, -0, Infinity])", "ok"},
    {"frame.setEasingParams.call(body, [1])", "threw: Invalid Native Object"},
    {"var held = [1, 2]; Object.defineProperty(held, 1, {get: function () { doomed.frame.release();"
     "  return 2; }}); doomed.frame.setEasingParams(held)",
     "ok"},
    {"frame.getEasingParams(1)", "threw: wrong number of arguments: 1, was expecting 0"},
    {"frame.getEasingParams.call(dead)", "threw: Invalid Native Object"},
    // Record accessors on objects without a live native.
    {"Object.getOwnPropertyDescriptor(lks.BaseData.prototype, 'x').set.call(texture, 1)",
     "threw: js_set_BaseData_x : Invalid native object."},
    {"dead.width", "threw: js_get_TextureData_width : Invalid native object."},
    {"dead.contourDataList = []", "threw: js_set_TextureData_contourDataList : Invalid native object."},
    {"Object.getOwnPropertyDescriptor(lks.AnimationData.prototype, 'movementNames').get.call(5)",
     "threw: js_get_AnimationData_movementNames : Invalid native object."},
    {"Object.getOwnPropertyDescriptor(lks.AnimationData.prototype, 'movementDataDic').get.call(movement)",
     "threw: js_get_AnimationData_movementDataDic : Invalid native object."},
    {"Object.getOwnPropertyDescriptor(lks.ContourData.prototype, 'vertextList').get.call({})",
     "threw: js_get_ContourData_vertexList : Invalid native object."},
    // Wrong types.
    {"texture.width = sym", "threw: can't convert symbol to number"},
    {"movement.loop = sym; if (movement.loop !== true) throw new Error('truth')", "ok"},
    {"movement.duration = 1e20; movement.duration = 10", "ok"},
    {"texture.name = {}", "threw: js_set_TextureData_name : Error processing arguments"},
    {"data.name = sym", "threw: js_set_AnimationData_name : Error processing arguments"},
    {"data.movementNames = 'm'", "threw: js_set_AnimationData_movementNames : Error processing arguments."},
    {"data.movementDataDic = sym",
     "threw: js_set_AnimationData_movementDataDic: the js value is not an object."},
    {"var keyed = {}; keyed[sym] = 5; keyed[7] = 5; data.movementDataDic = keyed; data.movementDataDic = {m: "
     "movement}",
     "ok"},
    {"contour.vertextList = 5", "threw: js_set_ContourData_vertexList : Error processing arguments"},
    {"contour.vertextList = [null, 5, {x: sym}, {x: 1, y: 2}]; if (contour.vertextList.length !== 1) throw 0",
     "ok"},
    {"texture.contourDataList = [contour, null]",
     "threw: js_set_TextureData_contourDataList : Error processing arguments"},
    // Conversions that let the record go: written to the record, which goes
    // at the frame's end.
    {"doomed.texture.width = dropping('texture', 3)", "ok"},
    {"doomed.contour.vertextList = [{get x() { doomed.contour.release(); return 1; }, y: 2}]", "ok"},
    {"doomed.animation.movementDataDic = getter('animation', movement)", "ok"},
    // Animation information.
    {"doomed.timeline.addAnimationInfo({get name() { doomed.timeline.release(); return 'x'; }, startIndex: 1,"
     " endIndex: 2})",
     "ok"},
    {"lks.ActionTimeline.create().addAnimationInfo({name: 'n', startIndex: NaN, endIndex: 1})",
     "threw: js_larkstudio_ActionTimeline_addAnimationInfo : Error processing arguments"},
    {"lks.ActionTimeline.create().addAnimationInfo({name: 'n', startIndex: sym, endIndex: 1})",
     "threw: can't convert symbol to number"},
    {"lks.ActionTimeline.create().addAnimationInfo({name: 'n', startIndex: -Infinity, endIndex: [3]})", "ok"},
};

TEST_F(StudioHostileCallsTest, EveryCallFailsCatchablyOrIsAccepted) {
    for (const HostileCall& hostile : kHostileCalls) {
        EXPECT_EQ(outcome(hostile.call), hostile.outcome) << hostile.call;
        drainPool();
    }
}

// Statements run from inside both the movement and the frame callback of
// a playing armature.
// A script string literal of `text`.
std::string quoted(const std::string& text) {
    std::string literal = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') literal += '\\';
        literal += c;
    }
    return literal + "'";
}

const char* const kCallbackBodies[] = {
    "a.getAnimation().stop()",
    "a.getAnimation().play('m', 0, 1)",
    "a.getAnimation().pause()",
    "a.getAnimation().setMovementEventCallFunc(null); a.getAnimation().setFrameEventCallFunc(null)",
    "install(a, 'heard.push(1)')",
    "a.getAnimation().setUserObject(null)",
    "if (arguments[0] instanceof lks.Bone) a.removeBone(arguments[0], true)",
    "a.release(); a = null",
    "throw new Error('from a callback')",
    "lks.ArmatureDataManager.destroyInstance()",
};

TEST_F(StudioHostileCallsTest, CallbacksMayReleaseStopOrRebuildTheirArmature) {
    ASSERT_TRUE(
        eval("function install(armature, body) {"
             "  var callback = new Function(body);"
             "  armature.getAnimation().setMovementEventCallFunc(callback);"
             "  armature.getAnimation().setFrameEventCallFunc(callback, {});"
             "}"
             "function run(n, armature) { for (var i = 0; i < n; i++) armature.update(1 / 60); }"));
    for (const char* body : kCallbackBodies) {
        ASSERT_TRUE(eval("if (a) a.release(); a = lks.Armature.create('rig'); a.retain();"))
            << "before " << body;
        // The script's reference is then the armature's only one.
        drainPool();
        ASSERT_TRUE(eval("install(a, " + quoted(body) + ");")) << body;
        // Held here: a callback may drop `a` inside play, which starts the
        // movement; the armature itself lives to the end of the frame.
        EXPECT_EQ(outcome("var held = a; a.getAnimation().play('m', 0, 0); run(12, held)"), "ok") << body;
        compactingGC();
        drainPool();
        EXPECT_EQ(outcome("if (a) run(12, a)"), "ok") << body;
        drainPool();
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
