/*
 * Applies keyed mixes, bend direction, position and spacing to a skeleton's constraints. The
 * create functions choose the floats per key, type tag and apply function; the setFrame functions
 * lay out the keys in the order the apply functions read them. An apply samples its curve at the
 * given time, leaves the constraint alone when there is no value yet, and otherwise moves the
 * fields toward the keyed values by alpha. Unlike bone keys, these are absolute targets, with no
 * setup value added. The constraint index is not set on creation and must be in place before
 * applying.
 */
#include "lark/skeleton/ConstraintTimelines.h"

#include "lark/skeleton/IkConstraint.h"
#include "lark/skeleton/MathUtil.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/PathConstraint.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/TimelineSupport.h"
#include "lark/skeleton/TransformConstraint.h"

namespace skel {
namespace {

// The same type goes to both helpers, so the values are freed through the struct layout they were
// created with.
template <typename Timeline>
Timeline* createConstraintTimeline(int frameCount, int entries, skTimelineType type, skTimelineApply apply) {
    return skCurveTimeline_createValues<Timeline>(type, frameCount, entries, apply,
                                                  skCurveTimeline_disposeValues<Timeline>);
}

// Alpha 0 keeps the value, 1 reaches the key; 0.2 toward 1 at alpha 0.5 gives 0.6.
void blend(float* value, float keyed, float alpha) {
    *value += (keyed - *value) * alpha;
}

void applyIkConstraint(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                       skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skIkConstraintTimeline*>(timeline);
    // One slot for each float after the time, so the size has to stay kIkConstraintEntries - 1.
    // The slot for the bend direction, values[1], is not used.
    float values[2];
    // Receives the offset of the key in effect, from which the stepped bend direction is read.
    int keyFrame = 0;
    if (!skCurveTimeline_valuesAt(&self->super, self->frames, self->framesCount, kIkConstraintEntries, time,
                                  values, &keyFrame)) {
        return;
    }
    skIkConstraint* constraint = skeleton->ikConstraints[self->ikConstraintIndex];
    blend(&constraint->mix, values[0], alpha);
    // The bend direction switches at keys; it is not blended.
    constraint->bendDirection = skFloatToInt(self->frames[keyFrame + 2]);
}

void applyTransformConstraint(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/,
                              float time, skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skTransformConstraintTimeline*>(timeline);
    // Holds kTransformConstraintEntries - 1 values, in the order
    // skTransformConstraintTimeline_setFrame stores them: values[0] is frame[1], the rotate mix.
    float values[4];
    if (!skCurveTimeline_valuesAt(&self->super, self->frames, self->framesCount, kTransformConstraintEntries,
                                  time, values)) {
        return;
    }
    skTransformConstraint* constraint = skeleton->transformConstraints[self->transformConstraintIndex];
    blend(&constraint->rotateMix, values[0], alpha);
    blend(&constraint->translateMix, values[1], alpha);
    blend(&constraint->scaleMix, values[2], alpha);
    blend(&constraint->shearMix, values[3], alpha);
}

void applyPathConstraintPosition(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/,
                                 float time, skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skPathConstraintPositionTimeline*>(timeline);
    // With two floats per key there is a single value, so a plain float stands in for the array.
    float value = 0;
    if (!skCurveTimeline_valuesAt(&self->super, self->frames, self->framesCount,
                                  kPathConstraintPositionEntries, time, &value)) {
        return;
    }
    blend(&skeleton->pathConstraints[self->pathConstraintIndex]->position, value, alpha);
}

void applyPathConstraintSpacing(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/,
                                float time, skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    // The spacing type is an alias of the position type, so the layout and the entry count are
    // shared; just the constraint field written differs.
    const auto* self = reinterpret_cast<const skPathConstraintSpacingTimeline*>(timeline);
    float value = 0;
    if (!skCurveTimeline_valuesAt(&self->super, self->frames, self->framesCount,
                                  kPathConstraintPositionEntries, time, &value)) {
        return;
    }
    blend(&skeleton->pathConstraints[self->pathConstraintIndex]->spacing, value, alpha);
}

void applyPathConstraintMix(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                            skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skPathConstraintMixTimeline*>(timeline);
    float values[2];
    if (!skCurveTimeline_valuesAt(&self->super, self->frames, self->framesCount, kPathConstraintMixEntries,
                                  time, values)) {
        return;
    }
    skPathConstraint* constraint = skeleton->pathConstraints[self->pathConstraintIndex];
    blend(&constraint->rotateMix, values[0], alpha);
    blend(&constraint->translateMix, values[1], alpha);
}

}  // namespace

skIkConstraintTimeline* skIkConstraintTimeline_create(int frameCount) {
    return createConstraintTimeline<skIkConstraintTimeline>(frameCount, kIkConstraintEntries,
                                                            SK_TIMELINE_IKCONSTRAINT, applyIkConstraint);
}

void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection) {
    float* frame = self->frames + frameIndex * kIkConstraintEntries;
    frame[0] = time;
    frame[1] = mix;
    // Goes back to an int in applyIkConstraint; a small whole number such as -1 survives the trip
    // exactly.
    frame[2] = float(bendDirection);
}

