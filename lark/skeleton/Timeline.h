// The base of every timeline (keyed frames for one property, applied to a
// skeleton instance at a time and blended by an alpha) and of the timelines
// whose segments can be eased (curve timelines).
//
// A timeline is used only through its two operations, apply and dispose,
// chosen by its create function. Curve timelines keep one block of 19
// floats per pair of consecutive frames: the curve type (0 linear,
// 1 stepped, 2 Bezier) and, for a Bezier curve, nine sampled (x, y) points.
#pragma once

namespace skel {

struct skEvent;
struct skSkeleton;

// Also the type scripts see.
enum skTimelineType : int {
    SK_TIMELINE_SCALE = 0,
    SK_TIMELINE_ROTATE = 1,
    SK_TIMELINE_TRANSLATE = 2,
    SK_TIMELINE_SHEAR = 3,
    SK_TIMELINE_COLOR = 4,
    SK_TIMELINE_ATTACHMENT = 5,
    SK_TIMELINE_EVENT = 6,
    SK_TIMELINE_DRAWORDER = 7,
    SK_TIMELINE_DEFORM = 8,
    SK_TIMELINE_IKCONSTRAINT = 9,
    SK_TIMELINE_TRANSFORMCONSTRAINT = 10,
    SK_TIMELINE_PATHCONSTRAINTPOSITION = 11,
    SK_TIMELINE_PATHCONSTRAINTSPACING = 12,
    SK_TIMELINE_PATHCONSTRAINTMIX = 13,
};

struct skTimeline;

// Events fired while applying are appended to `events` (when not null) at
// *eventsCount, which grows; the array must have room for them.
using skTimelineApply = void (*)(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time,
                                 skEvent** events, int* eventsCount, float alpha);

struct skTimelineOps {
    skTimelineApply apply;
    void (*dispose)(skTimeline* self);
};

struct skTimeline {
    skTimelineType type;
    skTimelineOps* ops;  // owned
};

struct skCurveTimeline {
    skTimeline super;
    float* curves;  // (frame count - 1) x 19
};

constexpr int kCurveBlockSize = 19;
constexpr float kCurveLinear = 0;
constexpr float kCurveStepped = 1;
constexpr float kCurveBezier = 2;

void skTimeline_apply(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time,
                      skEvent** events, int* eventsCount, float alpha);
void skTimeline_dispose(skTimeline* self);

// Segments start linear; these set the one that starts at frameIndex.
void skCurveTimeline_setStepped(skCurveTimeline* self, int frameIndex);
// The Bezier curve from (0, 0) through (cx1, cy1), (cx2, cy2) to (1, 1).
void skCurveTimeline_setCurve(skCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2,
                              float cy2);
// The eased value of percent (clamped to [0, 1]) on that segment.
float skCurveTimeline_getCurvePercent(const skCurveTimeline* self, int frameIndex, float percent);

}  // namespace skel
