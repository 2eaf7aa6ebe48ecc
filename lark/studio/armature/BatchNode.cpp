/*
 * Draws armature children in render groups. draw walks the children in order, opens a group at the
 * first armature of a run, closes it before the next child that is no armature, and visits the
 * child in either case. addChild and removeChild set and clear an armature's pointer to this node,
 * and the first armature adopted also creates the first group command, without which draw opens no
 * group.
 */
#include "lark/studio/armature/BatchNode.h"

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/studio/armature/Armature.h"

namespace larkstudio {

BatchNode* BatchNode::create() {
    auto* node = new BatchNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

// The child list is still filled here, since the base destructor runs after this one. An armature
// that names another batch node by now keeps that pointer.
BatchNode::~BatchNode() {
    for (lark::Node* child : _children) {
        auto* armature = dynamic_cast<Armature*>(child);
        if (armature != nullptr && armature->getBatchNode() == this) {
            armature->setBatchNode(nullptr);
        }
    }
}

bool BatchNode::init() {
    const bool ok = lark::Node::init();
    setGLProgramState(lark::GLProgramState::getOrCreateWithGLProgramName(
        lark::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return ok;
}

void BatchNode::adoptArmature(lark::Node* child) {
    auto* armature = dynamic_cast<Armature*>(child);
    // Its hooks may have taken it out again while it entered.
    if (armature == nullptr || armature->getParent() != this) {
        return;
    }
    armature->setBatchNode(this);
    if (_groupCommands.empty()) {
        _groupCommands.emplace_back(new lark::GroupCommand());
    }
}

void BatchNode::addChild(lark::Node* child, int32_t localZOrder, int32_t tag) {
    lark::Node::addChild(child, localZOrder, tag);
    adoptArmature(child);
}

void BatchNode::addChild(lark::Node* child, int32_t localZOrder, const std::string& name) {
    lark::Node::addChild(child, localZOrder, name);
    adoptArmature(child);
}

// The pointer is cleared before the base call, which may drop the last reference to the child.
void BatchNode::removeChild(lark::Node* child, bool cleanup) {
    auto* armature = dynamic_cast<Armature*>(child);
    if (armature != nullptr && armature->getBatchNode() == this) {
        armature->setBatchNode(nullptr);
    }
    lark::Node::removeChild(child, cleanup);
}

void BatchNode::draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) {
    bool groupOpen = false;
    size_t runs = 0;
    for (lark::Node* child : _children) {
        const bool isArmature = dynamic_cast<Armature*>(child) != nullptr;
        if (isArmature && !groupOpen && !_groupCommands.empty()) {
            // For the children armature, armature, sprite, armature, the first two share command
            // 0, the sprite closes that group, and the last armature needs command 1. If only one
            // command exists, runs equals the size and a second is made.
            if (runs == _groupCommands.size()) {
                _groupCommands.emplace_back(new lark::GroupCommand());
            }
            lark::GroupCommand* group = _groupCommands[runs++].get();
            group->init(_globalZOrder);
            renderer->addCommand(group);
            renderer->pushGroup(group->getRenderQueueID());
            groupOpen = true;
        } else if (!isArmature && groupOpen) {
            renderer->popGroup();
            groupOpen = false;
        }
        child->visit(renderer, transform, flags);
    }
    // Closed here too: a trailing run of armatures must not leave later
    // commands of the frame in its group.
    if (groupOpen) {
        renderer->popGroup();
    }
}

}  // namespace larkstudio
