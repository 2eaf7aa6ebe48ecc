// The node that shows one armature: builds its bones from the records the
// data manager holds, owns the driver that plays its movements, advances
// both once per frame and draws its bones' displays itself. An armature can
// also be the display of another armature's bone (nested). Main thread
// only.
#pragma once

#include <string>

#include "lark/base/Map.h"
#include "lark/base/Vector.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/BlendProtocol.h"
#include "lark/studio/armature/Bone.h"
#include "lark/studio/armature/SelfDrawingNode.h"

namespace larkstudio {

class ArmatureAnimation;
class ArmatureData;
class BatchNode;

class Armature : public SelfDrawingNode, public lark::BlendProtocol {
public:
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature();
    ~Armature() override;
    Armature(const Armature&) = delete;
    Armature& operator=(const Armature&) = delete;

    void setAnchorPoint(const lark::Vec2& point) override;
    const lark::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }
    void onEnter() override;
    void onExit() override;
    void draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) override;
    using lark::Node::draw;
    lark::Rect getBoundingBox() const override;
    void update(float dt) override;
    const lark::Mat4& getNodeToParentTransform() const override;
    using lark::Node::getNodeToParentTransform;
    bool init() override;

    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    void setBlendFunc(const lark::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const lark::BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual void updateOffsetPoint();
    virtual const lark::Vec2& getOffsetPoints() const { return _offsetPoint; }
    // Takes ownership of the driver.
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    virtual void drawColliderOutlines();
    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }
    virtual BatchNode* getBatchNode() const { return _batchNode; }

    const lark::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    // World coordinates; the topmost bone whose sprite contains the point.
    Bone* getBoneAtPoint(float x, float y);

protected:
    Bone* createBone(const std::string& boneName, size_t depth);
    void clearBones();

    // Retained, so unloading the file under a live armature leaves it valid.
    ArmatureData* _armatureData = nullptr;
    BatchNode* _batchNode = nullptr;
    Bone* _parentBone = nullptr;
    float _version = 0.0f;
    mutable bool _armatureTransformDirty = true;
    lark::Map<std::string, Bone*> _boneDic;
    lark::Vector<Bone*> _topBoneList;
    lark::BlendFunc _blendFunc;
    lark::Vec2 _offsetPoint;
    lark::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr;
};

}  // namespace larkstudio
