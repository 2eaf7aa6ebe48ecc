// Timelines of one bone's local transform: rotation (degrees relative to
// the setup rotation), translation (added to the setup position), scale
// (multiplying the setup scale) and shear (added to the setup shear).
#pragma once

#include "lark/skeleton/Timeline.h"

namespace skel {

struct skBoneTimeline {
    skCurveTimeline super;
    int framesCount;  // floats: frame count x values per frame
    float* frames;    // rotate: time, angle; the others: time, x, y
    int boneIndex;
};

using skRotateTimeline = skBoneTimeline;
using skTranslateTimeline = skBoneTimeline;
using skScaleTimeline = skBoneTimeline;
using skShearTimeline = skBoneTimeline;

constexpr int kRotateEntries = 2;
constexpr int kTranslateEntries = 3;

skRotateTimeline* skRotateTimeline_create(int frameCount);
skTranslateTimeline* skTranslateTimeline_create(int frameCount);
skScaleTimeline* skScaleTimeline_create(int frameCount);
skShearTimeline* skShearTimeline_create(int frameCount);

void skRotateTimeline_setFrame(skRotateTimeline* self, int frameIndex, float time, float angle);
// Also sets the frames of scale and shear timelines.
void skTranslateTimeline_setFrame(skTranslateTimeline* self, int frameIndex, float time, float x, float y);

}  // namespace skel
