/*
 * Runs a skeleton's frame: visiting draws its ordinary children, then the skins of its visible
 * bones from one flat sorted list, then, when debugging, a command for the racks. That list is
 * rebuilt only when a dirty flag asks for it, both at the visit and again when the rack command
 * runs. Vertices are put into view space on the CPU and read by GL straight from member arrays, so
 * the skeleton must stay alive until its queued commands have run. The map by name serves skin
 * changes, while bounds and clean-up walk the bone tree.
 */
#include "lark/studio/timeline/SkeletonNode.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "lark/base/math/AffineTransform.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"

namespace larkstudio {
namespace timeline {

namespace {

constexpr uint32_t kSkeletonPositionAndColor =
    (1u << lark::GLProgram::VERTEX_ATTRIB_POSITION) | (1u << lark::GLProgram::VERTEX_ATTRIB_COLOR);

// Only a rectangle with all four values zero counts as empty; one of zero size at another origin
// still extends the bounds.
bool isEmptyRect(const lark::Rect& rect) {
    return rect.origin.x == 0.0f && rect.origin.y == 0.0f && rect.size.width == 0.0f &&
           rect.size.height == 0.0f;
}

// Running bounds of rectangles; empty until the first one.
struct RunningBounds {
    // Needed because the zeros below are no real bounds: a first rectangle at (10, 10) would
    // otherwise be stretched to the origin. With x ranges 10..15 and 0..4, the result has x 0 and
    // width 15.
    bool empty = true;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    void extend(const lark::Rect& rect) {
        if (empty) {
            minX = rect.getMinX();
            minY = rect.getMinY();
            maxX = rect.getMaxX();
            maxY = rect.getMaxY();
            empty = false;
            return;
        }
        minX = std::min(minX, rect.getMinX());
        minY = std::min(minY, rect.getMinY());
        maxX = std::max(maxX, rect.getMaxX());
        maxY = std::max(maxY, rect.getMaxY());
    }
    lark::Rect rect() const { return lark::Rect(minX, minY, maxX - minX, maxY - minY); }
};

}  // namespace

SkeletonNode* SkeletonNode::create() {
    return lark::createAutoreleased<SkeletonNode>();
}

SkeletonNode::SkeletonNode() = default;

SkeletonNode::~SkeletonNode() {
    // Bones may outlive the skeleton (a script holds them); none may keep
    // pointing here, also a bone a duplicate name kept out of the map.
    for (BoneNode* bone : getAllSubBones()) {
        // A bone that meanwhile has another root keeps it. This runs in the destructor's body
        // because the map and the child list still exist here.
        if (bone->_rootSkeleton == this) {
            bone->_rootSkeleton = nullptr;
        }
    }
    for (const auto& entry : _subBonesMap) {
        if (entry.second->_rootSkeleton == this) {
            entry.second->_rootSkeleton = nullptr;
        }
    }
}

bool SkeletonNode::init() {
    _rackLength = 20;
    _rackWidth = 20;
    // Reads the length and width, so both must be set before this call.
    updateRackVertices();
    setGLProgramState(lark::GLProgramState::getOrCreateWithGLProgramName(
        lark::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    _rootSkeleton = this;
    return true;
}

void SkeletonNode::updateColor() {
    fillRackColors(_squareColors, 8);
}

void SkeletonNode::updateRackVertices() {
    const float length = static_cast<float>(_rackLength);
    const float width = static_cast<float>(_rackWidth);
    const lark::Vec2 anchor = _anchorPointInPoints;
    // Vertices 0 to 3 form the upright diamond, 4 to 7 the lying one. With length and width 20 and
    // the anchor at (0, 0), the first is (0, -10), (2.5, 0), (-2.5, 0), (0, 10) and the second
    // reaches from x -10 to 10 but only from y -2.5 to 2.5.
    _squareVertices[0] = lark::Vec2(anchor.x, anchor.y - width / 2);
    _squareVertices[1] = lark::Vec2(anchor.x + length / 8, anchor.y);
    _squareVertices[2] = lark::Vec2(anchor.x - length / 8, anchor.y);
    _squareVertices[3] = lark::Vec2(anchor.x, anchor.y + width / 2);
    _squareVertices[4] = lark::Vec2(anchor.x, anchor.y - width / 8);
    _squareVertices[5] = lark::Vec2(anchor.x - length / 2, anchor.y);
    _squareVertices[6] = lark::Vec2(anchor.x + length / 2, anchor.y);
    _squareVertices[7] = lark::Vec2(anchor.x, anchor.y + width / 8);
    _contentSizeDirty = true;
    markTransformDirty();
}

BoneNode* SkeletonNode::getBoneNode(const std::string& boneName) const {
    return _subBonesMap.at(boneName);
}

void SkeletonNode::addSkinGroup(const std::string& groupName,
                                const std::map<std::string, std::string>& boneSkinNames) {
    _skinGroups.emplace(groupName, boneSkinNames);
}

void SkeletonNode::changeSkins(const std::map<std::string, std::string>& boneSkinNames) {
    for (const auto& entry : boneSkinNames) {
        // A null bone is passed over, and the remaining entries still take effect.
        if (BoneNode* bone = _subBonesMap.at(entry.first)) {
            bone->displaySkin(entry.second, true);
        }
    }
}

void SkeletonNode::changeSkins(const std::string& groupName) {
    const auto found = _skinGroups.find(groupName);
    if (found != _skinGroups.end()) {
        // A copy: showing skins must not be able to change the group read.
        const std::map<std::string, std::string> group = found->second;
        changeSkins(group);
    }
}

void SkeletonNode::visit(lark::Renderer* renderer, const lark::Mat4& parentTransform, uint32_t parentFlags) {
    // Returning before beginVisit keeps it paired with endVisit, and hides children, bone skins
    // and racks together.
    if (!_visible) {
        return;
    }
    const uint32_t flags = beginVisit(parentTransform, parentFlags);
    if (!_children.empty()) {
        // Bones below visit only their bones; the skeleton's own skins are
        // ordinary children here.
        sortAllChildren();
        for (std::size_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    }
    // Comes after the children's visit, so a bone they hide or move in z is already accounted for
    // when the skins are visited.
    refreshDrawBones();
    for (std::size_t i = 0; i < _drawBones.size(); ++i) {
        visitBoneSkins(renderer, _drawBones.at(i));
    }
    if (_debugDrawEnabled) {
        // The cross is drawn by the bones' batch command, first: one command
        // for all racks, so the skins' batch breaks once, not twice, and the
        // program is set up once.
        _rackRenderer = renderer;
        toViewSpace(_squareVertices, 8, _viewSquareVertices);
        _batchCommand.init(_globalZOrder, _modelViewTransform, parentFlags);
        // Captured by value: the command runs later, when the member may already hold another
        // transform.
        const lark::Mat4 transform = _modelViewTransform;
        _batchCommand.func = [this, transform]() { drawBatchedRacks(transform); };
        renderer->addCommand(&_batchCommand);
    }
    endVisit();
}

// Draws the skeleton's cross alone, through a command of its own; visit does not come here but
// queues the batch command, which draws the cross itself.
void SkeletonNode::draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) {
    _rackCommand.init(_globalZOrder, transform, flags);
    _rackRenderer = renderer;
    _rackCommand.func = [this, transform, flags]() { drawRack(transform, flags); };
    renderer->addCommand(&_rackCommand);
    toViewSpace(_squareVertices, 8, _viewSquareVertices);
}

void SkeletonNode::drawRack(const lark::Mat4& transform, uint32_t /*flags*/) {
    getGLProgramState()->apply(transform);
    lark::GLStateCache::enableVertexAttribs(kSkeletonPositionAndColor);
    // With no buffer bound, GL takes the attribute pointers as addresses in client memory, which
    // is what drawCross passes.
    lark::gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    lark::GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    drawCross();
    if (_rackRenderer != nullptr) {
        _rackRenderer->addDrawnBatches(1);
        _rackRenderer->addDrawnVertices(8);
    }
}

void SkeletonNode::drawCross() {
    lark::gl::calls.vertexAttribPointer(lark::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                                        _viewSquareVertices);
    lark::gl::calls.vertexAttribPointer(lark::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0,
                                        _squareColors);
    // A strip of four vertices makes two triangles sharing the edge between its second and third
    // vertex, here the short or long middle line of a diamond. Two calls keep the diamonds from
    // being joined.
    lark::gl::calls.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    lark::gl::calls.drawArrays(GL_TRIANGLE_STRIP, 4, 4);
}

void SkeletonNode::refreshDrawBones() {
    // Collecting comes before sorting, since it refills the list in tree order and would undo a
    // sort made earlier.
    if (_drawBonesDirty) {
        collectDrawBones();
        _drawBonesDirty = false;
    }
    if (_drawOrderDirty) {
        sortByZOrderAndArrival(_drawBones);
        _drawOrderDirty = false;
    }
}

void SkeletonNode::collectDrawBones() {
    _drawBones.clear();
    std::vector<BoneNode*> pending;
    for (BoneNode* bone : _childBones) {
        if (bone->isVisible()) {
            pending.push_back(bone);
        }
    }
    // The stack takes the last pushed bone first: with roots A and B and a child A1 of A, the list
    // becomes B, A, A1. A parent always precedes its children, and equal z orders have to be
    // settled by the sort, not by this order.
    while (!pending.empty()) {
        BoneNode* bone = pending.back();
        pending.pop_back();
        _drawBones.pushBack(bone);
        for (BoneNode* child : bone->_childBones) {
            if (child->isVisible()) {
                pending.push_back(child);
            }
        }
    }
}

void SkeletonNode::drawBatchedRacks(const lark::Mat4& transform) {
    // Bones may have changed between the visit and this call; when none did, it costs two flag
    // tests.
    refreshDrawBones();
    // The count, not the size of the vectors, says how many vertices are valid in this batch.
    _batchedCount = 0;
    for (std::size_t i = 0; i < _drawBones.size(); ++i) {
        appendRackToSkeletonBatch(_drawBones.at(i));
    }
    getGLProgramState()->apply(transform);
    lark::GLStateCache::enableVertexAttribs(kSkeletonPositionAndColor);
    lark::gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    lark::GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    drawCross();
    // The data pointers are taken only after all racks are appended, because a growing vector may
    // move its storage.
    lark::gl::calls.vertexAttribPointer(lark::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                                        _batchedVertices.data());
    lark::gl::calls.vertexAttribPointer(lark::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0,
                                        _batchedColors.data());
    // Every rack is a fan of its own four vertices, so neighbouring racks are not connected. Three
    // bones give a count of 12 and fans starting at 0, 4 and 8.
    for (int32_t first = 0; first < _batchedCount; first += 4) {
        lark::gl::calls.drawArrays(GL_TRIANGLE_FAN, first, 4);
    }
    if (_rackRenderer != nullptr) {
        // Counted as one batch although several draw calls were made, as they share one set-up;
        // three bones add 8 + 12 = 20 vertices.
        _rackRenderer->addDrawnBatches(1);
        _rackRenderer->addDrawnVertices(8 + static_cast<uint64_t>(_batchedCount));
    }
}

lark::Rect SkeletonNode::getBoundingBox() const {
    RunningBounds bounds;
    const lark::Rect own = getVisibleSkinsRect();
    if (!isEmptyRect(own)) {
        bounds.extend(own);
    }
    for (BoneNode* bone : getAllSubBones()) {
        const lark::Rect skins = bone->getVisibleSkinsRect();
        if (isEmptyRect(skins)) {
            continue;
        }
        // Bone space to skeleton space first, so that all skins are merged in one space; the step
        // to the parent's space follows once, at the end. Without any skin that step gets a zero
        // rectangle and yields a point at the skeleton's origin.
        bounds.extend(lark::applyAffineTransformToRect(
            skins, bone->getNodeToParentAffineTransform(const_cast<SkeletonNode*>(this))));
    }
    return lark::applyAffineTransformToRect(bounds.rect(), getNodeToParentAffineTransform());
}

}  // namespace timeline
}  // namespace larkstudio
