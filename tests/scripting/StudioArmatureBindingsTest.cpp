// Armatures from script: movement and frame callbacks with and without a
// this-object, cleared and replaced; the refusals of the hand-written
// functions; the record accessors and the collider outline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/scripting/js-bindings/auto/jsb_larkstudio_auto.hpp"
#include "lark/scripting/js-bindings/manual/larkstudio/JSBStudioArmature.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "tests/scripting/GeneratedModuleFixture.h"

namespace lark {
namespace test {
namespace {

class StudioArmatureBindingsTest : public GeneratedModuleTest {
protected:
    void SetUp() override {
        larkstudio::ArmatureDataManager::destroyInstance();
        GeneratedModuleTest::SetUp();
        // One bone "b" and a 10-frame movement "m" with an event at 2.
        auto* armature = new larkstudio::ArmatureData();
        armature->name = "rig";
        auto* bone = new larkstudio::BoneData();
        bone->name = "b";
        armature->addBoneData(bone);
        bone->release();
        larkstudio::AnimationData* animation = larkstudio::AnimationData::create();
        animation->name = "rig";
        larkstudio::MovementData* movement = larkstudio::MovementData::create();
        movement->name = "m";
        movement->duration = 10;
        auto* track = new larkstudio::MovementBoneData();
        track->name = "b";
        for (int index : {0, 2, 9}) {
            auto* frame = new larkstudio::FrameData();
            frame->frameIndex = index;
            frame->displayIndex = -1;
            if (index == 2) frame->eventName = "hit";
            track->addFrameData(frame);
            frame->release();
        }
        movement->addMovementBoneData(track);
        track->release();
        animation->addMovement(movement);
        larkstudio::ArmatureDataManager::getInstance()->addArmatureData("rig", armature);
        larkstudio::ArmatureDataManager::getInstance()->addAnimationData("rig", animation);
        armature->release();
        ASSERT_TRUE(
            eval("var a = lks.Armature.create('rig'); a.retain(); var heard = [];"
                 "function step(n) { for (var i = 0; i < n; i++) a.update(1 / 60); }"));
    }
    void TearDown() override {
        eval("if (this.a) a.release();");
        GeneratedModuleTest::TearDown();
        larkstudio::ArmatureDataManager::destroyInstance();
    }
    std::vector<JSRegistrationFunction> moreRegistrations() override {
        return {register_all_larkstudio, register_lark_js_studio};
    }
    std::string outcome(const std::string& call) {
        return evalToString("(function () { try { " + call +
                            "; return 'ok'; } catch (e) { return 'threw: ' + e.message; } })()");
    }
};

TEST_F(StudioArmatureBindingsTest, MovementCallbacksGetTheirThisObjectOrNull) {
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
    EXPECT_EQ(evalToString("heard.join('|')"), "null true 0 m|obj true 0 m");
}

TEST_F(StudioArmatureBindingsTest, ReplacingTheFrameCallbackLeavesOnlyTheLast) {
    ASSERT_TRUE(
        eval("var anim = a.getAnimation();"
             "for (var i = 0; i < 3; i++) {"
             "  (function (n) { anim.setFrameEventCallFunc(function (bone, name, origin, current) {"
             "    heard.push(n + ' ' + bone.getName() + ' ' + name + ' ' + origin); }); })(i);"
             "}"
             "anim.play('m', 0, 0); step(4);"));
    EXPECT_EQ(evalToString("heard.join('|')"), "2 b hit 2");
}

TEST_F(StudioArmatureBindingsTest, RefusalsNameTheirFault) {
    EXPECT_EQ(outcome("lks.ArmatureAnimation.prototype.setMovementEventCallFunc.call({}, function () {})"),
              "threw: Invalid Native Object");
    EXPECT_EQ(outcome("a.getAnimation().setFrameEventCallFunc()"), "threw: Invalid number of arguments");
    EXPECT_EQ(outcome("a.getAnimation().setFrameEventCallFunc(function () {}, {}, 3)"),
              "threw: Invalid number of arguments");
    EXPECT_EQ(
        outcome(
            "lks.ArmatureDataManager.getInstance().addArmatureFileInfoAsync('a', 'b', function () {}, {})"),
        "threw: Invalid number of arguments");
    EXPECT_EQ(outcome("lks.ColliderBody.prototype.getCalculatedVertexList.call({})"),
              "threw: Invalid Native Object");
}

TEST_F(StudioArmatureBindingsTest, RecordAccessorsReadAndWriteTheNativeFields) {
    EXPECT_EQ(evalToString("(function () { var info = a.getBone('b').getWorldInfo();"
                           "  var x0 = info.x; info.zOrder = 3; info.x = 2; info.isUseColorInfo = 1;"
                           "  return [x0, info.zOrder, info.x, info.isUseColorInfo].join(' '); })()"),
              "0 3 2 true");
    EXPECT_EQ(evalToString("(function () { var c = lks.ContourData.create();"
                           "  c.vertextList = [{x: 1, y: 2}, 'skipped', {x: 3, y: 4}];"
                           "  return JSON.stringify(c.vertextList); })()"),
              "[{\"x\":1,\"y\":2},{\"x\":3,\"y\":4}]");
    EXPECT_EQ(outcome("Object.getOwnPropertyDescriptor(lks.BaseData.prototype, 'x').get.call({})"),
              "threw: js_get_BaseData_x : Invalid native object.");
}

TEST_F(StudioArmatureBindingsTest, EasingParametersRoundTripAsFloats) {
    EXPECT_EQ(
        evalToString("(function () { var f = lks.PositionFrame.create();"
                     "  f.setEasingParams([0.25, 0.1, 0.25, 1]); return f.getEasingParams().join(' '); })()"),
        "0.25 0.10000000149011612 0.25 1");
    // Refused without a message: the script cannot catch it.
    EXPECT_EQ(outcome("lks.PositionFrame.create().setEasingParams(5)"), "<failed>");
}

}  // namespace
}  // namespace test
}  // namespace lark
