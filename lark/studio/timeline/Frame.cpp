#include "lark/studio/timeline/Frame.h"

#include "lark/actions/TweenFunction.h"
#include "lark/scene/Node.h"
#include "lark/studio/timeline/ActionTimeline.h"
#include "lark/studio/timeline/Timeline.h"

namespace larkstudio {
namespace timeline {

namespace {

// Tween type that stored timelines use for "linear" beside 0.
constexpr int32_t kLinearTweenAlias = 10000;

// How many easing parameters a curve reads: the custom curve the y values
// of four control points (eight floats), the elastic ones a period.
std::size_t easingParamsRead(int32_t tweenType) {
    switch (tweenType) {
        case lark::easing::CustomBezier:
            return 8;
        case lark::easing::ElasticIn:
        case lark::easing::ElasticOut:
        case lark::easing::ElasticInOut:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

Frame::~Frame() {
    if (_node != nullptr) {
        _node->release();
    }
}

void Frame::setNode(lark::Node* node) {
    lark::assignRetained(_node, node);
}

void Frame::setEasingParams(const std::vector<float>& easingParams) {
    _easingParams = easingParams;
}

void Frame::apply(float progress) {
    if (!_tween) {
        return;
    }
    if (_tweenType != lark::easing::Linear && _tweenType != kLinearTweenAlias) {
        progress = easeProgress(progress);
    }
    applyProgress(progress);
}

float Frame::easeProgress(float progress) {
    // A list shorter than the curve reads would be read past its end: the
    // curve then takes its own defaults, as with no list at all.
    const std::size_t needed = easingParamsRead(_tweenType);
    const float* params = needed > 0 && _easingParams.size() >= needed ? _easingParams.data() : nullptr;
    return lark::easing::byTweenType(progress, _tweenType, params);
}

void Frame::raiseEvent() {
    if (_timeline == nullptr) {
        return;
    }
    if (ActionTimeline* actionTimeline = _timeline->getActionTimeline()) {
        actionTimeline->deliverFrameEvent(this);
    }
}

void Frame::copyFrameProperties(Frame* other) {
    _frameIndex = other->getFrameIndex();
    _tween = other->isTween();
    _tweenType = other->getTweenType();
    setEasingParams(other->getEasingParams());
}

}  // namespace timeline
}  // namespace larkstudio
