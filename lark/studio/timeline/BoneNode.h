// One bone of an editor skeleton: a node whose children are further bones
// and skins (any other nodes, typically sprites, shown one at a time). A
// bone can draw its "rack", a kite-shaped outline from its origin to its
// tip, and keeps its skins' blend function in step with its own.
//
// Inside a SkeletonNode (its root skeleton) a bone registers in the
// skeleton's map by name and leaves its skins and rack to the skeleton,
// which draws them in bone z order and in one batch; a bone on its own
// visits its skins and draws its own rack. The root skeleton is not
// retained: the skeleton clears the links of its bones when it dies.
// Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "lark/base/Vector.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/scene/BlendProtocol.h"
#include "lark/scene/Node.h"

namespace larkstudio {
namespace timeline {

class SkeletonNode;

class BoneNode : public lark::Node, public lark::BlendProtocol {
public:
    static BoneNode* create();
    // With the rack length (truncated to whole points).
    static BoneNode* create(int32_t length);

    BoneNode();
    ~BoneNode() override;

    bool init() override;

    // --- Node behaviour kept in step with the bone's lists and skeleton
    void setLocalZOrder(int32_t localZOrder) override;
    void setAnchorPoint(const lark::Vec2& anchorPoint) override;
    void setContentSize(const lark::Size& contentSize) override;
    void setVisible(bool visible) override;
    // A bone child joins the child bones (and the root skeleton's map),
    // anything else the skins. Children the node refuses are not filed.
    // Every form ends in the named one (the node's own shorter forms would
    // bypass the filing).
    void addChild(lark::Node* child) override;
    void addChild(lark::Node* child, int32_t localZOrder) override;
    void addChild(lark::Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(lark::Node* child, int32_t localZOrder, const std::string& name) override;
    void removeChild(lark::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    // Moves the root skeleton's map entry to the new name when it is free.
    void setName(const std::string& name) override;
    void draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) override;
    void visit(lark::Renderer* renderer, const lark::Mat4& parentTransform, uint32_t parentFlags) override;
    // The visible skins' bounds in the parent's space.
    lark::Rect getBoundingBox() const override;
    // The cascades reach the skins only.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void disableCascadeOpacity() override;
    void updateDisplayedColor(const lark::Color3B& parentColor) override;
    void disableCascadeColor() override;
    // The rack colours become the debug draw colour.
    void updateColor() override;

    // --- bones and skins
    virtual lark::Vector<BoneNode*>& getChildBones() { return _childBones; }
    virtual const lark::Vector<BoneNode*>& getChildBones() const { return _childBones; }
    virtual SkeletonNode* getRootSkeletonNode() const { return _rootSkeleton; }
    virtual void addSkin(lark::Node* skin, bool display);
    virtual void addSkin(lark::Node* skin, bool display, bool hideOthers);
    virtual void displaySkin(lark::Node* skin, bool hideOthers);
    // Shows every skin of the name.
    virtual void displaySkin(const std::string& skinName, bool hideOthers);
    virtual lark::Vector<lark::Node*> getVisibleSkins() const;
    virtual lark::Vector<lark::Node*>& getSkins() { return _skins; }
    virtual const lark::Vector<lark::Node*>& getSkins() const { return _skins; }

    // --- blending (also the skins') and the rack
    void setBlendFunc(const lark::BlendFunc& blendFunc) override;
    const lark::BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual void setDebugDrawEnabled(bool enabled) { _debugDrawEnabled = enabled; }
    virtual bool isDebugDrawEnabled() const { return _debugDrawEnabled; }
    // Length and width are whole points, truncated toward zero (and held
    // within the 32-bit range).
    virtual void setDebugDrawLength(float length);
    virtual float getDebugDrawLength() const { return static_cast<float>(_rackLength); }
    virtual void setDebugDrawWidth(float width);
    virtual float getDebugDrawWidth() const { return static_cast<float>(_rackWidth); }
    virtual void setDebugDrawColor(const lark::Color4F& color);
    virtual lark::Color4F getDebugDrawColor() const { return _rackColor; }
    // Bounds of the visible skins in this bone's space; (0, 0, 0, 0) when
    // none shows.
    virtual lark::Rect getVisibleSkinsRect() const;

    // Every bone below this one, depth first with later siblings first.
    lark::Vector<BoneNode*> getAllSubBones() const;
    // Their skins, bone by bone.
    lark::Vector<lark::Node*> getAllSubSkins() const;
    static void assignRootSkeleton(BoneNode* bone, SkeletonNode* skeleton);

    // The rack outline in node space (kept for those who draw or test it).
    const lark::Vec2* getRackVertices() const { return _rackVertices; }

protected:
    virtual void trackAddedChild(lark::Node* child);
    virtual void trackRemovedChild(lark::Node* child);
    virtual void addChildBone(BoneNode* bone);
    virtual void removeChildBone(BoneNode* bone);
    virtual void addBoneSkin(lark::Node* skin);
    virtual void removeBoneSkin(lark::Node* skin);
    virtual void updateRackVertices();
    virtual void drawRack(const lark::Mat4& transform, uint32_t flags);
    // Writes the bone's rack in view space into the root skeleton's batch.
    virtual void appendRackToSkeletonBatch(BoneNode* bone);
    // Visits the bone's skins under its model-view transform.
    virtual void visitBoneSkins(lark::Renderer* renderer, BoneNode* bone);

    // Points transformed by the model-view matrix and divided by w, at the
    // node's z.
    void toViewSpace(const lark::Vec2* points, int count, lark::Vec3* out) const;
    // Both dirty marks of the root skeleton's draw-bone list.
    void markSkeletonDrawBonesDirty() const;
    // The children that are not skins, visited around the rack.
    void visitBoneChildren(lark::Renderer* renderer, uint32_t flags, bool drawsRack);
    // Orders bones or skins as the node orders its children.
    template <typename T>
    static void sortByZOrderAndArrival(lark::Vector<T>& nodes) {
        std::stable_sort(nodes.begin(), nodes.end(), [](const lark::Node* a, const lark::Node* b) {
            return a->getLocalZOrderAndArrival() < b->getLocalZOrderAndArrival();
        });
    }
    // Sets the four rack colours from the debug colour.
    void fillRackColors(lark::Color4F* colors, int count);

    lark::CustomCommand _rackCommand;
    lark::BlendFunc _blendFunc{0x0302, 0x0303};
    bool _debugDrawEnabled = false;
    lark::Color4F _rackColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t _rackLength = 50;
    int32_t _rackWidth = 20;
    lark::Vector<BoneNode*> _childBones;
    lark::Vector<lark::Node*> _skins;
    SkeletonNode* _rootSkeleton = nullptr;
    lark::Vec2 _rackVertices[4];
    lark::Color4F _rackColors[4];
    lark::Vec3 _viewRackVertices[4];
    lark::Renderer* _rackRenderer = nullptr;

    friend class SkeletonNode;
};

}  // namespace timeline
}  // namespace larkstudio
