#include "fuzz/ArmatureExercise.h"

#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureReadContext.h"
#include "lark/studio/armature/DataReaderHelper.h"

namespace lark {
namespace fuzz {

namespace {

void checkTrack(const larkstudio::MovementBoneData* track, const char* target) {
    int previous = 0;
    for (const larkstudio::FrameData* frame : track->frameList) {
        fuzzCheck(frame->frameIndex >= previous, target, "frame positions never fall back");
        previous = frame->frameIndex;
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

}  // namespace

void exerciseArmatureReader(int format, const uint8_t* data, size_t size, const char* target) {
    FuzzInput input(data, size);
    const bool asRequest = input.flag();
    const Bytes file = input.rest();
    const std::string content(file.begin(), file.end());

    larkstudio::ArmatureDataManager* manager = larkstudio::ArmatureDataManager::getInstance();
    {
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
            fuzzCheck(manager->getArmatureDatas().empty() && manager->getAnimationDatas().empty() &&
                          manager->getTextureDatas().empty(),
                      target, "a request's records wait for the main thread");
            context.commitRecords();
        }
    }
    checkStores(manager, target);
    larkstudio::ArmatureDataManager::destroyInstance();
}

}  // namespace fuzz
}  // namespace lark
