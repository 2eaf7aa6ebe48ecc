// lark::Node: transform properties, the lazily built local matrix, its
// chains through the ancestors and point conversions.
//
// Every property setter compares first and marks the transform only on a
// real change, so an unchanged tree costs no matrix work at the next visit.
#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/Touch.h"
#include "lark/base/math/FloatBits.h"
#include "lark/base/math/MathUtil.h"
#include "lark/scene/Node.h"

namespace lark {

namespace {

// Single-precision degree/radian factors, as the matrices were built with.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

}  // namespace

// --- scale

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) {
        return;
    }
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) {
        return;
    }
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) {
        return;
    }
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

// Leaves the Z scale as it was, unlike the one-argument form, which sets all three.
void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

// --- position

void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) {
        return;
    }
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    // An explicit position ends normalized positioning. processParentFlags writes _position
    // directly instead of calling this setter, so the position it derives does not clear the flag.
    _usingNormalizedPosition = false;
}

void Node::getPosition(float* x, float* y) const {
    if (x != nullptr) {
        *x = _position.x;
    }
    if (y != nullptr) {
        *y = _position.y;
    }
}

void Node::setPositionX(float x) {
    setPosition(x, _position.y);
}

void Node::setPositionY(float y) {
    setPosition(_position.x, y);
}

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) {
        return;
    }
    _positionZ = positionZ;
    markTransformDirty();
}

// Each part is compared in its own setter, so a change of z alone does not end normalized
// positioning.
void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const {
    return Vec3(_position.x, _position.y, _positionZ);
}

void Node::setPositionNormalized(const Vec2& position) {
    if (_normalizedPosition.equals(position)) {
        return;
    }
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    // The position in points is not known yet: processParentFlags works it out at the next visit
    // from the parent's content size. A value of (0.5, 0.5) in a 480 by 320 parent becomes (240,
    // 160); until then _position keeps its old value.
    _normalizedPositionDirty = true;
    markTransformDirty();
}

// --- skew, anchor, size, visibility

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) {
        return;
    }
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) {
        return;
    }
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (_anchorPoint.equals(anchorPoint)) {
        return;
    }
    _anchorPoint = anchorPoint;
    // The anchor in points depends on both the anchor and the content size, so both setters must
    // refresh it. An anchor of (0.5, 0.5) on a 100 by 40 node gives (50, 20).
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (_contentSize.equals(contentSize)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    // The next visit turns this into FLAGS_CONTENT_SIZE_DIRTY for the subtree, which makes
    // children with a normalized position work it out again.
    _contentSizeDirty = true;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (_visible == visible) {
        return;
    }
    _visible = visible;
    // A hidden node kept its pending changes; showing it recomputes anyway.
    if (_visible) {
        markTransformDirty();
    }
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) {
        return;
    }
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

// --- rotation

void Node::setRotation(float rotation) {
    if (_rotationZ_X == rotation) {
        return;
    }
    // Equal Z angles mean no rotation skew, so the quaternion can carry the whole rotation.
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    updateRotationQuat();
}

// With a rotation skew, the z reported is the X skew angle alone.
Vec3 Node::getRotation3D() const {
    return Vec3(_rotationX, _rotationY, _rotationZ_X);
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    updateRotationQuat();
}

// Takes the quaternion as given and derives the angles from it, the reverse of the angle setters.
// There is no comparison, so each call marks the transform.
void Node::setRotationQuat(const Quaternion& quat) {
    _rotationQuat = quat;
    updateRotation3D();
    markTransformDirty();
}

// Once the two Z angles differ, updateRotationQuat leaves Z out of the quaternion and
// buildRotation applies both angles to the matrix. Making them equal again puts Z back into the
// quaternion.
void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) {
        return;
    }
    _rotationZ_X = rotationX;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) {
        return;
    }
    _rotationZ_Y = rotationY;
    markTransformDirty();
    updateRotationQuat();
}

