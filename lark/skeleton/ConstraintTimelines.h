// Timelines of constraint values: an IK constraint's mix and bend
// direction, a transform constraint's four mixes, and a path constraint's
// position, spacing and two mixes.
#pragma once

#include "lark/skeleton/Timeline.h"

namespace skel {

struct skIkConstraintTimeline {
    skCurveTimeline super;
    int framesCount;  // floats
    float* frames;    // time, mix, bend direction
    int ikConstraintIndex;
};

struct skTransformConstraintTimeline {
    skCurveTimeline super;
    int framesCount;
    float* frames;  // time, rotate, translate, scale, shear mixes
    int transformConstraintIndex;
};

struct skPathConstraintPositionTimeline {
    skCurveTimeline super;
    int framesCount;
    float* frames;  // time, position (or spacing)
    int pathConstraintIndex;
};

using skPathConstraintSpacingTimeline = skPathConstraintPositionTimeline;

struct skPathConstraintMixTimeline {
    skCurveTimeline super;
    int framesCount;
    float* frames;  // time, rotate mix, translate mix
    int pathConstraintIndex;
};

constexpr int kIkConstraintEntries = 3;
constexpr int kTransformConstraintEntries = 5;
constexpr int kPathConstraintPositionEntries = 2;
constexpr int kPathConstraintMixEntries = 3;

skIkConstraintTimeline* skIkConstraintTimeline_create(int frameCount);
// The bend direction is kept as a float and applied as an int.
void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection);

skTransformConstraintTimeline* skTransformConstraintTimeline_create(int frameCount);
void skTransformConstraintTimeline_setFrame(skTransformConstraintTimeline* self, int frameIndex, float time,
                                            float rotateMix, float translateMix, float scaleMix,
                                            float shearMix);

skPathConstraintPositionTimeline* skPathConstraintPositionTimeline_create(int frameCount);
skPathConstraintSpacingTimeline* skPathConstraintSpacingTimeline_create(int frameCount);
// Also sets spacing frames.
void skPathConstraintPositionTimeline_setFrame(skPathConstraintPositionTimeline* self, int frameIndex,
                                               float time, float value);

skPathConstraintMixTimeline* skPathConstraintMixTimeline_create(int frameCount);
void skPathConstraintMixTimeline_setFrame(skPathConstraintMixTimeline* self, int frameIndex, float time,
                                          float rotateMix, float translateMix);

}  // namespace skel
