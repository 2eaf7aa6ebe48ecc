// Movement along a smooth curve through control points.
//
// CardinalSplineTo follows absolute positions in the parent's space,
// CardinalSplineBy offsets from where the node stood when the action
// started; the Catmull-Rom forms are the same two with tension 0.5. The
// segment from point p to p + 1 uses p - 1 and p + 2 as neighbours, read
// through PointArray's clamping lookup, so the ends reuse their end points.
//
// Splines stack: whatever else moves the node while one runs (another
// action, a drag) is accumulated and added to every later spline position.
//
// The actions need at least 2 control points; creation refuses fewer. The
// point array is shared, not copied, so an array that shrinks below 2 points
// later leaves the node where it is.
#pragma once

#include "lark/actions/ActionInterval.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class PointArray;

class CardinalSplineTo : public ActionInterval {
public:
    // Null for a null array or one of fewer than 2 points.
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    CardinalSplineTo() = default;
    ~CardinalSplineTo() override;

    bool initWithDuration(float duration, PointArray* points, float tension);

    PointArray* getPoints() const { return _points; }
    // Retains the new array and releases the old one; null is refused.
    void setPoints(PointArray* points);
    float getTension() const { return _tension; }

    // The copy owns a copy of the points.
    CardinalSplineTo* clone() const override;
    // The same curve over the points in reverse order.
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    // Places the node at a point of the curve, stacking already applied.
    virtual void updatePosition(const Vec2& newPos);

    CardinalSplineTo(const CardinalSplineTo&) = delete;
    CardinalSplineTo& operator=(const CardinalSplineTo&) = delete;

protected:
    PointArray* _points = nullptr;
    float _deltaT = 0.0f;
    float _tension = 0.0f;
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff;
};

class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy() = default;

    CardinalSplineBy* clone() const override;
    // Walks the offsets backwards and ends where this action started.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void updatePosition(const Vec2& newPos) override;

protected:
    // The offsets of the backwards walk; null when there are fewer than 2
    // points to walk.
    PointArray* reversedOffsets() const;

    Vec2 _startPosition;
};

class CatmullRomTo : public CardinalSplineTo {
public:
    static CatmullRomTo* create(float duration, PointArray* points);

    CatmullRomTo() = default;

    bool initWithDuration(float duration, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;
};

class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, PointArray* points);

    CatmullRomBy() = default;

    bool initWithDuration(float duration, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;
};

}  // namespace lark