void Node::updateRotationQuat() {
    // The Z angle enters negated: a positive rotation turns clockwise. A
    // rotation skew (different Z angles) is applied in the matrix instead.
    const float halfRadians = 0.5f * kDegToRad;
    if (_rotationX == 0.0f && _rotationY == 0.0f) {
        // A turn in the plane: what the general form gives when both other
        // angles are zero, for one sine and cosine in place of three.
        const float hz = _rotationZ_X == _rotationZ_Y ? -_rotationZ_X * halfRadians : 0.0f;
        // A rotation of 90 degrees gives hz of about -0.785, so z = -0.707 and w = 0.707. With a
        // rotation skew hz is 0 and the result is the identity.
        _rotationQuat.x = 0.0f;
        _rotationQuat.y = 0.0f;
        _rotationQuat.z = std::sin(hz);
        _rotationQuat.w = std::cos(hz);
        return;
    }
    const float hx = _rotationX * halfRadians;
    const float hy = _rotationY * halfRadians;
    const float hz = _rotationZ_X == _rotationZ_Y ? -_rotationZ_X * halfRadians : 0.0f;
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    // The product of the three half-angle turns, applied about X first, then Y, then Z.
    // updateRotation3D undoes this same order, so the two must change together.
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D() {
    const float x = _rotationQuat.x;
    const float y = _rotationQuat.y;
    const float z = _rotationQuat.z;
    const float w = _rotationQuat.w;
    // Reads the angles back out of the quaternion, Z negated again to match updateRotationQuat.
    // For z = -0.707 and w = 0.707 the Z line is -atan2(-1, 0), which is 90 degrees.
    _rotationX = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
    float sinY = 2.0f * (w * y - x * z);
    // Rounding can push the value slightly past 1 or -1, where asin would return NaN.
    sinY = sinY < -1.0f ? -1.0f : (sinY > 1.0f ? 1.0f : sinY);
    _rotationY = std::asin(sinY) * kRadToDeg;
    _rotationZ_X = -std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
    // A quaternion cannot express a rotation skew, so an earlier one ends here; otherwise
    // buildRotation would apply the old angle on top of the quaternion.
    _rotationZ_Y = _rotationZ_X;
}

// --- matrices

void Node::buildPlanarRotation(float x, float y, float z) const {
    // Mat4::createRotation's terms with the quaternion's x and y zero.
    const float z2 = _rotationQuat.z + _rotationQuat.z;
    // These are the double-angle forms, 1 - 2zz and 2wz. For z = -0.707 and w = 0.707 they give
    // cosine 0 and sine -1, so the x axis turns to (0, -1), a quarter turn clockwise.
    const float cosine = 1.0f - _rotationQuat.z * z2;
    const float sine = _rotationQuat.w * z2;
    float* m = _transform.m;
    m[0] = cosine;
    m[1] = sine;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = -sine;
    m[5] = cosine;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = 1.0f;
    m[11] = 0.0f;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    m[15] = 1.0f;
}

void Node::buildRotation(float x, float y, float z) const {
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Mat4::createRotation(_rotationQuat, &_transform);

    // Here the quaternion holds no Z turn. The Y angle turns the x axis and the X angle turns the
    // y axis, which shears the node when they differ. This is multiplied from the left, after the
    // X and Y rotations.
    if (_rotationZ_X != _rotationZ_Y) {
        const float radiansX = -_rotationZ_X * kDegToRad;
        const float radiansY = -_rotationZ_Y * kDegToRad;
        const float cx = std::cos(radiansX), sx = std::sin(radiansX);
        const float cy = std::cos(radiansY), sy = std::sin(radiansY);
        float* m = _transform.m;
        // Copied first, because each new pair of terms needs both old ones.
        const float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5], m8 = m[8], m9 = m[9];
        m[0] = cy * m0 - sx * m1;
        m[4] = cy * m4 - sx * m5;
        m[8] = cy * m8 - sx * m9;
        m[1] = sy * m0 + cx * m1;
        m[5] = sy * m4 + cx * m5;
        m[9] = sy * m8 + cx * m9;
    }

    // The translation goes on the left, so the rotation does not move the position itself.
    _transform = translation * _transform;
}

