// One bone of an armature: its set-up record, the tween frame its tween
// rewrites while a movement plays, the world transform recomputed from that
// frame, its own node properties and its parent bones, the display manager
// that shows its current display, child bones and an optional nested
// armature. Bones are node children of their armature but are never
// visited as nodes: the armature updates them through its top bones and
// draws their displays itself. Main thread only.
#pragma once

#include <string>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Mat4.h"
#include "lark/scene/Node.h"

namespace larkstudio {

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DisplayData;
class DisplayManager;
class FrameData;
class Tween;

class Bone : public lark::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);

    Bone();
    ~Bone() override;
    Bone(const Bone&) = delete;
    Bone& operator=(const Bone&) = delete;

    void setLocalZOrder(int32_t localZOrder) override;
    void update(float dt) override;
    lark::Mat4 getNodeToWorldTransform() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const lark::Color3B& parentColor) override;
    bool init() override;
    void updateColor() override;

    virtual bool init(const std::string& name);
    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return _boneTransformDirty; }
    virtual lark::Mat4 getNodeToArmatureTransform() const { return _worldTransform; }
    virtual ColliderDetector* getColliderDetector() const;
    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* childArmature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }
    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual void setBlendFunc(const lark::BlendFunc& blendFunc);
    virtual lark::BlendFunc getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }
    virtual FrameData* getTweenFrame() const { return _tweenData; }
    virtual BaseData* getWorldInfo() const { return _worldInfo; }

    void addChildBone(Bone* child);
    void removeChildBone(Bone* bone, bool recursion);
    void removeFromParent(bool recursion);
    using lark::Node::removeFromParent;
    void setParentBone(Bone* parent) { _parentBone = parent; }
    Bone* getParentBone() const { return _parentBone; }
    // Kept apart from the node children, so node life-cycle calls never
    // reach a bone twice.
    const lark::Vector<Bone*>& getChildBones() const { return _childBones; }
    Tween* getTween() const { return _tween; }
    void updateZOrder();
    float getDataVersion() const { return _dataVersion; }

    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(lark::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    lark::Node* getDisplayRenderNode() const;
    int getDisplayRenderNodeType() const;

private:
    void composeWithParent(const Bone* parent);

    BoneData* _boneData = nullptr;
    Armature* _armature = nullptr;
    Armature* _childArmature = nullptr;
    DisplayManager* _displayManager = nullptr;
    bool _ignoreMovementBoneData = false;
    lark::BlendFunc _blendFunc;
    bool _blendDirty = false;
    Tween* _tween = nullptr;
    FrameData* _tweenData = nullptr;
    Bone* _parentBone = nullptr;
    lark::Vector<Bone*> _childBones;
    bool _boneTransformDirty = true;
    lark::Mat4 _worldTransform;
    BaseData* _worldInfo = nullptr;
    Bone* _outerParentBone = nullptr;
    float _dataVersion = 0.0f;
};

}  // namespace larkstudio
