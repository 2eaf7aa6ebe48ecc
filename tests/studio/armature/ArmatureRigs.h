// Armature records built in code for the runtime tests: bones with plain or
// sprite displays, movements with key-frame tracks, registered with the data
// manager under one name; and a fixture with a headless director and a fresh
// data manager per test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "tests/support/HeadlessDirector.h"

namespace larkstudio {
namespace test {

// A bone record; `displays` are sprite names, "" a plain display that
// builds no node.
inline BoneData* addBoneRecord(ArmatureData* armature, const std::string& name, const std::string& parent,
                               float x = 0.0f, float y = 0.0f,
                               const std::vector<std::string>& displays = {""}) {
    auto* bone = new BoneData();
    bone->name = name;
    bone->parentName = parent;
    bone->x = x;
    bone->y = y;
    for (const std::string& display : displays) {
        DisplayData* data = display.empty() ? new DisplayData() : new SpriteDisplayData();
        data->displayName = display;
        bone->addDisplayData(data);
        data->release();
    }
    armature->addBoneData(bone);
    bone->release();
    return bone;
}

inline MovementData* addMovementRecord(AnimationData* animation, const std::string& name, int duration,
                                       int durationTo = 0, int durationTween = 0, bool loop = true,
                                       float scale = 1.0f) {
    MovementData* movement = MovementData::create();
    movement->name = name;
    movement->duration = duration;
    movement->durationTo = durationTo;
    movement->durationTween = durationTween;
    movement->loop = loop;
    movement->scale = scale;
    animation->addMovement(movement);
    return movement;
}

inline MovementBoneData* addTrackRecord(MovementData* movement, const std::string& bone, float delay = 0.0f) {
    auto* track = new MovementBoneData();
    track->name = bone;
    track->delay = delay;
    movement->addMovementBoneData(track);
    track->release();
    return track;
}

inline FrameData* addKeyFrame(MovementBoneData* track, int frameIndex, float x = 0.0f, int displayIndex = 0) {
    auto* frame = new FrameData();
    frame->frameIndex = frameIndex;
    frame->x = x;
    frame->displayIndex = displayIndex;
    track->addFrameData(frame);
    frame->release();
    return frame;
}

// A fresh armature and animation record of one name, registered.
struct Rig {
    explicit Rig(const std::string& rigName, float version = 1.0f) : name(rigName) {
        armature = new ArmatureData();
        armature->name = name;
        armature->dataVersion = version;
        animation = AnimationData::create();
        animation->name = name;
        ArmatureDataManager::getInstance()->addArmatureData(name, armature);
        ArmatureDataManager::getInstance()->addAnimationData(name, animation);
        armature->release();
    }
    std::string name;
    ArmatureData* armature;
    AnimationData* animation;
};

class ArmatureRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArmatureDataManager::destroyInstance();
        lark::test::startHeadlessDirectorWithScene(lark::Size(960.0f, 640.0f));
    }
    void TearDown() override {
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        ArmatureDataManager::destroyInstance();
        lark::test::shutDownDirector();
    }
    // Drains what this test autoreleased, as the end of a frame does.
    static void endFrame() { lark::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

}  // namespace test
}  // namespace larkstudio
