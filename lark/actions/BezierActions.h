// Movement along a cubic Bezier curve: BezierBy takes the curve relative to
// the start position, BezierTo in absolute positions. Like moves, they stack
// with whatever else moves the node.
#pragma once

#include "lark/actions/ActionInterval.h"
#include "lark/actions/StackedPosition.h"
#include "lark/base/math/Vec2.h"

namespace lark {

struct BezierCurveConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierCurveConfig& config);

    BezierBy() = default;

    bool initWithDuration(float duration, const BezierCurveConfig& config);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierCurveConfig _config;
    StackedPosition<Vec2> _position;
};

class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierCurveConfig& config);

    BezierTo() = default;

    bool initWithDuration(float duration, const BezierCurveConfig& config);

    BezierTo* clone() const override;
    // A destination has no opposite: null.
    BezierTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    BezierCurveConfig _toConfig;
};

}  // namespace lark
