// Armature bindings under test: the generated `lks` classes and their
// hand-written part on a started host, with an armature "rig" of one bone
// "b" whose 10-frame movement "m" has a frame event "hit" at frame 2. The
// script sees the armature as `a` (retained until the test ends), `heard`
// (an empty list for callbacks to fill) and `step(n)` (n updates of 1/60 s).
#pragma once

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

class StudioArmatureTest : public GeneratedModuleTest {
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
    // "ok" when the call returns, else the message of what it threw (a
    // failure without an error, which ends the script uncatchably, shows as
    // "<uncatchable>").
    std::string outcome(const std::string& call) {
        const std::string got =
            evalToString("(function () { try { " + call +
                         "; return 'ok'; } catch (e) { return 'threw: ' + e.message; } })()");
        return got == "<failed>" ? "<uncatchable>" : got;
    }
};

}  // namespace test
}  // namespace lark
