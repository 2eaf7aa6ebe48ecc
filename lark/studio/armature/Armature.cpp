/*
 * Builds a skeleton of bones from records looked up by name, advances it every frame and draws
 * what its bones display. init fetches the records, creates each bone after its parent, poses the
 * bones on the first frame of the first movement and then measures the result. The bones are held
 * in three ways that must stay in step: by name in _boneDic, as roots of the update pass in
 * _topBoneList, and as child nodes, which drawing, hit tests and bounds walk. Each update runs the
 * animation first and the bones second, so the bones work with the values of the current frame.
 */
#include "lark/studio/armature/Armature.h"

#include <cfloat>
#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/math/AffineTransform.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/PrimitiveDraw.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/ArmatureBuildBudget.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/Bone.h"
#include "lark/studio/armature/ColliderDetector.h"
#include "lark/studio/armature/DisplayManager.h"
#include "lark/studio/armature/Skin.h"
#include "lark/studio/armature/Tween.h"

namespace larkstudio {

namespace {

// The name under which an armature created without one registers its empty records with the data
// manager.
constexpr const char* kNamelessArmature = "new_armature";

// All four values must be near zero: an empty rectangle at (5, 0) does not count as zero and still
// takes part in getBoundingBox.
bool rectIsZero(const lark::Rect& rect) {
    return std::fabs(rect.origin.x) <= FLT_EPSILON && std::fabs(rect.origin.y) <= FLT_EPSILON &&
           std::fabs(rect.size.width) <= FLT_EPSILON && std::fabs(rect.size.height) <= FLT_EPSILON;
}

}  // namespace

Armature* Armature::create() {
    auto* armature = new Armature();
    if (!armature->init()) {
        // Deleted directly, because the object has not been handed to the autorelease pool yet.
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

Armature* Armature::create(const std::string& name) {
    auto* armature = new Armature();
    if (!armature->init(name)) {
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    auto* armature = new Armature();
    if (!armature->init(name, parentBone)) {
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

Armature::Armature() : _blendFunc(lark::BlendFunc::ALPHA_PREMULTIPLIED) {}

Armature::~Armature() {
    // Runs while the bones are still held by the lists, so each of them can be told that its
    // armature is gone.
    clearBones();
    if (_animation != nullptr) {
        _animation->release();
        _animation = nullptr;
    }
    lark::assignRetained(_armatureData, static_cast<ArmatureData*>(nullptr));
}

// Empties the two lists but leaves the child nodes alone; init removes those itself before it
// calls this.
void Armature::clearBones() {
    // Bones a script still holds must not point back at a dead armature.
    for (const auto& entry : _boneDic) {
        entry.second->setArmature(nullptr);
    }
    _boneDic.clear();
    _topBoneList.clear();
}

bool Armature::init() {
    return init("");
}

bool Armature::init(const std::string& name, Bone* parentBone) {
    // Stored before the build, so the parent bone is already in place while init adds the bones.
    _parentBone = parentBone;
    return init(name);
}

bool Armature::init(const std::string& name) {
    // Stays open until init returns, so the takeNode calls that createBone makes fall within it.
    const ArmatureBuildBudget::Scope build(name);
    // init may run again on an armature already in use, so the old children, animation and bones
    // are dropped before anything new is made.
    removeAllChildrenWithCleanup(true);
    if (_animation != nullptr) {
        _animation->release();
    }
    _animation = new ArmatureAnimation();
    _animation->init(this);
    clearBones();
    _blendFunc = lark::BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!name.empty()) {
        AnimationData* animationData = manager != nullptr ? manager->getAnimationData(name) : nullptr;
        _animation->setAnimationData(animationData);
        // A missing record is logged and not treated as a failure: init still returns true, so
        // create with an unknown name gives an armature without bones instead of null.
        setArmatureData(manager != nullptr ? manager->getArmatureData(name) : nullptr);
        if (_armatureData == nullptr) {
            lark::log("Armature::init: no armature record named \"%s\"; the armature has no bones",
                      lark::printableName(name).c_str());
        }
        if (animationData == nullptr) {
            lark::log("Armature::init: no animation record named \"%s\"", lark::printableName(name).c_str());
        }
        // The movement listed first supplies the starting pose; without one the bones keep the
        // display index -1 that createBone gives them.
        const MovementData* firstMovement =
            animationData != nullptr && !animationData->movementNames.empty()
                ? animationData->getMovement(animationData->movementNames.front())
                : nullptr;
        if (_armatureData != nullptr) {
            // A copy of the names: building bones never changes the record,
            // but the map must not be walked while anything could.
            const std::vector<std::string> boneNames = _armatureData->boneDataDic.keys();
            // A bone may already exist here, because createBone also builds the parents of the
            // bone asked for. It is then returned as it is and only gets its pose.
            for (const std::string& boneName : boneNames) {
                Bone* bone = createBone(boneName, 0);
                if (bone == nullptr || firstMovement == nullptr) {
                    continue;
                }
                const MovementBoneData* track = firstMovement->getMovementBoneData(boneName);
                if (track != nullptr && !track->frameList.empty()) {
                    FrameData* first = track->frameList.at(0);
                    // The frame is copied into the bone's own tween frame, so the shared record is
                    // not what later tweening writes to.
                    bone->getTweenFrame()->copy(first);
                    bone->changeDisplayWithIndex(first->displayIndex, false);
                }
            }
        }
        // A step of zero time puts the bones in their starting pose. It must come before
        // updateOffsetPoint, which measures the box they cover.
        update(0.0f);
        updateOffsetPoint();
    } else {
        setName(kNamelessArmature);
        auto* armatureData = new ArmatureData();
        armatureData->name = kNamelessArmature;
        AnimationData* animationData = AnimationData::create();
        animationData->name = kNamelessArmature;
        if (manager != nullptr) {
            manager->addArmatureData(kNamelessArmature, armatureData);
            manager->addAnimationData(kNamelessArmature, animationData);
        }
        setArmatureData(armatureData);
        // Drops the reference from new; the armature keeps the one taken by setArmatureData.
        armatureData->release();
        _animation->setAnimationData(animationData);
    }

    setGLProgramState(lark::GLProgramState::getOrCreateWithGLProgramName(
        lark::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // Lets the armature's opacity and color reach the bones, which are its child nodes.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Returns the bone of that name, building it and any missing parents first, or null when there is
// no record or the node budget is spent. _armatureData must be set. Depth counts the steps up the
// chain of parents and starts at 0 for a caller from outside.
Bone* Armature::createBone(const std::string& boneName, size_t depth) {
    Bone* existing = getBone(boneName);
    if (existing != nullptr) {
        return existing;
    }
    BoneData* boneData = _armatureData->getBoneData(boneName);
    if (boneData == nullptr) {
        return nullptr;
    }
    const std::string parentName = boneData->parentName;
    if (!parentName.empty()) {
        // Parents that name each other in a ring would recurse for ever.
        if (depth > _armatureData->boneDataDic.size()) {
            lark::log("Armature::createBone: the parents of bone \"%s\" form a cycle",
                      lark::printableName(boneName).c_str());
            return nullptr;
        }
        createBone(parentName, depth + 1);
    }
    // Looked up again because a cycle may have built this very bone further down. In the example
    // of A and B, the inner call for A creates it as a root, B is then hung under it, and the
    // outer call for A must return that bone and not make a second one.
    existing = getBone(boneName);
    if (existing != nullptr) {
        return existing;
    }
    // Asked only when a new node is really needed, so bones found by name cost nothing.
    if (!ArmatureBuildBudget::takeNode()) {
        return nullptr;
    }
    Bone* bone = Bone::create(boneName);
    // If the parent could not be built, addBone finds none of that name and makes this bone a
    // root, so it is still updated.
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    // Starts with index -1; init then sets the index from the first frame if the bone has a track.
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

// Files the bone under its parent, or as a root when the name is empty, unknown or the bone's own.
// A parent therefore has to be added before its children.
void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (bone == nullptr) {
        return;
    }
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    if (parent != nullptr && parent != bone) {
        // The check against the list keeps a root from being entered twice, which would update it
        // twice per frame.
        parent->addChildBone(bone);
    } else if (!_topBoneList.contains(bone)) {
        _topBoneList.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    // Each bone becomes a direct child node of the armature, even one with a parent bone, because
    // draw and getBoundingBox look only at direct children.
    if (bone->getParent() != this) {
        addChild(bone);
    }
}

Bone* Armature::getBone(const std::string& name) const {
    const auto found = _boneDic.find(name);
    return found != _boneDic.end() ? found->second : nullptr;
}

void Armature::removeBone(Bone* bone, bool recursion) {
    if (bone == nullptr) {
        return;
    }
    // Keeps the bone alive while the lists and the node tree let go of it; its name and tween are
    // still needed on the way.
    bone->retain();
    if (_animation != nullptr) {
        _animation->removeTween(bone->getTween());
    }
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _topBoneList.eraseObject(bone);
    const auto found = _boneDic.find(bone->getName());
    // The entry is erased only if it is this bone, so another bone filed under the same name
    // stays.
    if (found != _boneDic.end() && found->second == bone) {
        _boneDic.erase(found);
    }
    removeChild(bone, true);
    bone->release();
}

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (bone == nullptr) {
        return;
    }
    // Leaving the old parent may drop the last reference to the bone before it has a new place.
    bone->retain();
    if (bone->getParentBone() != nullptr) {
        bone->getParentBone()->removeChildBone(bone, false);
        bone->setParentBone(nullptr);
    }
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    // The bone leaves the root list only when it has a new parent to update it. An unknown name,
    // or its own, makes it a root.
    if (parent != nullptr && parent != bone) {
        parent->addChildBone(bone);
        _topBoneList.eraseObject(bone);
    } else if (!_topBoneList.contains(bone)) {
        // Also for an empty name: a bone in no list would never update.
        _topBoneList.pushBack(bone);
    }
    bone->release();
}

// Stores the pointer without retaining it and releases the previous one, so the armature takes
// over a reference from the caller.
void Armature::setAnimation(ArmatureAnimation* animation) {
    if (animation == _animation) {
        return;
    }
    if (_animation != nullptr) {
        _animation->release();
    }
    _animation = animation;
}

void Armature::setArmatureData(ArmatureData* armatureData) {
    lark::assignRetained(_armatureData, armatureData);
}

void Armature::setParentBone(Bone* parentBone) {
    _parentBone = parentBone;
    // Attaches each bone again, now that the parent bone has changed.
    for (const auto& entry : _boneDic) {
        entry.second->setArmature(this);
    }
}

void Armature::update(float dt) {
    // A move since the last draw counts even when nothing drew in between.
    if (_transformDirty) {
        _armatureTransformDirty = true;
    }
    // Holds the armature through the pass, so that code run by the animation or a bone can release
    // it without destroying it under the loop.
    retain();
    if (_animation != nullptr) {
        _animation->update(dt);
    }
    // By index, as bones update their children (no copy per frame).
    for (size_t i = 0; i < _topBoneList.size(); ++i) {
        // The size is read anew each turn and the bone is held, since an update may remove bones
        // from the list.
        Bone* bone = _topBoneList.at(i);
        bone->retain();
        bone->update(dt);
        bone->release();
    }
    // Cleared only after all the roots have run, so every bone in the pass can see that the
    // armature moved.
    _armatureTransformDirty = false;
    release();
}

const lark::Mat4& Armature::getNodeToParentTransform() const {
    if (_transformDirty) {
        // Noted before the base class works out the matrix, so the move stays on record until the
        // next update has passed over the bones.
        _armatureTransformDirty = true;
    }
    return lark::Node::getNodeToParentTransform();
}

void Armature::setAnchorPoint(const lark::Vec2& point) {
    if (std::fabs(point.x - _anchorPoint.x) <= FLT_EPSILON &&
        std::fabs(point.y - _anchorPoint.y) <= FLT_EPSILON) {
        return;
    }
    _anchorPoint = point;
    // The offset is taken off here, while _realAnchorPointInPoints keeps the plain product. With
    // size 100 by 50, anchor (0.2, 0.2) and offset (20, 10), this gives (0, 0) and the real anchor
    // is (20, 10).
    _anchorPointInPoints = lark::Vec2(_contentSize.width * point.x - _offsetPoint.x,
                                      _contentSize.height * point.y - _offsetPoint.y);
    _realAnchorPointInPoints = lark::Vec2(_contentSize.width * point.x, _contentSize.height * point.y);
    markTransformDirty();
}

// Sets the content size and the offset first, as setAnchorPoint reads both. A box at (-20, -10) of
// 100 by 50 gives the offset (20, 10) and the anchor (0.2, 0.2), which is where the armature's
// origin lies in the box. A box without width or height leaves the anchor unchanged, avoiding a
// division by zero.
void Armature::updateOffsetPoint() {
    const lark::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    _offsetPoint = lark::Vec2(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0.0f && rect.size.height != 0.0f) {
        setAnchorPoint(lark::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
    }
}

lark::Rect Armature::getBoundingBox() const {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    bool first = true;
    lark::Rect boundingBox(0.0f, 0.0f, 0.0f, 0.0f);
    for (lark::Node* child : _children) {
        const auto* bone = dynamic_cast<const Bone*>(child);
        if (bone == nullptr) {
            continue;
        }
        const lark::Rect r = bone->getDisplayManager()->getBoundingBox();
        if (rectIsZero(r)) {
            continue;
        }
        // The first box sets the limits outright; starting from the zeros would stretch the result
        // to the origin.
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
        }
        boundingBox.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    // The union is in the armature's own space and is moved to its parent's here. With no visible
    // bone, an empty rectangle is transformed.
    return lark::applyTransformToRect(boundingBox, getNodeToParentTransform());
}

Bone* Armature::getBoneAtPoint(float x, float y) {
    // Sorted first, so that the walk from the back meets the bones drawn last, and so on top,
    // before those they cover.
    sortAllChildren();
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* bone = dynamic_cast<Bone*>(*it);
        if (bone != nullptr && bone->getDisplayManager()->containPoint(x, y)) {
            return bone;
        }
    }
    return nullptr;
}

void Armature::draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) {
    for (lark::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (bone == nullptr) {
            // Ordinary nodes added to the armature are drawn in their place among the bones.
            child->visit(renderer, transform, flags);
            continue;
        }
        lark::Node* node = bone->getDisplayRenderNode();
        if (node == nullptr) {
            continue;
        }
        switch (bone->getDisplayRenderNodeType()) {
            case kDisplaySprite: {
                auto* skin = dynamic_cast<Skin*>(node);
                if (skin == nullptr) {
                    break;
                }
                skin->updateTransform();
                const lark::BlendFunc& boneBlend = bone->getBlendFunc();
                // ALPHA_PREMULTIPLIED on a bone counts as having no wish of its own. Any other
                // blend wins over the armature's; otherwise the armature's applies, except that
                // its default is swapped for the non-premultiplied blend when the texture's alpha
                // is not premultiplied.
                if (boneBlend != lark::BlendFunc::ALPHA_PREMULTIPLIED) {
                    skin->setBlendFunc(boneBlend);
                } else if (_blendFunc == lark::BlendFunc::ALPHA_PREMULTIPLIED &&
                           skin->getTexture() != nullptr && !skin->getTexture()->hasPremultipliedAlpha()) {
                    skin->setBlendFunc(lark::BlendFunc::ALPHA_NON_PREMULTIPLIED);
                } else {
                    skin->setBlendFunc(_blendFunc);
                }
                skin->draw(renderer, transform, flags);
                break;
            }
            case kDisplayArmature:
                // Calls draw and not visit, so a nested armature gets the same transform as the
                // skins beside it.
                node->draw(renderer, transform, flags);
                break;
            default:
                node->visit(renderer, transform, flags);
                break;
        }
    }
}

void Armature::onEnter() {
    // A script that handles the event replaces the native part altogether: neither the base class
    // call nor the scheduling of update happens. onExit follows the same rule.
    if (_scriptType == lark::kScriptTypeJavascript &&
        lark::ScriptEngineManager::sendNodeEventToScriptExtended(this, lark::kNodeOnEnter)) {
        return;
    }
    lark::Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    if (_scriptType == lark::kScriptTypeJavascript &&
        lark::ScriptEngineManager::sendNodeEventToScriptExtended(this, lark::kNodeOnExit)) {
        return;
    }
    lark::Node::onExit();
    unscheduleUpdate();
}

void Armature::drawColliderOutlines() {
    for (const auto& entry : _boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (detector == nullptr) {
            continue;
        }
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const std::vector<lark::Vec2>& vertices = body->getCalculatedVertexList();
            if (!vertices.empty()) {
                // The last argument closes the outline, joining the last vertex to the first.
                lark::primitiveDraw::drawPoly(vertices.data(), static_cast<uint32_t>(vertices.size()), true);
            }
        }
    }
}

}  // namespace larkstudio
