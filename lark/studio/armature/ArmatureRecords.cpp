/*
 * Copies, subtracts and links the records of an armature file. Named children are filed in their
 * parent's map under the name they carry at that moment, so a name must be set before the record
 * is added; frames, displays and contours are appended in order. The copy overrides take a base
 * pointer and use dynamic_cast to learn whether the source has their extra fields. A frame's
 * easing parameters are a raw array, freed and replaced here by hand.
 */
#include "lark/studio/armature/ArmatureRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "lark/base/Log.h"

namespace larkstudio {

namespace {

constexpr double kArmaturePi = 3.141592653589793;
constexpr float kArmatureTwoPi = 6.2831855f;

// The record's own reference handed to the autorelease pool: the forms
// scripts reach.
template <typename T>
T* autoreleasedRecord() {
    // Null when memory runs out, which the create functions pass on. A caller that keeps the
    // record must retain it before the pool lets go.
    T* record = new (std::nothrow) T();
    if (record != nullptr) {
        record->autorelease();
    }
    return record;
}

// A skew change brought toward [-pi, pi]: once down, then once up.
float limitedSkewChange(float change) {
    // One turn at most each way: 3.5 becomes about -2.78, but 10 becomes about 3.72 and stays
    // above pi.
    if (change > kArmaturePi) {
        change -= kArmatureTwoPi;
    }
    if (change < -kArmaturePi) {
        change += kArmatureTwoPi;
    }
    return change;
}

uint8_t channelByte(int channel) {
    // Keeps the value modulo 256, without clamping: 300 gives 44 and -1 gives 255.
    return static_cast<uint8_t>(channel);
}

}  // namespace

BaseData* BaseData::create() {
    return autoreleasedRecord<BaseData>();
}

void BaseData::copy(const BaseData* other) {
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotate = other->tweenRotate;
    isUseColorInfo = other->isUseColorInfo;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

void BaseData::subtract(const BaseData* from, const BaseData* to, bool limit) {
    x = to->x - from->x;
    y = to->y - from->y;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;

    // This record's own flag counts too, so one reused after a coloured difference keeps
    // subtracting colours even when neither input uses them.
    if (isUseColorInfo || from->isUseColorInfo || to->isUseColorInfo) {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        isUseColorInfo = true;
    } else {
        a = r = g = b = 0;
        isUseColorInfo = false;
    }

    if (limit) {
        skewX = limitedSkewChange(skewX);
        skewY = limitedSkewChange(skewY);
    }

    // Added after the limit, which would otherwise take a turn back out. The two skews move in
    // opposite directions: a `tweenRotate` of 1 adds about 6.28 to skewX and takes as much from
    // skewY.
    if (to->tweenRotate != 0.0f) {
        const double turns = double(to->tweenRotate) * kArmaturePi * 2.0;
        skewX = static_cast<float>(skewX + turns);
        skewY = static_cast<float>(skewY - turns);
    }
}

void BaseData::setColor(const lark::Color4B& color) {
    // Leaves `isUseColorInfo` as it was; a caller that wants the colour to count in subtract sets
    // the flag itself.
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

lark::Color4B BaseData::getColor() const {
    return lark::Color4B(channelByte(r), channelByte(g), channelByte(b), channelByte(a));
}

void DisplayData::copy(const DisplayData* other) {
    displayName = other->displayName;
    displayType = other->displayType;
}

void SpriteDisplayData::copy(const DisplayData* other) {
    // The type is copied from any kind of source, so copying a non-sprite changes `displayType`
    // here while `skinData` keeps its old value.
    DisplayData::copy(other);
    if (const auto* sprite = dynamic_cast<const SpriteDisplayData*>(other)) {
        skinData.copy(&sprite->skinData);
    }
}

void BoneData::addDisplayData(DisplayData* display) {
    displayDataList.pushBack(display);
}

void ArmatureData::addBoneData(BoneData* bone) {
    boneDataDic.insert(bone->name, bone);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) const {
    return boneDataDic.at(boneName);
}

FrameData::~FrameData() {
    delete[] easingParams;
}

void FrameData::copy(const BaseData* other) {
    BaseData::copy(other);
    const auto* frame = dynamic_cast<const FrameData*>(other);
    // A plain transform has nothing more to give. Copying a frame onto itself must stop here,
    // since setEasingParams frees the old array before reading `values`.
    if (frame == nullptr || frame == this) {
        return;
    }
    displayIndex = frame->displayIndex;
    duration = frame->duration;
    tweenEasing = frame->tweenEasing;
    setEasingParams(frame->easingParams, frame->easingParamCount);
    blendFunc = frame->blendFunc;
    isTween = frame->isTween;
}

void FrameData::setEasingParams(const float* values, int count) {
    // `values` must not point into this frame's own array, which is gone after this line. Pointer
    // and count are cleared together, so every early return leaves a consistent empty state.
    delete[] easingParams;
    easingParams = nullptr;
    easingParamCount = 0;
    if (count <= 0 || values == nullptr) {
        return;
    }
    easingParams = new (std::nothrow) float[size_t(count)];
    if (easingParams == nullptr) {
        lark::log("FrameData::setEasingParams: no memory for %d parameters", count);
        return;
    }
    std::copy(values, values + count, easingParams);
    easingParamCount = count;
}

void MovementBoneData::addFrameData(FrameData* frame) {
    frameList.pushBack(frame);
}

FrameData* MovementBoneData::getFrameData(int index) const {
    // A negative index is caught before the cast, which would turn it into a huge unsigned one.
    return index < 0 ? nullptr : frameList.at(size_t(index));
}

MovementData* MovementData::create() {
    return autoreleasedRecord<MovementData>();
}

void MovementData::addMovementBoneData(MovementBoneData* track) {
    movementBoneDataDic.insert(track->name, track);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) const {
    return movementBoneDataDic.at(boneName);
}

AnimationData* AnimationData::create() {
    return autoreleasedRecord<AnimationData>();
}

void AnimationData::addMovement(MovementData* movement) {
    movementDataDic.insert(movement->name, movement);
    // Adding "walk" twice leaves one movement in the map but two names here, so this list can be
    // longer than getMovementCount.
    movementNames.push_back(movement->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName) const {
    return movementDataDic.at(movementName);
}

ContourData* ContourData::create() {
    return autoreleasedRecord<ContourData>();
}

void ContourData::addVertex(const lark::Vec2& vertex) {
    vertexList.push_back(vertex);
}

TextureData* TextureData::create() {
    return autoreleasedRecord<TextureData>();
}

void TextureData::addContourData(ContourData* contour) {
    contourDataList.pushBack(contour);
}

ContourData* TextureData::getContourData(int index) const {
    return index < 0 ? nullptr : contourDataList.at(size_t(index));
}

}  // namespace larkstudio
