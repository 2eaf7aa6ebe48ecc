/*
 * Keeps transformed copies of contour outlines. Adding a contour creates a body with one output
 * vertex per source vertex, and updateTransform rewrites those outputs from the untouched source,
 * so repeated updates do not accumulate. A detector starts inactive, and its outputs stay as they
 * were until setActive(true) and another update.
 */
#include "lark/studio/armature/ColliderDetector.h"

#include "lark/base/math/AffineTransform.h"
#include "lark/studio/armature/ArmatureRecords.h"

namespace larkstudio {

// The contour is retained because its vertices are read again at each update. The outputs are (0,
// 0) until the first one.
ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData) {
    if (_contourData != nullptr) {
        _contourData->retain();
        _calculatedVertexList.assign(_contourData->vertexList.size(), lark::Vec2(0.0f, 0.0f));
    }
}

ColliderBody::~ColliderBody() {
    if (_contourData != nullptr) _contourData->release();
}

ColliderDetector* ColliderDetector::create() {
    return create(nullptr);
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    auto* detector = new ColliderDetector();
    if (!detector->init(bone)) {
        delete detector;
        return nullptr;
    }
    detector->autorelease();
    return detector;
}

bool ColliderDetector::init() {
    _colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone) {
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData) {
    if (contourData == nullptr) {
        return;
    }
    // Releasing the creating reference leaves the list as the body's only owner, so removeAll
    // frees it.
    auto* body = new ColliderBody(contourData);
    _colliderBodyList.pushBack(body);
    body->release();
}

void ColliderDetector::addContourDataList(const lark::Vector<ContourData*>& contourDataList) {
    for (ContourData* contour : contourDataList) {
        addContourData(contour);
    }
}

void ColliderDetector::updateTransform(const lark::Mat4& transform) {
    if (!_active) {
        return;
    }
    for (ColliderBody* body : _colliderBodyList) {
        const std::vector<lark::Vec2>& vertices = body->getContourData()->vertexList;
        std::vector<lark::Vec2>& calculated = body->calculatedVertices();
        // Both sizes bound the loop, as the shared contour may have changed length since the body
        // was made. A shift by (10, 20) takes vertex (1, 2) to (11, 22).
        for (size_t i = 0; i < vertices.size() && i < calculated.size(); ++i) {
            calculated[i] = lark::applyTransformToPoint(vertices[i], transform);
        }
    }
}

}  // namespace larkstudio
