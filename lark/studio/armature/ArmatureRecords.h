// The records an armature file decodes into: armatures (bones with their
// displays), animations (movements made of per-bone key-frame tracks) and
// textures (image pivots and collision contours).
//
// The three readers build them, the data manager stores them by name and
// the armature runtime reads them every frame. A reader creates a record
// with one reference, hands it to its parent record or to the data manager
// (both retain) and drops its own reference, so each record dies with its
// container. Records are plain data; only the transform record has
// behaviour (copy, difference, colour).
//
// Records may be built on the loading thread; they reach the main thread
// whole, through a locked queue, and are never shared while being built.
#pragma once

#include <string>
#include <vector>

#include "lark/base/Map.h"
#include "lark/base/Ref.h"
#include "lark/base/Vector.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"

namespace larkstudio {

// A transform with colour: position, depth, skew (radians), scale, extra
// whole turns while tweening, and colour channels kept as full ints so that
// a difference of two records can be negative.
class BaseData : public lark::Ref {
public:
    static BaseData* create();

    BaseData() = default;
    BaseData(const BaseData& other) = default;
    BaseData& operator=(const BaseData& other) = default;
    ~BaseData() override = default;

    // All thirteen fields.
    virtual void copy(const BaseData* other);
    // This record becomes the change from `from` to `to`: positions, skews
    // and scales subtracted; colour channels subtracted when any of the
    // three records uses colour, else 0; with `limit` each skew change is
    // brought toward [-pi, pi]; the `tweenRotate` of `to` adds whole turns.
    virtual void subtract(const BaseData* from, const BaseData* to, bool limit);
    virtual void setColor(const lark::Color4B& color);
    // Each channel truncated to a byte.
    virtual lark::Color4B getColor() const;

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float tweenRotate = 0.0f;
    bool isUseColorInfo = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

enum DisplayType : int {
    kDisplaySprite = 0,
    kDisplayArmature = 1,
    kDisplayParticle = 2,
    // A bare display record: no kind.
    kDisplayNone = 3,
};

class DisplayData : public lark::Ref {
public:
    DisplayData() = default;
    ~DisplayData() override = default;

    // Name and type.
    virtual void copy(const DisplayData* other);

    int displayType = kDisplayNone;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:
    SpriteDisplayData() { displayType = kDisplaySprite; }

    // Name and type; the skin transform too when `other` is a sprite.
    void copy(const DisplayData* other) override;

    // The image's transform relative to its bone.
    BaseData skinData;
};

// A nested armature, named by its armature name.
class ArmatureDisplayData : public DisplayData {
public:
    ArmatureDisplayData() { displayType = kDisplayArmature; }
};

// A particle system, named by its definition file's path.
class ParticleDisplayData : public DisplayData {
public:
    ParticleDisplayData() { displayType = kDisplayParticle; }
};

// A bone in its set-up pose.
class BoneData : public BaseData {
public:
    virtual bool init() { return true; }
    void addDisplayData(DisplayData* display);

    std::string name;
    // "" for a top-level bone.
    std::string parentName;
    lark::Vector<DisplayData*> displayDataList;
};

class ArmatureData : public lark::Ref {
public:
    bool init() { return true; }
    // Replaces (and releases) a bone stored under the same name.
    void addBoneData(BoneData* bone);
    BoneData* getBoneData(const std::string& boneName) const;

    std::string name;
    lark::Map<std::string, BoneData*> boneDataDic;
    // The version of the file that defined the armature.
    float dataVersion = 0.1f;
};

// One key frame of one bone in one movement.
class FrameData : public BaseData {
public:
    FrameData() = default;
    ~FrameData() override;
    FrameData(const FrameData&) = delete;
    FrameData& operator=(const FrameData&) = delete;

    // The transform; from another frame also display index, duration,
    // tween type, easing parameters (a fresh array, or none when the other
    // has none), blending and the tween flag. Never the frame index or the
    // four names.
    void copy(const BaseData* other) override;

    // Replaces the parameters with `count` floats from `values`.
    void setEasingParams(const float* values, int count);

    int frameIndex = 0;
    int duration = 1;
    // Tween type toward the next frame (0 linear, -1 the custom curve of
    // the easing parameters, 10000 no tween).
    int tweenEasing = 0;
    int easingParamCount = 0;
    // Exactly easingParamCount floats, owned; null when there are none.
    float* easingParams = nullptr;
    bool isTween = true;
    int displayIndex = 0;
    lark::BlendFunc blendFunc = lark::BlendFunc::ALPHA_PREMULTIPLIED;
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

// The key-frame track of one bone in one movement.
class MovementBoneData : public lark::Ref {
public:
    virtual bool init() { return true; }
    void addFrameData(FrameData* frame);
    // Null (with a log line) for an index past the list.
    FrameData* getFrameData(int index) const;

    float delay = 0.0f;
    float scale = 1.0f;
    // Length of the track in frames, where the reader computes it.
    float duration = 0.0f;
    std::string name;
    lark::Vector<FrameData*> frameList;
};

// A named animation clip.
class MovementData : public lark::Ref {
public:
    static MovementData* create();

    // Replaces (and releases) a track stored under the same name.
    void addMovementBoneData(MovementBoneData* track);
    MovementBoneData* getMovementBoneData(const std::string& boneName) const;

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    lark::Map<std::string, MovementBoneData*> movementBoneDataDic;
};

// All movements of one armature.
class AnimationData : public lark::Ref {
public:
    static AnimationData* create();

    // Replaces a movement of the same name; the name is listed again.
    void addMovement(MovementData* movement);
    MovementData* getMovement(const std::string& movementName) const;
    int getMovementCount() const { return static_cast<int>(movementDataDic.size()); }

    std::string name;
    lark::Map<std::string, MovementData*> movementDataDic;
    std::vector<std::string> movementNames;
};

// One collision polygon.
class ContourData : public lark::Ref {
public:
    static ContourData* create();

    virtual bool init() { return true; }
    virtual void addVertex(const lark::Vec2& vertex);

    std::vector<lark::Vec2> vertexList;
};

// One image of a sprite sheet: size, pivot (a fraction of the size from the
// bottom-left corner) and contours.
class TextureData : public lark::Ref {
public:
    static TextureData* create();

    virtual bool init() { return true; }
    void addContourData(ContourData* contour);
    // Null (with a log line) for an index past the list.
    ContourData* getContourData(int index) const;

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
    lark::Vector<ContourData*> contourDataList;
};

}  // namespace larkstudio
