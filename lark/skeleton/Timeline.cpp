/*
 * Finds the frames around a time and interpolates between them, with optional easing for each
 * segment. skCurveTimeline_valuesAt ties the steps together: it handles times outside the keys,
 * searches for the next frame, turns the time into an eased fraction and mixes the two frames'
 * values. Switching timelines use the same search but take the earlier frame unmixed. Frame times
 * must ascend for the search to work.
 */
#include "lark/skeleton/Timeline.h"

#include "lark/skeleton/Memory.h"
#include "lark/skeleton/TimelineSupport.h"

namespace skel {

void skTimeline_init(skTimeline* self, skTimelineType type, skTimelineApply apply,
                     void (*dispose)(skTimeline*)) {
    self->type = type;
    // The table is allocated for this timeline alone, and skTimeline_deinit frees it.
    self->ops = skNew<skTimelineOps>();
    self->ops->apply = apply;
    self->ops->dispose = dispose;
}

void skTimeline_deinit(skTimeline* self) {
    skMemory_free(self->ops);
}

void skCurveTimeline_init(skCurveTimeline* self, skTimelineType type, int frameCount, skTimelineApply apply,
                          void (*dispose)(skTimeline*)) {
    skTimeline_init(&self->super, type, apply, dispose);
    // Segments lie between frames, so 4 frames need 3 blocks, or 57 floats. The test keeps 0
    // frames from giving a negative size.
    self->curves = skNewArray<float>(frameCount > 1 ? size_t(frameCount - 1) * kCurveBlockSize : 0);
}

void skCurveTimeline_deinit(skCurveTimeline* self) {
    skTimeline_deinit(&self->super);
    skMemory_free(self->curves);
}

void skTimeline_apply(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time,
                      skEvent** events, int* eventsCount, float alpha) {
    self->ops->apply(self, skeleton, lastTime, time, events, eventsCount, alpha);
}

void skTimeline_dispose(skTimeline* self) {
    self->ops->dispose(self);
}

void skCurveTimeline_setStepped(skCurveTimeline* self, int frameIndex) {
    // Only the type is written, because a stepped segment returns before its samples are read.
    self->curves[frameIndex * kCurveBlockSize] = kCurveStepped;
}

void skCurveTimeline_setCurve(skCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2,
                              float cy2) {
    // Forward differencing of the cubic at t = 0.1 ... 0.9.
    const float tmpx = (-cx1 * 2 + cx2) * 0.03f;
    const float tmpy = (-cy1 * 2 + cy2) * 0.03f;
    const float dddfx = ((cx1 - cx2) * 3 + 1) * 0.006f;
    const float dddfy = ((cy1 - cy2) * 3 + 1) * 0.006f;
    float ddfx = tmpx * 2 + dddfx;
    float ddfy = tmpy * 2 + dddfy;
    // The first difference is also the first sample, as the curve starts at 0. With cx1 = 0 and
    // cx2 = 1, tmpx is 0.03 and dddfx is -0.012, so dfx is 0.03 - 0.002 = 0.028, the cubic's x at
    // t = 0.1.
    float dfx = cx1 * 0.3f + tmpx + dddfx * 0.16666667f;
    float dfy = cy1 * 0.3f + tmpy + dddfy * 0.16666667f;
    float x = dfx;
    float y = dfy;
    float* block = self->curves + frameIndex * kCurveBlockSize;
    block[0] = kCurveBezier;
    for (int i = 1; i < kCurveBlockSize; i += 2) {
        block[i] = x;
        block[i + 1] = y;
        // Each difference takes the next higher one before that one advances; another order would
        // leave the curve.
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float skCurveTimeline_getCurvePercent(const skCurveTimeline* self, int frameIndex, float percent) {
    percent = percent < 0 ? 0 : (percent > 1 ? 1 : percent);
    const float* block = self->curves + frameIndex * kCurveBlockSize;
    const float type = block[0];
    if (type == kCurveLinear) {
        return percent;
    }
    if (type == kCurveStepped) {
        return 0;
    }
    float x = 0;
    for (int i = 1; i < kCurveBlockSize; i += 2) {
        x = block[i];
        if (x >= percent) {
            // The first sample has no stored predecessor, so its segment starts at the curve's
            // origin (0, 0).
            const float prevX = i == 1 ? 0 : block[i - 2];
            const float prevY = i == 1 ? 0 : block[i - 1];
            return prevY + (block[i + 1] - prevY) * (percent - prevX) / (x - prevX);
        }
    }
    // Past the ninth sample the curve runs straight to (1, 1). Here x is below percent, which is
    // at most 1, so the divisor is not 0.
    const float y = block[kCurveBlockSize - 1];
    return y + (1 - y) * (percent - x) / (1 - x);
}

int skTimeline_searchFrame(const float* frames, int valuesLength, float time, int step) {
    const int count = valuesLength / step;
    if (count < 2) {
        return 0;
    }
    // Frames after the first, the last one when no time is greater.
    int low = 1;
    // With times 0, 1, 2, 3, step 1 and time 1.5, the range 1..3 shrinks to 1..2 and then to 2,
    // the frame at time 2.
    int high = count - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (frames[middle * step] <= time) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low * step;
}

float skCurveTimeline_framePercent(const skCurveTimeline* self, int segment, float time, float prevTime,
                                   float nextTime) {
    // Equal times only come from unordered keys; the previous key holds.
    if (prevTime == nextTime) {
        return 0;
    }
    // Keys at 2 and 4 with time 2.5 give 1 - (-1.5 / -2) = 0.25.
    return skCurveTimeline_getCurvePercent(self, segment, 1 - (time - nextTime) / (prevTime - nextTime));
}

bool skCurveTimeline_valuesAt(const skCurveTimeline* self, const float* frames, int framesCount, int entries,
                              float time, float* values, int* keyFrame) {
    if (framesCount < entries || time < frames[0]) {
        return false;
    }
    const int last = framesCount - entries;
    // Also covers a single frame, so the search below has at least two and prev cannot be
    // negative. A NaN time ends here too, because the comparison is negated.
    if (!(time < frames[last])) {
        for (int i = 1; i < entries; ++i) values[i - 1] = frames[last + i];
        if (keyFrame != nullptr) *keyFrame = last;
        return true;
    }
    const int frame = skTimeline_searchFrame(frames, framesCount, time, entries);
    const int prev = frame - entries;
    // The segment takes the number of its earlier frame: with 5 entries, offset 10 is frame 2,
    // reached through segment 1.
    const float percent =
        skCurveTimeline_framePercent(self, frame / entries - 1, time, frames[prev], frames[frame]);
    for (int i = 1; i < entries; ++i) {
        values[i - 1] = frames[prev + i] + (frames[frame + i] - frames[prev + i]) * percent;
    }
    if (keyFrame != nullptr) *keyFrame = prev;
    return true;
}

int skTimeline_valuesLength(int frameCount, int step) {
    return frameCount > 0 ? frameCount * step : 0;
}

int skTimeline_switchFrame(const float* frames, int framesCount, float time) {
    if (framesCount == 0 || time < frames[0]) {
        return -1;
    }
    const int last = framesCount - 1;
    // The search gives the first later frame, so the one shown is just before it.
    return !(time < frames[last]) ? last : skTimeline_searchFrame(frames, framesCount, time, 1) - 1;
}

}  // namespace skel
