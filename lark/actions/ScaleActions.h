// Scale over time: ScaleTo scales the node to given factors, ScaleBy
// multiplies its scale by them.
#pragma once

#include "lark/actions/ActionInterval.h"

namespace lark {

class ScaleTo : public ActionInterval {
public:
    // One value sets x, y and z; two values leave z at 1.
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleTo() = default;

    bool initWithDuration(float duration, float scale);
    bool initWithDuration(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleTo* clone() const override;
    // A destination has no opposite: null.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _endScaleX = 1.0f;
    float _endScaleY = 1.0f;
    float _endScaleZ = 1.0f;
    float _startScaleX = 1.0f;
    float _startScaleY = 1.0f;
    float _startScaleZ = 1.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    static ScaleBy* create(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleBy() = default;

    ScaleBy* clone() const override;
    // The inverse factors; null, with a log line, when a factor is 0, which
    // no scale can undo.
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

}  // namespace lark
