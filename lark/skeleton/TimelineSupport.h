// What the timeline kinds share: setting up and tearing down the base
// records, and finding the frames around a time.
#pragma once

#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Timeline.h"

namespace skel {

void skTimeline_init(skTimeline* self, skTimelineType type, skTimelineApply apply,
                     void (*dispose)(skTimeline*));
// Releases the operations table.
void skTimeline_deinit(skTimeline* self);
// Zero curves (all linear) for frameCount frames.
void skCurveTimeline_init(skCurveTimeline* self, skTimelineType type, int frameCount, skTimelineApply apply,
                          void (*dispose)(skTimeline*));
void skCurveTimeline_deinit(skCurveTimeline* self);

// The float offset of the first frame after the first one whose time is
// greater than `time`; the last frame when none is, frame 0 when there is
// only one. Frames hold `step` floats, the time first.
int skTimeline_searchFrame(const float* frames, int valuesLength, float time, int step);
// How far `time` lies from the previous key (time prevTime) to the next
// (nextTime), eased by the segment's curve. Equal key times give 0.
float skCurveTimeline_framePercent(const skCurveTimeline* self, int segment, float time, float prevTime,
                                   float nextTime);
// The keyed values (the entries - 1 after each frame's time) at `time`:
// the last frame's at or after it, else interpolated between the frames
// around it. *keyFrame receives the offset of the frame the values start
// from (the previous or the last). False before the first key.
bool skCurveTimeline_valuesAt(const skCurveTimeline* self, const float* frames, int framesCount, int entries,
                              float time, float* values, int* keyFrame = nullptr);
// frameCount x step, or 0 for no frames.
int skTimeline_valuesLength(int frameCount, int step);
// The frame a switching timeline (attachments, draw orders: one time per
// frame, never blended) shows at `time`; -1 before its first frame.
int skTimeline_switchFrame(const float* frames, int framesCount, float time);

// A curve timeline whose record has `framesCount` and `frames` (entries
// floats per frame) after its curve part.
template <typename Timeline>
Timeline* skCurveTimeline_createValues(skTimelineType type, int frameCount, int entries,
                                       skTimelineApply apply, void (*dispose)(skTimeline*)) {
    auto* self = skNew<Timeline>();
    skCurveTimeline_init(&self->super, type, frameCount, apply, dispose);
    self->framesCount = skTimeline_valuesLength(frameCount, entries);
    self->frames = skNewArray<float>(size_t(self->framesCount));
    return self;
}

// The dispose operation of such a timeline.
template <typename Timeline>
void skCurveTimeline_disposeValues(skTimeline* timeline) {
    auto* self = reinterpret_cast<Timeline*>(timeline);
    skCurveTimeline_deinit(&self->super);
    skMemory_free(self->frames);
    skMemory_free(self);
}

}  // namespace skel
