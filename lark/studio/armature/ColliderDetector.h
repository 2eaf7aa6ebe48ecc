// Collision outlines of a sprite display: one body per contour of the
// display's texture record, whose vertices each dirty bone update rewrites
// in the space of the armature's parent while the display is shown. No
// physics shapes are made. Main thread only.
#pragma once

#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/Vector.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec2.h"

namespace larkstudio {

class Bone;
class ContourData;

class ColliderBody : public lark::Ref {
public:
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;
    ColliderBody(const ColliderBody&) = delete;
    ColliderBody& operator=(const ColliderBody&) = delete;

    virtual const std::vector<lark::Vec2>& getCalculatedVertexList() const { return _calculatedVertexList; }
    ContourData* getContourData() const { return _contourData; }
    // Sized once, rewritten in place.
    std::vector<lark::Vec2>& calculatedVertices() { return _calculatedVertexList; }

private:
    std::vector<lark::Vec2> _calculatedVertexList;
    ContourData* _contourData;
};

class ColliderDetector : public lark::Ref {
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);

    ColliderDetector() = default;
    ~ColliderDetector() override = default;

    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

    void addContourData(ContourData* contourData);
    void addContourDataList(const lark::Vector<ContourData*>& contourDataList);
    void removeAll() { _colliderBodyList.clear(); }
    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }
    const lark::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }
    // Nothing while inactive.
    void updateTransform(const lark::Mat4& transform);

private:
    lark::Vector<ColliderBody*> _colliderBodyList;
    Bone* _bone = nullptr;
    bool _active = false;
};

}  // namespace larkstudio
