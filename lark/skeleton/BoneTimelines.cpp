/*
 * Applies keyed rotation, translation, scale and shear to a skeleton's bone. The create functions
 * build one shared struct and differ in the floats per key, the type tag and the apply function
 * stored in it. The setFrame functions fill the keys; boneIndex is not set on creation and must be
 * in place before applying. On apply, the keyed value is combined with the bone's setup value and
 * the local field moves toward that target by alpha; the world transform is not touched.
 */
#include "lark/skeleton/BoneTimelines.h"

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/MathUtil.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/TimelineSupport.h"

namespace skel {
namespace {

skBoneTimeline* createBoneTimeline(int frameCount, int entries, skTimelineType type, skTimelineApply apply) {
    return skCurveTimeline_createValues<skBoneTimeline>(type, frameCount, entries, apply,
                                                        skCurveTimeline_disposeValues<skBoneTimeline>);
}

void applyRotate(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                 skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skRotateTimeline*>(timeline);
    const float* frames = self->frames;
    if (self->framesCount == 0 || time < frames[0]) {
        return;
    }
    skBone* bone = skeleton->bones[self->boneIndex];
    const float setup = bone->data->rotation;
    // framesCount counts floats, so this is the offset of the last key's time: 3 keys give 6 - 2 =
    // 4.
    const int last = self->framesCount - kRotateEntries;
    float amount = 0;
    // Being a negated less-than, the test sends a NaN time to the last key instead of letting it
    // reach the search.
    if (!(time < frames[last])) {
        amount = setup + frames[last + 1] - bone->rotation;
    } else {
        // frame is the offset of the next key's time, so frame - 1 is the previous key's angle. At
        // frame 4 the curve index is 4 / 2 - 1 = 1, the span from key 1 to key 2, counted from 0.
        const int frame = skTimeline_searchFrame(frames, self->framesCount, time, kRotateEntries);
        const float prevRotation = frames[frame - 1];
        const float percent = skCurveTimeline_framePercent(&self->super, frame / kRotateEntries - 1, time,
                                                           frames[frame - kRotateEntries], frames[frame]);
        // The short way round: keys 170 and -170 are 20 degrees apart.
        const float turn = skWrapDegrees(frames[frame + 1] - prevRotation);
        amount = setup + (prevRotation + turn * percent) - bone->rotation;
    }
    // The distance to the target is wrapped too: a bone at 10 with target 350 is 340 away, which
    // wraps to -20, and alpha 0.5 brings it to 0.
    bone->rotation += skWrapDegrees(amount) * alpha;
}

// The keyed x, y at `time`; false before the first key.
bool translateValues(const skTranslateTimeline* self, float time, float* x, float* y) {
    float values[2];
    if (!skCurveTimeline_valuesAt(&self->super, self->frames, self->framesCount, kTranslateEntries, time,
                                  values)) {
        return false;
    }
    *x = values[0];
    *y = values[1];
    return true;
}

void applyTranslate(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                    skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skTranslateTimeline*>(timeline);
    float x = 0;
    float y = 0;
    if (!translateValues(self, time, &x, &y)) {
        return;
    }
    skBone* bone = skeleton->bones[self->boneIndex];
    // Setup 10, key 5 and a bone at 11 with alpha 0.5 give 11 + (15 - 11) * 0.5 = 13.
    bone->x += (bone->data->x + x - bone->x) * alpha;
    bone->y += (bone->data->y + y - bone->y) * alpha;
}

void applyScale(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skScaleTimeline*>(timeline);
    float x = 0;
    float y = 0;
    if (!translateValues(self, time, &x, &y)) {
        return;
    }
    skBone* bone = skeleton->bones[self->boneIndex];
    // The key is a factor: setup 2 and key 1.5 aim at 3, and key 1 aims at the setup scale.
    bone->scaleX += (bone->data->scaleX * x - bone->scaleX) * alpha;
    bone->scaleY += (bone->data->scaleY * y - bone->scaleY) * alpha;
}

void applyShear(const skTimeline* timeline, skSkeleton* skeleton, float /*lastTime*/, float time,
                skEvent** /*events*/, int* /*eventsCount*/, float alpha) {
    const auto* self = reinterpret_cast<const skShearTimeline*>(timeline);
    float x = 0;
    float y = 0;
    if (!translateValues(self, time, &x, &y)) {
        return;
    }
    skBone* bone = skeleton->bones[self->boneIndex];
    bone->shearX += (bone->data->shearX + x - bone->shearX) * alpha;
    bone->shearY += (bone->data->shearY + y - bone->shearY) * alpha;
}

}  // namespace

skRotateTimeline* skRotateTimeline_create(int frameCount) {
    return createBoneTimeline(frameCount, kRotateEntries, SK_TIMELINE_ROTATE, applyRotate);
}

skTranslateTimeline* skTranslateTimeline_create(int frameCount) {
    return createBoneTimeline(frameCount, kTranslateEntries, SK_TIMELINE_TRANSLATE, applyTranslate);
}

skScaleTimeline* skScaleTimeline_create(int frameCount) {
    return createBoneTimeline(frameCount, kTranslateEntries, SK_TIMELINE_SCALE, applyScale);
}

skShearTimeline* skShearTimeline_create(int frameCount) {
    return createBoneTimeline(frameCount, kTranslateEntries, SK_TIMELINE_SHEAR, applyShear);
}

// frameIndex counts keys and is not range-checked. Keys have to be in rising time order, since
// apply treats the first and last as the ends.
void skRotateTimeline_setFrame(skRotateTimeline* self, int frameIndex, float time, float angle) {
    float* frame = self->frames + frameIndex * kRotateEntries;
    frame[0] = time;
    frame[1] = angle;
}

void skTranslateTimeline_setFrame(skTranslateTimeline* self, int frameIndex, float time, float x, float y) {
    float* frame = self->frames + frameIndex * kTranslateEntries;
    frame[0] = time;
    frame[1] = x;
    frame[2] = y;
}

}  // namespace skel