skTransformConstraintTimeline* skTransformConstraintTimeline_create(int frameCount) {
    return createConstraintTimeline<skTransformConstraintTimeline>(
        frameCount, kTransformConstraintEntries, SK_TIMELINE_TRANSFORMCONSTRAINT, applyTransformConstraint);
}

void skTransformConstraintTimeline_setFrame(skTransformConstraintTimeline* self, int frameIndex, float time,
                                            float rotateMix, float translateMix, float scaleMix,
                                            float shearMix) {
    // Key 2 starts at float 2 * 5 = 10, with its time there and its four mixes at 11 to 14.
    float* frame = self->frames + frameIndex * kTransformConstraintEntries;
    frame[0] = time;
    frame[1] = rotateMix;
    frame[2] = translateMix;
    frame[3] = scaleMix;
    frame[4] = shearMix;
}

skPathConstraintPositionTimeline* skPathConstraintPositionTimeline_create(int frameCount) {
    return createConstraintTimeline<skPathConstraintPositionTimeline>(
        frameCount, kPathConstraintPositionEntries, SK_TIMELINE_PATHCONSTRAINTPOSITION,
        applyPathConstraintPosition);
}

// Differs from the position timeline in the type tag and the apply function, which is what sends
// the keyed value to spacing.
skPathConstraintSpacingTimeline* skPathConstraintSpacingTimeline_create(int frameCount) {
    return createConstraintTimeline<skPathConstraintSpacingTimeline>(
        frameCount, kPathConstraintPositionEntries, SK_TIMELINE_PATHCONSTRAINTSPACING,
        applyPathConstraintSpacing);
}

void skPathConstraintPositionTimeline_setFrame(skPathConstraintPositionTimeline* self, int frameIndex,
                                               float time, float value) {
    // Neither the index nor the time order is checked here: frameIndex must be below the
    // frameCount given on creation.
    float* frame = self->frames + frameIndex * kPathConstraintPositionEntries;
    frame[0] = time;
    frame[1] = value;
}

skPathConstraintMixTimeline* skPathConstraintMixTimeline_create(int frameCount) {
    return createConstraintTimeline<skPathConstraintMixTimeline>(
        frameCount, kPathConstraintMixEntries, SK_TIMELINE_PATHCONSTRAINTMIX, applyPathConstraintMix);
}

void skPathConstraintMixTimeline_setFrame(skPathConstraintMixTimeline* self, int frameIndex, float time,
                                          float rotateMix, float translateMix) {
    // The rotate mix comes first, matching values[0] in applyPathConstraintMix.
    float* frame = self->frames + frameIndex * kPathConstraintMixEntries;
    frame[0] = time;
    frame[1] = rotateMix;
    frame[2] = translateMix;
}

}  // namespace skel
