// The root of an editor skeleton: a bone that is its own root skeleton. It
// keeps every bone of its tree in a map by name and named skin groups (the
// skin each bone shows), draws the skins of all visible bones in one order
// sorted by the bones' z order, and, with debug drawing on, its own rack (a
// cross of two thin diamonds) and then the racks of all visible bones in one
// command. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lark/base/Map.h"
#include "lark/studio/timeline/BoneNode.h"

namespace larkstudio {
namespace timeline {

class SkeletonNode : public BoneNode {
public:
    static SkeletonNode* create();

    SkeletonNode();
    // Clears the root-skeleton link of every bone that has this skeleton as
    // root, those in the map and those a duplicate name left out of it.
    ~SkeletonNode() override;

    bool init() override;
    void updateColor() override;
    void draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) override;
    void visit(lark::Renderer* renderer, const lark::Mat4& parentTransform, uint32_t parentFlags) override;
    lark::Rect getBoundingBox() const override;

    // The bone registered under the name, or null.
    BoneNode* getBoneNode(const std::string& boneName) const;
    const lark::Map<std::string, BoneNode*>& getAllSubBonesMap() const { return _subBonesMap; }
    // An existing group keeps its map.
    void addSkinGroup(const std::string& groupName, const std::map<std::string, std::string>& boneSkinNames);
    // Shows the named skin of each registered bone, hiding its others.
    void changeSkins(const std::map<std::string, std::string>& boneSkinNames);
    void changeSkins(const std::string& groupName);

    // The outline of the skeleton's own rack in node space (eight vertices).
    const lark::Vec2* getCrossVertices() const { return _squareVertices; }
    // The number of vertices of the last rack batch (four per bone).
    int32_t getBatchedVertexCount() const { return _batchedCount; }

protected:
    void updateRackVertices() override;
    void drawRack(const lark::Mat4& transform, uint32_t flags) override;

    // Collects and sorts the draw bones when bones came, went, hid or moved
    // in z.
    void refreshDrawBones();
    // The visible bones, depth first; a hidden bone hides its subtree.
    void collectDrawBones();
    // The skeleton's own cross, then the racks of the draw bones, in one
    // command.
    void drawBatchedRacks(const lark::Mat4& transform);
    // The two strips of the cross, the program and blending already set.
    void drawCross();

    lark::Map<std::string, BoneNode*> _subBonesMap;
    lark::Vec2 _squareVertices[8];
    lark::Color4F _squareColors[8];
    lark::Vec3 _viewSquareVertices[8];
    std::map<std::string, std::map<std::string, std::string>> _skinGroups;
    lark::Vector<BoneNode*> _drawBones;
    bool _drawBonesDirty = true;
    bool _drawOrderDirty = true;
    std::vector<lark::Vec3> _batchedVertices;
    std::vector<lark::Color4F> _batchedColors;
    int32_t _batchedCount = 0;
    lark::CustomCommand _batchCommand;

    friend class BoneNode;
};

}  // namespace timeline
}  // namespace larkstudio
