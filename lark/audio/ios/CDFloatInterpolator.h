// A value moving from start to end over normalised time t in 0..1 along a
// straight line, an S curve or an exponential curve.
#pragma once

namespace lark {

enum class InterpolationType { LINEAR = 0, S_CURVE = 1, EXPONENTIAL = 2 };

class CDFloatInterpolator {
public:
    CDFloatInterpolator(InterpolationType type, float startVal, float endVal);

    // `end` for t >= 1.
    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    InterpolationType interpolationType() const { return _interpolationType; }
    void setInterpolationType(InterpolationType type) { _interpolationType = type; }

private:
    float _start;
    float _end;
    InterpolationType _interpolationType;
};

}  // namespace lark
