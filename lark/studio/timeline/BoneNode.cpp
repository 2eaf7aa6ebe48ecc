/*
 * Sorts the children of a bone into child bones and skins, and keeps the name map of the skeleton
 * above in step as bones join, leave or are renamed. Adding and removing update these lists beside
 * the node's own child list, and changes that matter for drawing set dirty flags on the skeleton.
 * Under a skeleton a visit goes on to child bones only, while skins and racks are drawn through
 * visitBoneSkins and appendRackToSkeletonBatch. A bone without a skeleton visits its children
 * itself and can draw its own rack. Opacity, colour and blend function pass from the bone to its
 * skins.
 */
#include "lark/studio/timeline/BoneNode.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/Map.h"
#include "lark/base/MatrixStack.h"
#include "lark/base/math/AffineTransform.h"
#include "lark/base/math/Vec4.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/MatrixStacks.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/studio/timeline/SkeletonNode.h"

namespace larkstudio {
namespace timeline {

namespace {

// Whole points from a float, truncated toward zero and held within the
// 32-bit range (NaN gives 0).
int32_t wholePoints(float value) {
    // Tested first, because both range comparisons below are false for NaN and it would reach the
    // cast.
    if (std::isnan(value)) {
        return 0;
    }
    // As a float this limit rounds up to 2147483648, so the test catches the first value the cast
    // cannot hold; the next float below, 2147483520, still converts.
    if (value >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// A channel under its parent's, as nodes cascade colour and opacity.
uint8_t cascadedChannel(uint8_t own, uint8_t parent) {
    // 200 under 128 gives 25600 / 255 = 100.39, cut to 100; a parent of 255 leaves the channel as
    // it is.
    return static_cast<uint8_t>(static_cast<double>(own) * static_cast<double>(parent) / 255.0);
}

constexpr uint32_t kPositionAndColor =
    (1u << lark::GLProgram::VERTEX_ATTRIB_POSITION) | (1u << lark::GLProgram::VERTEX_ATTRIB_COLOR);

// Exact zeros in all four fields are needed: a box without size that lies away from the origin
// does not count as zero.
bool isZeroRect(const lark::Rect& rect) {
    return rect.origin.x == 0.0f && rect.origin.y == 0.0f && rect.size.width == 0.0f &&
           rect.size.height == 0.0f;
}

}  // namespace

BoneNode* BoneNode::create() {
    return lark::createAutoreleased<BoneNode>();
}

BoneNode* BoneNode::create(int32_t length) {
    BoneNode* bone = create();
    if (bone != nullptr) {
        // Set through the setter, so that the rack vertices are rebuilt for the new length.
        bone->setDebugDrawLength(static_cast<float>(length));
    }
    return bone;
}

BoneNode::BoneNode() = default;

BoneNode::~BoneNode() = default;

bool BoneNode::init() {
    _rackLength = 50;
    _rackWidth = 20;
    updateRackVertices();
    updateColor();
    // This program applies no matrix of its own, which fits the rack: toViewSpace has already
    // transformed the vertices on the CPU.
    setGLProgramState(lark::GLProgramState::getOrCreateWithGLProgramName(
        lark::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

// --- Node behaviour

void BoneNode::setLocalZOrder(int32_t localZOrder) {
    Node::setLocalZOrder(localZOrder);
    // Only the order is marked: a new z-order leaves the set of drawn bones alone, unlike a change
    // of visibility, which marks both flags.
    if (_rootSkeleton != nullptr) {
        _rootSkeleton->_drawOrderDirty = true;
    }
}

void BoneNode::setAnchorPoint(const lark::Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    // The rack is laid out from the anchor in points, so it is rebuilt after the node has taken
    // the new anchor.
    updateRackVertices();
}

void BoneNode::setContentSize(const lark::Size& contentSize) {
    Node::setContentSize(contentSize);
    updateRackVertices();
}

void BoneNode::setVisible(bool visible) {
    // An unchanged value returns early, so that repeated calls do not make the skeleton rebuild
    // its draw lists.
    if (_visible == visible) {
        return;
    }
    Node::setVisible(visible);
    markSkeletonDrawBonesDirty();
}

void BoneNode::addChild(lark::Node* child) {
    if (child == nullptr) {
        lark::log("BoneNode::addChild: child is null");
        return;
    }
    addChild(child, child->getLocalZOrder(), child->getName());
}

void BoneNode::addChild(lark::Node* child, int32_t localZOrder) {
    if (child == nullptr) {
        lark::log("BoneNode::addChild: child is null");
        return;
    }
    addChild(child, localZOrder, child->getName());
}

void BoneNode::addChild(lark::Node* child, int32_t localZOrder, int32_t tag) {
    // Filed only once the node would take it: a refused child (null,
    // parented, an ancestor) must not enter the bone lists, where it could
    // close a cycle.
    if (!canAdopt(child, "BoneNode::addChild")) {
        return;
    }
    trackAddedChild(child);
    Node::addChild(child, localZOrder, tag);
}

void BoneNode::addChild(lark::Node* child, int32_t localZOrder, const std::string& name) {
    if (!canAdopt(child, "BoneNode::addChild")) {
        return;
    }
    trackAddedChild(child);
    Node::addChild(child, localZOrder, name);
}

void BoneNode::removeChild(lark::Node* child, bool cleanup) {
    // trackRemovedChild does not check whose child it gets, so a stranger is turned away here;
    // otherwise a bone under another parent could lose its skeleton and its map entry.
    if (child == nullptr || !_children.contains(child)) {
        return;
    }
    // Held until the node has let it go too.
    child->retain();
    trackRemovedChild(child);
    Node::removeChild(child, cleanup);
    child->release();
}

void BoneNode::removeAllChildrenWithCleanup(bool cleanup) {
    // The bone lists and the skeleton's map follow the children out.
    const lark::Vector<lark::Node*> children = _children;
    for (lark::Node* child : children) {
        trackRemovedChild(child);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void BoneNode::sortAllChildren() {
    // Both lists are sorted under the same flag and rule as the child list, and before the base
    // call, which may clear the flag.
    if (_reorderChildDirty) {
        sortByZOrderAndArrival(_childBones);
        sortByZOrderAndArrival(_skins);
    }
    Node::sortAllChildren();
}

void BoneNode::setName(const std::string& name) {
    const std::string oldName = _name;
    Node::setName(name);
    if (_rootSkeleton == nullptr || oldName == name) {
        return;
    }
    lark::Map<std::string, BoneNode*>& bones = _rootSkeleton->_subBonesMap;
    // If the name is taken, the bone keeps it as a node but stays filed in the map under its
    // earlier name.
    if (bones.at(name) != nullptr) {
        return;
    }
    // Only this bone's own entry moves: the entry under the old name may be
    // another bone's (a duplicate name), and this bone's may sit under a
    // name it had before a refused rename.
    std::string registeredAs = oldName;
    // For example, a bone filed as "a" is renamed to "b" while another bone holds "b", so it stays
    // under "a". Renamed to "c" later, it does not find itself under "b"; the search then finds it
    // under "a" and moves that entry to "c".
    bool registered = bones.at(oldName) == this;
    for (auto entry = bones.begin(); !registered && entry != bones.end(); ++entry) {
        if (entry->second == this) {
            registeredAs = entry->first;
            registered = true;
        }
    }
    if (!registered) {
        return;
    }
    // The new entry goes in before the old one is erased, so the bone stays in the map throughout.
    bones.insert(name, this);
    bones.erase(registeredAs);
}

// The box comes from the visible skins, not from the content size, and is then carried into the
// parent's space.
lark::Rect BoneNode::getBoundingBox() const {
    return lark::applyAffineTransformToRect(getVisibleSkinsRect(), getNodeToParentAffineTransform());
}

void BoneNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The bone's own displayed opacity follows its parent as a node's does,
    // so that a parent's change reaches the skins. The cascade goes on to
    // the skins only: child bones keep their own opacity.
    _displayedOpacity = cascadedChannel(_realOpacity, parentOpacity);
    if (!_cascadeOpacityEnabled) {
        return;
    }
    for (lark::Node* skin : _skins) {
        skin->updateDisplayedOpacity(_displayedOpacity);
    }
}

// 255 is the neutral parent value: a skin that cascades by the same rule gets back its own
// opacity. The bone's own displayed opacity stays as it was.
void BoneNode::disableCascadeOpacity() {
    for (lark::Node* skin : _skins) {
        skin->updateDisplayedOpacity(255);
    }
}

// Works like updateDisplayedOpacity, channel by channel: the result goes on to the skins, and
// child bones are not reached.
void BoneNode::updateDisplayedColor(const lark::Color3B& parentColor) {
    _displayedColor.r = cascadedChannel(_realColor.r, parentColor.r);
    _displayedColor.g = cascadedChannel(_realColor.g, parentColor.g);
    _displayedColor.b = cascadedChannel(_realColor.b, parentColor.b);
    if (!_cascadeColorEnabled) {
        return;
    }
    for (lark::Node* skin : _skins) {
        skin->updateDisplayedColor(_displayedColor);
    }
}

void BoneNode::disableCascadeColor() {
    for (lark::Node* skin : _skins) {
        skin->updateDisplayedColor(lark::Color3B::WHITE);
    }
}

void BoneNode::updateColor() {
    // One colour for each of the four rack vertices.
    fillRackColors(_rackColors, 4);
}

void BoneNode::fillRackColors(lark::Color4F* colors, int count) {
    for (int i = 0; i < count; ++i) {
        colors[i] = _rackColor;
    }
    markTransformDirty();
}

// --- bones and skins

void BoneNode::addSkin(lark::Node* skin, bool display) {
    addSkin(skin, display, false);
}

void BoneNode::addSkin(lark::Node* skin, bool display, bool hideOthers) {
    if (skin == nullptr) {
        lark::log("BoneNode::addSkin error: skin is nullptr!");
        return;
    }
    // Hiding comes before adding, and display alone decides about the new skin; hideOthers with
    // display false therefore leaves the bone with no visible skin.
    if (hideOthers) {
        for (lark::Node* other : _skins) {
            other->setVisible(false);
        }
    }
    // The child is filed by its type, so a BoneNode passed in here lands among the child bones and
    // not among the skins.
    addChild(skin, skin->getLocalZOrder(), skin->getName());
    skin->setVisible(display);
}

// Without hideOthers the other skins keep their state. With it, a node that is not a skin of this
// bone hides them all.
void BoneNode::displaySkin(lark::Node* skin, bool hideOthers) {
    for (lark::Node* each : _skins) {
        if (each == skin) {
            each->setVisible(true);
        } else if (hideOthers) {
            each->setVisible(false);
        }
    }
}

// Names need not be unique: each skin of that name is shown. If none matches and hideOthers is
// set, all skins end up hidden.
void BoneNode::displaySkin(const std::string& skinName, bool hideOthers) {
    for (lark::Node* each : _skins) {
        if (each->getName() == skinName) {
            each->setVisible(true);
        } else if (hideOthers) {
            each->setVisible(false);
        }
    }
}

lark::Vector<lark::Node*> BoneNode::getVisibleSkins() const {
    lark::Vector<lark::Node*> visible;
    for (lark::Node* skin : _skins) {
        if (skin->isVisible()) {
            visible.pushBack(skin);
        }
    }
    return visible;
}

// Walks the tree with its own stack instead of recursion and leaves out this bone, which is why
// callers that need the whole branch push it themselves. The last child comes first: children A
// and B, with A1 under A, give B, A, A1.
lark::Vector<BoneNode*> BoneNode::getAllSubBones() const {
    lark::Vector<BoneNode*> all;
    std::vector<BoneNode*> pending(_childBones.begin(), _childBones.end());
    while (!pending.empty()) {
        BoneNode* bone = pending.back();
        pending.pop_back();
        all.pushBack(bone);
        pending.insert(pending.end(), bone->_childBones.begin(), bone->_childBones.end());
    }
    return all;
}

// This bone's own skins are not included, as getAllSubBones leaves the bone itself out.
lark::Vector<lark::Node*> BoneNode::getAllSubSkins() const {
    lark::Vector<lark::Node*> all;
    for (BoneNode* bone : getAllSubBones()) {
        all.pushBack(bone->_skins);
    }
    return all;
}

void BoneNode::assignRootSkeleton(BoneNode* bone, SkeletonNode* skeleton) {
    if (bone != nullptr) {
        // Sets the pointer of this one bone; its sub-bones and the skeleton's map are not touched.
        bone->_rootSkeleton = skeleton;
    }
}

void BoneNode::trackAddedChild(lark::Node* child) {
    if (child == nullptr) {
        return;
    }
    if (auto* bone = dynamic_cast<BoneNode*>(child)) {
        addChildBone(bone);
    } else {
        addBoneSkin(child);
    }
}

void BoneNode::trackRemovedChild(lark::Node* child) {
    if (child == nullptr) {
        return;
    }
    // The same type test as in trackAddedChild, so a child leaves the list it was put in.
    if (auto* bone = dynamic_cast<BoneNode*>(child)) {
        removeChildBone(bone);
    } else {
        removeBoneSkin(child);
    }
}

void BoneNode::markSkeletonDrawBonesDirty() const {
    if (_rootSkeleton != nullptr) {
        _rootSkeleton->_drawBonesDirty = true;
        _rootSkeleton->_drawOrderDirty = true;
    }
}

void BoneNode::addChildBone(BoneNode* bone) {
    _childBones.pushBack(bone);
    if (_rootSkeleton == nullptr) {
        return;
    }
    // A nested skeleton, or a bone that already belongs to one, is not merged into this skeleton's
    // map; the draw lists still have to be rebuilt for it.
    if (dynamic_cast<SkeletonNode*>(bone) != nullptr || bone->_rootSkeleton != nullptr) {
        markSkeletonDrawBonesDirty();
        return;
    }
    // The whole branch joins, since bones may have been hung under this one before it had a
    // skeleton.
    lark::Vector<BoneNode*> joining = bone->getAllSubBones();
    joining.pushBack(bone);
    for (BoneNode* each : joining) {
        each->_rootSkeleton = _rootSkeleton;
        // The first bone of a name keeps the entry. A second "arm" gets the skeleton pointer but
        // no place in the map, so a lookup of "arm" goes on finding the first.
        if (_rootSkeleton->_subBonesMap.at(each->getName()) == nullptr) {
            _rootSkeleton->_subBonesMap.insert(each->getName(), each);
            markSkeletonDrawBonesDirty();
        }
    }
}

void BoneNode::removeChildBone(BoneNode* bone) {
    if (_rootSkeleton != nullptr) {
        // A nested skeleton was never merged on adding, so there are no entries to take out and
        // its own bones stay with it.
        if (dynamic_cast<SkeletonNode*>(bone) != nullptr) {
            markSkeletonDrawBonesDirty();
        } else {
            SkeletonNode* skeleton = _rootSkeleton;
            lark::Vector<BoneNode*> leaving = bone->getAllSubBones();
            leaving.pushBack(bone);
            for (BoneNode* each : leaving) {
                if (each->_rootSkeleton == nullptr) {
                    continue;
                }
                each->_rootSkeleton = nullptr;
                // Only the entry that is this bone: a bone left out of the
                // map for a duplicate name must not take the other's entry.
                if (skeleton->_subBonesMap.at(each->getName()) == each) {
                    skeleton->_subBonesMap.erase(each->getName());
                    skeleton->_drawBonesDirty = true;
                    skeleton->_drawOrderDirty = true;
                }
            }
        }
    }
    _childBones.eraseObject(bone);
}

void BoneNode::addBoneSkin(lark::Node* skin) {
    _skins.pushBack(skin);
    // A skin that can blend gives up its own blend function for the bone's on joining;
    // setBlendFunc passes on later changes.
    if (auto* blending = dynamic_cast<lark::BlendProtocol*>(skin)) {
        if (blending->getBlendFunc() != _blendFunc) {
            blending->setBlendFunc(_blendFunc);
        }
    }
}

void BoneNode::removeBoneSkin(lark::Node* skin) {
    // The skin keeps the blend function it was given here.
    _skins.eraseObject(skin);
}

// --- blending and rack

void BoneNode::setBlendFunc(const lark::BlendFunc& blendFunc) {
    // Because of this return, a call with the value already set does not reach the skins, even if
    // one of them was given another blend function in the meantime.
    if (blendFunc == _blendFunc) {
        return;
    }
    _blendFunc = blendFunc;
    for (lark::Node* skin : _skins) {
        if (auto* blending = dynamic_cast<lark::BlendProtocol*>(skin)) {
            blending->setBlendFunc(blendFunc);
        }
    }
}

void BoneNode::setDebugDrawLength(float length) {
    // Fractions are cut off: 12.9 becomes 12.
    _rackLength = wholePoints(length);
    updateRackVertices();
}

void BoneNode::setDebugDrawWidth(float width) {
    _rackWidth = wholePoints(width);
    updateRackVertices();
}

void BoneNode::setDebugDrawColor(const lark::Color4F& color) {
    _rackColor = color;
    updateColor();
}

// Lays out a kite that starts at the anchor and points along x. With length 50, width 20 and the
// anchor at (0, 0), the vertices are (5, -10), (0, 0), (5, 10) and (50, 0); drawRack relies on
// this order for its triangle fan.
void BoneNode::updateRackVertices() {
    const float length = static_cast<float>(_rackLength);
    const float width = static_cast<float>(_rackWidth);
    const lark::Vec2 anchor = _anchorPointInPoints;
    _rackVertices[0] = lark::Vec2(anchor.x + 0.1f * length, anchor.y - 0.5f * width);
    _rackVertices[1] = anchor;
    _rackVertices[2] = lark::Vec2(anchor.x + 0.1f * length, anchor.y + 0.5f * width);
    _rackVertices[3] = lark::Vec2(anchor.x + length, anchor.y);
    _contentSizeDirty = true;
    markTransformDirty();
}

// Joins the boxes of the visible skins, in the bone's own space. A first box from (10, 10) to (30,
// 30) and a second from (-5, 0) to (5, 15) give origin (-5, 0) and size 35 by 30.
lark::Rect BoneNode::getVisibleSkinsRect() const {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    bool first = true;
    if (_debugDrawEnabled && _rootSkeleton != nullptr && _rootSkeleton->isDebugDrawEnabled()) {
        maxX = static_cast<float>(_rackLength);
        maxY = static_cast<float>(_rackWidth);
        first = false;
    }
    lark::Rect result;
    for (lark::Node* skin : _skins) {
        if (!skin->isVisible()) {
            continue;
        }
        const lark::Rect box = skin->getBoundingBox();
        // An all-zero box is skipped, as it would pull the result towards the origin without
        // showing anything there.
        if (isZeroRect(box)) {
            continue;
        }
        // The first box replaces the starting zeros; taking minimum and maximum against them would
        // force the origin into the result.
        if (first) {
            minX = box.getMinX();
            minY = box.getMinY();
            maxX = box.getMaxX();
            maxY = box.getMaxY();
        } else {
            minX = std::min(minX, box.getMinX());
            minY = std::min(minY, box.getMinY());
            maxX = std::max(maxX, box.getMaxX());
            maxY = std::max(maxY, box.getMaxY());
        }
        result = lark::Rect(minX, minY, maxX - minX, maxY - minY);
        first = false;
    }
    return result;
}

// --- visiting and drawing

void BoneNode::visit(lark::Renderer* renderer, const lark::Mat4& parentTransform, uint32_t parentFlags) {
    // Returns before beginVisit, so that each beginVisit is matched by the endVisit below.
    if (!_visible) {
        return;
    }
    const uint32_t flags = beginVisit(parentTransform, parentFlags);
    // The bone draws its own rack only when it has no skeleton; under one, racks are collected in
    // the skeleton's batch.
    const bool drawsRack = isVisitableByVisitingCamera() && _debugDrawEnabled && _rootSkeleton == nullptr;
    if (_children.empty()) {
        if (drawsRack) {
            draw(renderer, _modelViewTransform, flags);
        }
    } else {
        // visitBoneChildren relies on sorted children, with the negative z-orders in front.
        sortAllChildren();
        visitBoneChildren(renderer, flags, drawsRack);
    }
    endVisit();
}

void BoneNode::visitBoneChildren(lark::Renderer* renderer, uint32_t flags, bool drawsRack) {
    if (_rootSkeleton != nullptr) {
        // The skeleton draws the skins and the racks; only the bones go on,
        // in child order (the sort keeps both lists in that order).
        for (std::size_t i = 0; i < _childBones.size(); ++i) {
            _childBones.at(i)->visit(renderer, _modelViewTransform, flags);
        }
        return;
    }
    // Children with a negative z-order go under the rack, the rest above it: with orders -1, 0 and
    // 2, the rack is drawn between -1 and 0. The second loop goes on from where the first one
    // stopped.
    std::size_t i = 0;
    for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    if (drawsRack) {
        draw(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
}

void BoneNode::toViewSpace(const lark::Vec2* points, int count, lark::Vec3* out) const {
    for (int i = 0; i < count; ++i) {
        lark::Vec4 point(points[i].x, points[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&point);
        // Division by w turns the result into plain points, since Vec3 has no room for w.
        out[i] = lark::Vec3(point.x / point.w, point.y / point.w, point.z / point.w);
    }
}

void BoneNode::draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) {
    _rackCommand.init(_globalZOrder, transform, flags);
    _rackRenderer = renderer;
    // The command and the vertices it reads are members of the bone, so the bone has to outlive
    // the moment when the renderer runs the command. A second draw before then would overwrite
    // both.
    _rackCommand.func = [this, transform, flags]() { drawRack(transform, flags); };
    renderer->addCommand(&_rackCommand);
    toViewSpace(_rackVertices, 4, _viewRackVertices);
}

void BoneNode::drawRack(const lark::Mat4& transform, uint32_t /*flags*/) {
    getGLProgramState()->apply(transform);
    lark::GLStateCache::enableVertexAttribs(kPositionAndColor);
    // With no buffer bound, GL reads the pointers below as addresses in client memory; with one
    // bound, it would take them as offsets into that buffer.
    lark::gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    lark::gl::calls.vertexAttribPointer(lark::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                                        _viewRackVertices);
    lark::gl::calls.vertexAttribPointer(lark::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0,
                                        _rackColors);
    lark::GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    // The fan turns vertices 0 to 3 into the triangles 0-1-2 and 0-2-3, which together fill the
    // kite.
    lark::gl::calls.drawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (_rackRenderer != nullptr) {
        _rackRenderer->addDrawnBatches(1);
        _rackRenderer->addDrawnVertices(4);
    }
}

// Called on a bone that has a skeleton, to add the rack of the bone passed in; the batch used is
// that of this bone's skeleton.
void BoneNode::appendRackToSkeletonBatch(BoneNode* bone) {
    if (bone == nullptr || _rootSkeleton == nullptr || !bone->isVisitableByVisitingCamera()) {
        return;
    }
    SkeletonNode* skeleton = _rootSkeleton;
    const auto count = static_cast<std::size_t>(skeleton->_batchedCount);
    // Growth leaves spare room, so that not every rack causes a resize. From empty, the first rack
    // makes room for 100 vertices; the 25th, at count 96, needs 104 and grows the arrays to 196.
    // Only the vertices are tested, so both arrays must be resized together.
    if (skeleton->_batchedVertices.size() < count + 8) {
        skeleton->_batchedVertices.resize(count + 100);
        skeleton->_batchedColors.resize(count + 100);
    }
    // The element addresses are taken after the resize, which may move the storage.
    bone->toViewSpace(bone->_rackVertices, 4, &skeleton->_batchedVertices[count]);
    std::copy(bone->_rackColors, bone->_rackColors + 4, &skeleton->_batchedColors[count]);
    skeleton->_batchedCount += 4;
}

void BoneNode::visitBoneSkins(lark::Renderer* renderer, BoneNode* bone) {
    if (bone == nullptr || !bone->isVisible()) {
        return;
    }
    if (bone->_skins.empty()) {
        return;
    }
    // The stack the visits push on (the director's renderer's).
    lark::MatrixStack& modelView = _director->getRenderer()->getMatrixStacks().modelView();
    // The skins are visited outside their bone's own visit, so the transform the bone has stored
    // is put on the stack for them; the pop below must match it.
    modelView.push(bone->_modelViewTransform);
    bone->sortAllChildren();
    for (std::size_t i = 0; i < bone->_skins.size(); ++i) {
        // The flags of the bone's visit do not reach this point, so the skins are told each time
        // that the transform has changed.
        bone->_skins.at(i)->visit(renderer, bone->_modelViewTransform, FLAGS_TRANSFORM_DIRTY);
    }
    modelView.pop();
}

}  // namespace timeline
}  // namespace larkstudio
