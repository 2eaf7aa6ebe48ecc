// Movement over time: MoveBy moves the node by a displacement, MoveTo to a
// position. Moves stack: each update first takes over whatever else moved
// the node since the previous one (another move, a drag), so several moves
// can run on one node at once.
#pragma once

#include "lark/actions/ActionInterval.h"
#include "lark/actions/StackedPosition.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"

namespace lark {

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    MoveBy() = default;

    bool initWithDuration(float duration, const Vec2& deltaPosition);
    bool initWithDuration(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec3 _positionDelta;
    StackedPosition<Vec3> _position;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    MoveTo() = default;

    bool initWithDuration(float duration, const Vec2& position);
    bool initWithDuration(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // A destination has no opposite: null.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    Vec3 _endPosition;
};

}  // namespace lark
