/*
 * Places a bone's sprite in the armature's space and queues it for drawing. The skin record
 * becomes a local matrix in _skinTransform, updateArmatureTransform joins it with the bone's
 * matrix into _transform, updateTransform bakes that into the corners of _skinQuad, and draw hands
 * the quad to the renderer. The steps depend on each other in that order: after a bone has moved,
 * a draw without the two updates shows the old corners.
 */
#include "lark/studio/armature/Skin.h"

#include <utility>

#include "lark/base/math/AffineTransform.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/Bone.h"

namespace larkstudio {

namespace {

constexpr float kSkinRadiansToDegrees = 57.29578f;

}  // namespace

Skin* Skin::create() {
    auto* skin = new Skin();
    if (!skin->init()) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

Skin* Skin::create(const std::string& fileName) {
    auto* skin = new Skin();
    if (!skin->initWithFile(fileName)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

Skin* Skin::createWithSpriteFrameName(const std::string& frameName) {
    auto* skin = new Skin();
    if (!skin->initWithSpriteFrameName(frameName)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

// A frame name the cache does not know gives a null frame; the test stops before
// initWithSpriteFrame, and the false result makes the factory delete the skin.
bool Skin::initWithSpriteFrameName(const std::string& frameName) {
    lark::SpriteFrame* frame = lark::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    const bool ok = frame != nullptr && initWithSpriteFrame(frame);
    _displayName = frameName;
    return ok;
}

bool Skin::initWithFile(const std::string& fileName) {
    const bool ok = lark::Sprite::initWithFile(fileName);
    _displayName = fileName;
    return ok;
}

void Skin::setSkinRecord(const BaseData& record) {
    _skinData = record;
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
    // Records hold radians and mark a pure rotation by skewX = -skewY, while the node takes two
    // equal angles in degrees for it, hence the minus sign on Y. Skews of 0.5236 and -0.5236 both
    // become about 30 degrees.
    setRotationSkewX(_skinData.skewX * kSkinRadiansToDegrees);
    setRotationSkewY(_skinData.skewY * -kSkinRadiansToDegrees);
    setPosition(_skinData.x, _skinData.y);
    // Read only after all the setters above, so that it captures the complete record. It is kept
    // apart from _transform, which updateArmatureTransform overwrites with the bone's matrix
    // included.
    _skinTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::setBone(Bone* bone) {
    _bone = bone;
    if (_bone != nullptr && _bone->getArmature() != nullptr) {
        _armature = _bone->getArmature();
    }
}

void Skin::updateArmatureTransform() {
    if (_bone == nullptr) {
        return;
    }
    _transform = lark::concatTransforms(_bone->getNodeToArmatureTransform(), _skinTransform);
}

void Skin::updateTransform() {
    _skinQuad = getQuad();
    if (isVisible()) {
        const lark::Mat4& t = _transform;
        const lark::Vec2& offset = getOffsetPosition();
        const lark::Size size = getTextureRect().size;
        float x1 = offset.x;
        float y1 = offset.y;
        float x2 = x1 + size.width;
        float y2 = y1 + size.height;
        // Swapping the edges mirrors the corners while each vertex keeps its place in the quad.
        if (isFlippedX()) std::swap(x1, x2);
        if (isFlippedY()) std::swap(y1, y2);
        const float cr = t.m[0];
        const float sr = t.m[1];
        const float cr2 = t.m[5];
        // The sign is turned here and again by the minus in the corner formulas, so m[4] is in
        // effect added. For a quarter turn (m[0] 0, m[1] 1, m[4] -1, m[5] 0) moved by (100, 50),
        // the corner (10, 20) lands on (80, 60).
        const float sr2 = -t.m[4];
        const float tx = t.m[12];
        const float ty = t.m[13];
        const float z = getPositionZ();
        _skinQuad.bl.vertices = lark::Vec3(x1 * cr - y1 * sr2 + tx, x1 * sr + y1 * cr2 + ty, z);
        _skinQuad.br.vertices = lark::Vec3(x2 * cr - y1 * sr2 + tx, x2 * sr + y1 * cr2 + ty, z);
        _skinQuad.tr.vertices = lark::Vec3(x2 * cr - y2 * sr2 + tx, x2 * sr + y2 * cr2 + ty, z);
        _skinQuad.tl.vertices = lark::Vec3(x1 * cr - y2 * sr2 + tx, x1 * sr + y2 * cr2 + ty, z);
    } else {
        // A hidden skin collapses to a single point, so its quad covers no area even if it is
        // still submitted.
        _skinQuad.bl.vertices = _skinQuad.br.vertices = _skinQuad.tr.vertices = _skinQuad.tl.vertices =
            lark::Vec3(0.0f, 0.0f, 0.0f);
    }
    if (getTextureAtlas() != nullptr) {
        getTextureAtlas()->updateQuad(&_skinQuad, getTextureAtlas()->getTotalQuads());
    }
}

void Skin::draw(lark::Renderer* renderer, const lark::Mat4& /*transform*/, uint32_t flags) {
    // Every skin of an armature shares the armature's model-view matrix,
    // which its visit loaded.
    const lark::Mat4& modelView = _director->getRenderer()->getMatrixStacks().modelView().top();
    // The quad and the command are passed by address, so both are members rather than locals that
    // would be gone once draw returns.
    _quadCommand.init(_globalZOrder, getTexture(), getGLProgramState(), getBlendFunc(), &_skinQuad, 1,
                      modelView, flags);
    renderer->addCommand(&_quadCommand);
}

lark::Mat4 Skin::getNodeToWorldTransform() const {
    if (_bone == nullptr || _bone->getArmature() == nullptr) {
        return _transform;
    }
    // The bone's matrix is already part of _transform, so only the armature's world matrix is put
    // in front; adding the bone again would apply it twice.
    return lark::concatTransforms(_bone->getArmature()->getNodeToWorldTransform(), _transform);
}

lark::Mat4 Skin::getNodeToWorldTransformAR() const {
    lark::Mat4 displayTransform = _transform;
    const lark::Vec2 anchor = lark::applyTransformToPoint(getAnchorPointInPoints(), displayTransform);
    // Moves the matrix origin to the anchor point and keeps rotation and scale. With a translation
    // of (100, 50), no rotation and an anchor at (5, 10), the origin becomes (105, 60).
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    if (_bone == nullptr || _bone->getArmature() == nullptr) {
        return displayTransform;
    }
    return lark::concatTransforms(_bone->getArmature()->getNodeToWorldTransform(), displayTransform);
}

}  // namespace larkstudio