// Rebuilds the cached matrix only when it is dirty. A node point passes through the anchor offset,
// skew, scale and rotation and is then moved to the position, so the steps below must keep their
// order. The reference returned is to the cache itself, whose contents change with the next
// rebuild.
const Mat4& Node::getNodeToParentTransform() const {
    if (_transformDirty) {
        float x = _position.x;
        float y = _position.y;
        const float z = _positionZ;
        // Adding the anchor here cancels the anchor offset subtracted at the end for an unscaled,
        // unturned node, so its lower left corner lands on the position. Rotation and scale still
        // pivot on the anchor.
        if (_ignoreAnchorPointForPosition) {
            x += _anchorPointInPoints.x;
            y += _anchorPointInPoints.y;
        }
        // The checks below compare on the bits (the same answers): every
        // moving node makes them every frame.
        using float_bits::of;
        const bool needsSkew = !float_bits::allZero(of(_skewX) | of(_skewY));

        // Both tests are needed: with unequal Z angles the quaternion's x and y can also be zero,
        // and the planar form would lose the rotation skew.
        if (float_bits::allZero(of(_rotationQuat.x) | of(_rotationQuat.y)) && _rotationZ_X == _rotationZ_Y) {
            // Turned in the plane only: the same matrix, without the
            // general rotation and the translation product.
            buildPlanarRotation(x, y, z);
        } else {
            buildRotation(x, y, z);
        }

        // This points into _transform, so it still reads the current terms after the skew step
        // assigns a new product.
        float* m = _transform.m;
        // Scaling whole columns equals multiplying by a scale matrix on the right: the node is
        // scaled along its own axes before it is turned. The translation column stays as it is.
        if (!float_bits::isOne(_scaleX)) {
            m[0] *= _scaleX;
            m[1] *= _scaleX;
            m[2] *= _scaleX;
        }
        if (!float_bits::isOne(_scaleY)) {
            m[4] *= _scaleY;
            m[5] *= _scaleY;
            m[6] *= _scaleY;
        }
        if (!float_bits::isOne(_scaleZ)) {
            m[8] *= _scaleZ;
            m[9] *= _scaleZ;
            m[10] *= _scaleZ;
        }

        // Relies on a new Mat4 being the identity. A skewX of 45 degrees puts 1 in m[4], moving a
        // point sideways by its own height.
        if (needsSkew) {
            Mat4 skew;
            skew.m[1] = std::tan(_skewY * kDegToRad);
            skew.m[4] = std::tan(_skewX * kDegToRad);
            _transform = _transform * skew;
        }

        const float ax = _anchorPointInPoints.x;
        const float ay = _anchorPointInPoints.y;
        // Comes last because it needs the scaled and skewed columns. With scale 2, anchor (50, 20)
        // and position (100, 100), the translation becomes (0, 60), and the anchor point maps to
        // (100, 100) again.
        if (!float_bits::allZero(of(ax) | of(ay))) {
            m[12] -= m[0] * ax + m[4] * ay;
            m[13] -= m[1] * ax + m[5] * ay;
            m[14] -= m[2] * ax + m[6] * ay;
        }
    }

    // Slot 0 holds the extra matrix and slot 1 the node's own matrix without it. The product
    // always starts from slot 1, so repeated calls do not apply the extra matrix twice.
    if (_additionalTransform != nullptr) {
        if (_transformDirty) {
            _additionalTransform[1] = _transform;
        }
        if (_transformUpdated) {
            _transform = _additionalTransform[1] * _additionalTransform[0];
        }
    }

    _additionalTransformDirty = false;
    // Cleared only now, since the step above still asks whether the matrix was rebuilt.
    // _transformUpdated stays set until a visit handles it in processParentFlags.
    _transformDirty = false;
    return _transform;
}

