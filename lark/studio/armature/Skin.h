// A sprite display of a bone: placed in the armature's space by its bone's
// transform and its own skin record, and drawn with its own quad command
// under the armature's model-view matrix. Main thread only.
#pragma once

#include <string>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/QuadCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/Sprite.h"
#include "lark/studio/armature/ArmatureRecords.h"

namespace larkstudio {

class Armature;
class Bone;

class Skin : public lark::Sprite {
public:
    static Skin* create();
    static Skin* create(const std::string& fileName);
    static Skin* createWithSpriteFrameName(const std::string& frameName);

    Skin() = default;
    ~Skin() override = default;

    void draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    lark::Mat4 getNodeToWorldTransform() const override;
    bool initWithSpriteFrameName(const std::string& frameName) override;
    bool initWithFile(const std::string& fileName) override;

    virtual void setSkinRecord(const BaseData& record);
    virtual const BaseData& getSkinRecord() const { return _skinData; }
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone; }
    virtual const std::string& getDisplayName() const { return _displayName; }

    using lark::Sprite::initWithFile;
    void updateArmatureTransform();
    lark::Mat4 getNodeToWorldTransformAR() const;
    const lark::V3F_C4B_T2F_Quad& getSkinQuad() const { return _skinQuad; }

private:
    BaseData _skinData;
    Bone* _bone = nullptr;
    Armature* _armature = nullptr;
    lark::Mat4 _skinTransform;
    std::string _displayName;
    lark::QuadCommand _quadCommand;
    // The sprite's quad with its corners in the armature's space.
    lark::V3F_C4B_T2F_Quad _skinQuad;
};

}  // namespace larkstudio
