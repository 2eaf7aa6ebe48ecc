/*
 * Computes a bone's transform from its tween frame and passes the result to its display and child
 * bones. update marks the bone dirty if a parent is, rebuilds _worldInfo and _worldTransform when
 * dirty, refreshes the display, updates the child bones and clears the flag last. Display work is
 * forwarded to the display manager, while colour and depth combine the tween frame with the node's
 * or the set-up record's values. init must have run before most other calls, as it creates the
 * records, the tween and the display manager they use.
 */
#include "lark/studio/armature/Bone.h"

#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/DecorativeDisplay.h"
#include "lark/studio/armature/DisplayBuilder.h"
#include "lark/studio/armature/DisplayManager.h"
#include "lark/studio/armature/TransformMath.h"
#include "lark/studio/armature/Tween.h"

namespace larkstudio {

namespace {

// Node rotation-skew degrees to the records' radians.
constexpr float kBoneDegreesToRadians = 0.017453292f;

// Takes over the reference the caller holds, such as the one a new object starts with: the old
// object is released and the new one stored without a retain. Passing a borrowed pointer would
// lead to one release too many; lark::assignRetained is for those.
template <typename T>
void replaceOwned(T*& field, T* value) {
    if (field != nullptr) field->release();
    field = value;
}

}  // namespace

Bone* Bone::create() {
    return create("");
}

Bone* Bone::create(const std::string& name) {
    auto* bone = new Bone();
    if (!bone->init(name)) {
        delete bone;
        return nullptr;
    }
    bone->autorelease();
    return bone;
}

Bone::Bone() : _blendFunc(lark::BlendFunc::ALPHA_PREMULTIPLIED) {}

// The display manager is detached before it is released, because someone else may still hold it
// and it would otherwise keep using this bone.
Bone::~Bone() {
    _childBones.clear();
    // A nested armature someone else still holds must not point back here.
    if (_childArmature != nullptr) {
        _childArmature->setParentBone(nullptr);
    }
    replaceOwned(_tween, static_cast<Tween*>(nullptr));
    replaceOwned(_tweenData, static_cast<FrameData*>(nullptr));
    if (_displayManager != nullptr) {
        _displayManager->detachFromBone();
        _displayManager->release();
        _displayManager = nullptr;
    }
    replaceOwned(_worldInfo, static_cast<BaseData*>(nullptr));
    lark::assignRetained(_boneData, static_cast<BoneData*>(nullptr));
    lark::assignRetained(_childArmature, static_cast<Armature*>(nullptr));
}

bool Bone::init() {
    return init("");
}

// May run again on a live bone: the previous objects are released as they are replaced, and an old
// display manager is detached first. The empty BoneData made at the end lets update and
// updateZOrder read _boneData before setBoneData is called.
bool Bone::init(const std::string& name) {
    setName(name);
    replaceOwned(_tweenData, new FrameData());
    replaceOwned(_tween, new Tween());
    _tween->init(this);
    if (_displayManager != nullptr) {
        _displayManager->detachFromBone();
    }
    replaceOwned(_displayManager, new DisplayManager());
    _displayManager->init(this);
    replaceOwned(_worldInfo, new BaseData());
    replaceOwned(_boneData, new BoneData());
    return true;
}

// Null is ignored and the present record stays. The record is shared with the caller and retained
// here, unlike the ones init creates.
void Bone::setBoneData(BoneData* boneData) {
    if (boneData == nullptr) {
        return;
    }
    lark::assignRetained(_boneData, boneData);
    // Through setName, so that by-name lookups find the bone.
    setName(_boneData->name);
    // Through the node's setter, so the drawing order follows the depth.
    lark::Node::setLocalZOrder(_boneData->zOrder);
    _displayManager->initDisplayList(boneData);
}

// Neither the armature nor its parent bone is retained. _outerParentBone is a copy taken at this
// moment and changes only when this method runs again. An armature without data gives version 0,
// which selects the older rules in update and updateZOrder.
void Bone::setArmature(Armature* armature) {
    _armature = armature;
    if (_armature != nullptr) {
        _tween->setAnimation(_armature->getAnimation());
        _dataVersion =
            _armature->getArmatureData() != nullptr ? _armature->getArmatureData()->dataVersion : 0.0f;
        _outerParentBone = _armature->getParentBone();
    } else {
        _outerParentBone = nullptr;
    }
}

// A parent has to be updated before its children, as they read its dirty flag, matrix and world
// record. The loop at the end ensures this for child bones.
void Bone::update(float dt) {
    if (_parentBone != nullptr) {
        _boneTransformDirty = _boneTransformDirty || _parentBone->isTransformDirty();
    }
    if (_outerParentBone != nullptr && !_boneTransformDirty) {
        _boneTransformDirty = _outerParentBone->isTransformDirty();
    }

    if (_boneTransformDirty) {
        // Starting again from the tween frame each time keeps the additions below from piling up
        // over frames.
        _worldInfo->BaseData::copy(_tweenData);
        if (_dataVersion >= 0.3f) {
            TransformMath::addBaseData(_worldInfo, _boneData);
            // Both records hold scale as a factor, so adding them counts the neutral 1 twice: a
            // tween scale of 1.2 and a set-up scale of 1.0 add up to 2.2, and taking off 1 gives
            // 1.2.
            _worldInfo->scaleX -= 1.0f;
            _worldInfo->scaleY -= 1.0f;
        }
        _worldInfo->x += _position.x;
        _worldInfo->y += _position.y;
        _worldInfo->scaleX *= _scaleX;
        _worldInfo->scaleY *= _scaleY;
        // The two rotation fields enter with opposite signs, which makes equal values a plain
        // rotation: 90 in both adds about 1.571 to skewX and takes 1.571 from skewY.
        _worldInfo->skewX += _skewX + _rotationZ_X * kBoneDegreesToRadians;
        _worldInfo->skewY += _skewY - _rotationZ_Y * kBoneDegreesToRadians;

        // The direct parent wins. Only a top bone of a nested armature composes with the outer
        // bone, since the bones below it receive that through their parents.
        if (_parentBone != nullptr) {
            composeWithParent(_parentBone);
        } else if (_outerParentBone != nullptr) {
            composeWithParent(_outerParentBone);
        }
        TransformMath::baseDataToMatrix(_worldInfo, &_worldTransform);
        if (_outerParentBone != nullptr && _armature != nullptr) {
            // The armature's transform applies after the bone's own.
            _worldTransform = lark::concatTransforms(_armature->getNodeToParentTransform(), _worldTransform);
        }
    }

    // A moved armature makes the display dirty even when the bone itself did not change and its
    // matrix was not rebuilt.
    const bool displayDirty =
        _boneTransformDirty || (_armature != nullptr && _armature->getArmatureTransformDirty());
    DisplayBuilder::updateDisplay(this, dt, displayDirty);

    // By index, each child held while it updates: a display's update may
    // change the tree, and a copy of the list would cost a heap block per
    // bone and frame.
    for (size_t i = 0; i < _childBones.size(); ++i) {
        Bone* child = _childBones.at(i);
        child->retain();
        child->update(dt);
        child->release();
    }
    // Cleared only after the children ran, because they test this flag to learn that their parent
    // moved.
    _boneTransformDirty = false;
}

// Turns the bone's offset by the linear part of the parent's matrix and adds the parent's position
// from its record; scales multiply and skews add. With a parent at (100, 50) turned a quarter, so
// that m[0] = 0, m[1] = 1, m[4] = -1 and m[5] = 0, the offset (10, 0) becomes (100, 60). x and y
// are saved first because both results need the old pair.
void Bone::composeWithParent(const Bone* parent) {
    const lark::Mat4& m = parent->_worldTransform;
    const BaseData* parentInfo = parent->_worldInfo;
    const float x = _worldInfo->x;
    const float y = _worldInfo->y;
    _worldInfo->x = x * m.m[0] + y * m.m[4] + parentInfo->x;
    _worldInfo->y = x * m.m[1] + y * m.m[5] + parentInfo->y;
    _worldInfo->scaleX *= parentInfo->scaleX;
    _worldInfo->scaleY *= parentInfo->scaleY;
    _worldInfo->skewX += parentInfo->skewX;
    _worldInfo->skewY += parentInfo->skewY;
}

// Without an armature there is no outer space to apply, so the bone's own matrix is returned.
lark::Mat4 Bone::getNodeToWorldTransform() const {
    if (_armature == nullptr) {
        return _worldTransform;
    }
    return lark::concatTransforms(_armature->getNodeToWorldTransform(), _worldTransform);
}

void Bone::updateDisplayedColor(const lark::Color3B& parentColor) {
    lark::Node::updateDisplayedColor(parentColor);
    updateColor();
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) {
    lark::Node::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void Bone::updateColor() {
    lark::Node* display = _displayManager != nullptr ? _displayManager->getDisplayRenderNode() : nullptr;
    if (display == nullptr) {
        return;
    }
    // Multiplies two channels on the 0 to 255 scale: 200 with a factor of 128 gives 25600 / 255 =
    // 100. The factor is an int and may lie outside that scale, so the result is clamped before
    // the cast, which would wrap it: 255 with a factor of 300 ends as 255, not 44.
    auto scaled = [](int displayed, int factor) {
        const int value = displayed * factor / 255;
        return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    };
    display->setColor(lark::Color3B(scaled(_displayedColor.r, _tweenData->r),
                                    scaled(_displayedColor.g, _tweenData->g),
                                    scaled(_displayedColor.b, _tweenData->b)));
    display->setOpacity(scaled(_displayedOpacity, _tweenData->a));
}

void Bone::setLocalZOrder(int32_t localZOrder) {
    if (localZOrder != _localZOrder) {
        lark::Node::setLocalZOrder(localZOrder);
    }
}

// From version 0.3 on the tween's depth is an offset to the set-up depth: 2 on top of 5 gives 7.
// With older data the tween's 2 is the whole depth.
void Bone::updateZOrder() {
    if (_dataVersion >= 0.3f) {
        setLocalZOrder(_tweenData->zOrder + _boneData->zOrder);
    } else {
        setLocalZOrder(_tweenData->zOrder);
    }
}

// Null, the bone itself and a child already listed are ignored, so update reaches a child once
// through this list.
void Bone::addChildBone(Bone* child) {
    if (child == nullptr || child == this) {
        return;
    }
    if (_childBones.empty()) {
        _childBones.reserve(4);
    }
    if (!_childBones.contains(child)) {
        _childBones.pushBack(child);
        child->setParentBone(this);
    }
}

// Without recursion the removed bone keeps its own children below it.
void Bone::removeChildBone(Bone* bone, bool recursion) {
    if (bone == nullptr || !_childBones.contains(bone)) {
        return;
    }
    if (recursion) {
        // A copy is walked because each recursive call erases from the original list.
        const lark::Vector<Bone*> grandChildren = bone->_childBones;
        for (Bone* child : grandChildren) {
            bone->removeChildBone(child, true);
        }
    }
    bone->setParentBone(nullptr);
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    // Comes last, since the list may hold the final reference to the bone used above.
    _childBones.eraseObject(bone);
}

// Leaves the parent bone only; a bone without one is untouched.
void Bone::removeFromParent(bool recursion) {
    if (_parentBone != nullptr) {
        _parentBone->removeChildBone(this, recursion);
    }
}

void Bone::setChildArmature(Armature* childArmature) {
    if (_childArmature == childArmature) {
        return;
    }
    // The link back is cleared while the armature is still held, as the assignment below may free
    // it.
    if (childArmature == nullptr && _childArmature != nullptr) {
        _childArmature->setParentBone(nullptr);
    }
    lark::assignRetained(_childArmature, childArmature);
}

void Bone::setBlendFunc(const lark::BlendFunc& blendFunc) {
    if (_blendFunc != blendFunc) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

// Null when no display is current, or when the current one has no detector.
ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* display = _displayManager->getCurrentDecorativeDisplay();
    return display != nullptr ? display->getColliderDetector() : nullptr;
}

void Bone::addDisplay(DisplayData* displayData, int index) {
    _displayManager->addDisplay(displayData, index);
}

void Bone::addDisplay(lark::Node* display, int index) {
    _displayManager->addDisplay(display, index);
}

void Bone::removeDisplay(int index) {
    _displayManager->removeDisplay(index);
}

void Bone::changeDisplayWithIndex(int index, bool force) {
    _displayManager->changeDisplayWithIndex(index, force);
}

void Bone::changeDisplayWithName(const std::string& name, bool force) {
    _displayManager->changeDisplayWithName(name, force);
}

lark::Node* Bone::getDisplayRenderNode() const {
    return _displayManager->getDisplayRenderNode();
}

int Bone::getDisplayRenderNodeType() const {
    return _displayManager->getDisplayRenderNodeType();
}

}  // namespace larkstudio
