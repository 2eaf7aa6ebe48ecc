// A node that wraps each run of consecutive armature children into one
// render group. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lark/renderer/GroupCommand.h"
#include "lark/studio/armature/SelfDrawingNode.h"

namespace larkstudio {

class BatchNode : public SelfDrawingNode {
public:
    static BatchNode* create();

    BatchNode() = default;
    // Armatures that outlive the node (held elsewhere) no longer point at it.
    ~BatchNode() override;

    using lark::Node::addChild;
    void addChild(lark::Node* child, int32_t localZOrder, int32_t tag) override;
    void addChild(lark::Node* child, int32_t localZOrder, const std::string& name) override;
    void removeChild(lark::Node* child, bool cleanup = true) override;
    void draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) override;
    using lark::Node::draw;
    bool init() override;

    bool hasGroupCommand() const { return !_groupCommands.empty(); }

private:
    void adoptArmature(lark::Node* child);

    // One group per run of armatures in a frame: a group re-initialised
    // within the frame would take its queue id back and draw the earlier
    // run twice. Kept across frames, grown only when a frame has more runs.
    std::vector<std::unique_ptr<lark::GroupCommand>> _groupCommands;
};

}  // namespace larkstudio
