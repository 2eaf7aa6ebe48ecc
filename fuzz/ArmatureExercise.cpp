/*
 * Reads one armature document in the format the caller names, walks the records that end up in the
 * shared ArmatureDataManager, then plays armatures built from them. The input's leading flag
 * chooses whether the records pass through a load request, which needs a commit before the manager
 * holds them. Both ways meet at the same checks and playback, and the manager is destroyed last,
 * so records do not carry over to the next input.
 */
#include "fuzz/ArmatureExercise.h"

#include <string>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureReadContext.h"
#include "lark/studio/armature/DataReaderHelper.h"

namespace lark {
namespace fuzz {

namespace {

void checkTrack(const larkstudio::MovementBoneData* track, const char* target) {
    // Starting from 0 also rejects a negative first index. Equal neighbours pass: 0, 5, 5, 9 is
    // accepted, while 0, 5, 3 fails at the 3.
    int previous = 0;
    for (const larkstudio::FrameData* frame : track->frameList) {
        fuzzCheck(frame->frameIndex >= previous, target, "frame positions never fall back");
        previous = frame->frameIndex;
        // A count of zero and a null pointer must come together. This stands before the touch
        // below, where a negative count cast to size_t would become a huge length.
        fuzzCheck(frame->easingParamCount >= 0 &&
                      (frame->easingParamCount == 0) == (frame->easingParams == nullptr),
                  target, "easing parameters match their count");
        touch(frame->easingParams, sizeof(float) * size_t(frame->easingParamCount));
        touch(frame->eventName.data(), frame->eventName.size());
    }
}

void checkStores(const larkstudio::ArmatureDataManager* manager, const char* target) {
    for (const auto& armature : manager->getArmatureDatas()) {
        for (const auto& bone : armature.second->boneDataDic) {
            for (const larkstudio::DisplayData* display : bone.second->displayDataList) {
                touch(display->displayName.data(), display->displayName.size());
            }
        }
    }
    for (const auto& animation : manager->getAnimationDatas()) {
        for (const auto& movement : animation.second->movementDataDic) {
            for (const auto& track : movement.second->movementBoneDataDic) {
                checkTrack(track.second, target);
            }
        }
    }
    for (const auto& texture : manager->getTextureDatas()) {
        const larkstudio::TextureData* data = texture.second;
        for (const larkstudio::ContourData* contour : data->contourDataList) {
            touch(contour->vertexList.data(), contour->vertexList.size() * sizeof(lark::Vec2));
        }
    }
}

// Every armature the file defines (a few) built and played for 100 frames
// per movement (a few), with jumps and display switches outside the lists.
void playArmatures(const larkstudio::ArmatureDataManager* manager) {
    // Names are copied out first, so no iterator into the manager's map is held while armatures
    // are created and played.
    std::vector<std::string> names;
    for (const auto& armature : manager->getArmatureDatas()) {
        if (names.size() < 4) names.push_back(armature.first);
    }
    for (const std::string& name : names) {
        larkstudio::Armature* armature = larkstudio::Armature::create(name);
        if (armature == nullptr) continue;
        larkstudio::ArmatureAnimation* animation = armature->getAnimation();
        const larkstudio::AnimationData* records = animation->getAnimationData();
        // An armature without animation data gets an empty list: the loop is skipped, but the
        // index and display calls below still run.
        const std::vector<std::string> movements =
            records != nullptr ? records->movementNames : std::vector<std::string>();
        for (size_t m = 0; m < movements.size() && m < 3; ++m) {
            animation->play(movements[m]);
            for (int frame = 0; frame < 100; ++frame) {
                armature->update(1.0f / 60.0f);
                // The jump follows the 51st update, leaving 49 steps to play on from there.
                if (frame == 50) animation->gotoAndPlay(3);
            }
        }
        // -1 lies before any list, and 7 is past the end when there are fewer than eight
        // movements.
        animation->playWithIndexes({0, 1, -1, 7});
        for (const auto& bone : armature->getBoneDic()) {
            bone.second->changeDisplayWithIndex(9, false);
            bone.second->changeDisplayWithIndex(0, false);
        }
        armature->update(1.0f / 60.0f);
        // The armature is left to the autorelease pool, so neither it nor its animation may be
        // used after this.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

}  // namespace

void exerciseArmatureReader(int format, const uint8_t* data, size_t size, const char* target) {
    FuzzInput input(data, size);
    // The flag must be taken before rest(), which hands over what remains as the document.
    const bool asRequest = input.flag();
    const Bytes file = input.rest();
    const std::string content(file.begin(), file.end());

    larkstudio::ArmatureDataManager* manager = larkstudio::ArmatureDataManager::getInstance();
    {
        // Declared before the context, which keeps a pointer to it, so the request is destroyed
        // after the context.
        larkstudio::ArmatureLoadRequest request;
        request.filename = "fuzz/armature";
        request.baseFilePath = "fuzz/";
        larkstudio::ArmatureReadContext context;
        context.filename = request.filename;
        context.baseFilePath = request.baseFilePath;
        if (asRequest) {
            context.request = &request;
        }
        larkstudio::DataReaderHelper::readDocument(format, content, &context);
        if (asRequest) {
            // This must run before the commit, and it relies on the manager holding no records at
            // the start.
            fuzzCheck(manager->getArmatureDatas().empty() && manager->getAnimationDatas().empty() &&
                          manager->getTextureDatas().empty(),
                      target, "a request's records wait for the main thread");
            context.commitRecords();
        }
    }
    checkStores(manager, target);
    playArmatures(manager);
    larkstudio::ArmatureDataManager::destroyInstance();
}

}  // namespace fuzz
}  // namespace lark