// The matrix stands until a property setter marks the transform dirty, when it is rebuilt from the
// properties. The properties themselves are not updated to match it.
void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
    _inverseDirty = true;
    if (_additionalTransform != nullptr) {
        _additionalTransform[1] = transform;
    }
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform result;
    matrixToAffineTransform(getNodeToParentTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const {
    // Iterative: deep trees must not grow the stack.
    Mat4 result = getNodeToParentTransform();
    // Each parent multiplies from the left, and the walk stops before the ancestor, so the result
    // is in the ancestor's space. With null, or a node that is not above this one, it runs to the
    // root.
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->_parent) {
        result = p->getNodeToParentTransform() * result;
    }
    return result;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const {
    AffineTransform result = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->_parent) {
        // The child's transform is the first argument here, the reverse of the Mat4 product order.
        result = concatAffineTransforms(result, p->getNodeToParentAffineTransform());
    }
    return result;
}

const Mat4& Node::getParentToNodeTransform() const {
    // setNodeToParentTransform and setAdditionalTransform raise this flag themselves, because they
    // change the matrix without calling markTransformDirty.
    if (_inverseDirty) {
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform result;
    matrixToAffineTransform(getParentToNodeTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const {
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    return getNodeToParentAffineTransform(nullptr);
}

// The result is not cached: each call walks to the root and inverts the product, so converting
// many points is cheaper with one fetched matrix.
Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return invertAffineTransform(getNodeToWorldAffineTransform());
}

Mat4 Node::transform(const Mat4& parentTransform) {
    Mat4 result;
    transformInto(parentTransform, &result);
    return result;
}

// Fetching the local matrix also rebuilds it if needed. One tilted matrix, the parent's or the
// node's, is enough to require the full product.
void Node::transformInto(const Mat4& parentTransform, Mat4* out) {
    const Mat4& local = getNodeToParentTransform();
    // Most scenes are flat: there the product has only a quarter of its terms.
    if (MathUtil::isAffine2D(parentTransform.m) && MathUtil::isAffine2D(local.m)) {
        MathUtil::multiplyAffine2D(parentTransform.m, local.m, out->m);
    } else {
        MathUtil::multiplyMatrix(parentTransform.m, local.m, out->m);
    }
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform == nullptr) {
        delete[] _additionalTransform;
        _additionalTransform = nullptr;
    } else {
        if (_additionalTransform == nullptr) {
            // The node owns this pair. The first call saves the current matrix as its own; later
            // calls replace slot 0 only, because _transform may by then already contain the extra
            // matrix.
            _additionalTransform = new Mat4[2];
            _additionalTransform[1] = _transform;
        }
        _additionalTransform[0] = *additionalTransform;
    }
    _inverseDirty = true;
    _additionalTransformDirty = true;
    // Makes the next getNodeToParentTransform multiply in the extra matrix even when no property
    // changed.
    _transformUpdated = true;
}

void Node::setAdditionalTransform(const Mat4& additionalTransform) {
    setAdditionalTransform(&additionalTransform);
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    Mat4 matrix;
    affineTransformToMatrix(additionalTransform, matrix.m);
    setAdditionalTransform(&matrix);
}

void Node::updateTransform() {
    for (Node* child : _children) {
        child->updateTransform();
    }
}

// --- conversions

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return applyTransformToPoint(worldPoint, getWorldToNodeTransform());
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return applyTransformToPoint(nodePoint, getNodeToWorldTransform());
}

// Measures from the anchor instead of the lower left corner: with the anchor at (50, 20), the node
// point (60, 30) becomes (10, 10).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // The anchor is added before the conversion because it is in node units and must be scaled and
    // turned with the point.
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
    if (touch == nullptr) {
        log("Node::convertTouchToNodeSpace: touch is null");
        return Vec2();
    }
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const {
    return convertTouchToNodeSpace(touch) - _anchorPointInPoints;
}

// The upright box around the content rectangle in the parent's space, children not included. A 100
// by 40 node turned by 90 degrees gives a box 40 wide and 100 high.
Rect Node::getBoundingBox() const {
    const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return applyAffineTransformToRect(rect, getNodeToParentAffineTransform());
}

}  // namespace lark
