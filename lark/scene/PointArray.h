// PointArray: the ordered control points of spline actions and of
// DrawNode::drawCardinalSpline, and cardinalSplineAt, the curve evaluation
// they share.
//
// Points are stored as owned copies. Index lookups clamp into the array so
// the spline code can read one point before the first and two past the
// last. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "lark/base/Clonable.h"
#include "lark/base/Ref.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class PointArray : public Ref, public Clonable {
public:
    // Autoreleased; null only when initialisation fails.
    static PointArray* create(ptrdiff_t capacity);

    PointArray();
    ~PointArray() override;

    bool initWithCapacity(ptrdiff_t capacity);

    void addControlPoint(const Vec2& point);
    // Inserts before index; index == count() appends. Out-of-range indices
    // are logged and ignored.
    void insertControlPoint(const Vec2& point, ptrdiff_t index);
    void replaceControlPoint(const Vec2& point, ptrdiff_t index);
    void removeControlPointAtIndex(ptrdiff_t index);
    // The point at index clamped into [0, count() - 1]; (0, 0) with a log
    // line for an empty array.
    Vec2 getControlPointAtIndex(ptrdiff_t index) const;
    ptrdiff_t count() const;

    // Deletes the current points and takes ownership of the given vector
    // and of every point in it. A null vector is refused.
    void setControlPoints(std::vector<Vec2*>* controlPoints);
    const std::vector<Vec2*>* getControlPoints() const { return _controlPoints; }

    // A new autoreleased array with the points in reverse order.
    PointArray* reverse() const;
    // A new autoreleased array with copies of the points.
    PointArray* clone() const override;

    PointArray(const PointArray&) = delete;
    PointArray& operator=(const PointArray&) = delete;

private:
    void deletePoints();

    std::vector<Vec2*>* _controlPoints;
};

// The point of the cardinal spline through p1 (t = 0) and p2 (t = 1), with
// p0 and p3 as neighbours. Tension 0 gives Catmull-Rom's s = 0.5.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

}  // namespace lark
