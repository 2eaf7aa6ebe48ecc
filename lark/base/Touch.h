// One finger on the screen, from first contact to release.
//
// The GL view owns every touch and updates it on each move; events and
// listeners only point at it. Positions are stored in view coordinates and
// converted to GL coordinates on every read, through the conversion the
// director installs (ViewToGLConverter).
#pragma once

#include <cstdint>

#include "lark/base/Ref.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class Touch : public Ref {
public:
    Touch();
    ~Touch() override;

    // Records a new position with no force reported. The first call also
    // makes it the start and the previous position.
    void setTouchInfo(int32_t id, float x, float y);
    void setTouchInfo(int32_t id, float x, float y, float force, float maxForce);

    int32_t getID() const { return _id; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    // The same points in GL coordinates, converted at the time of the call.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Converted position minus converted previous position.
    Vec2 getDelta() const;

    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

private:
    int32_t _id;
    bool _startPointCaptured;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
    float _curForce;
    float _maxForce;
};

}  // namespace lark
