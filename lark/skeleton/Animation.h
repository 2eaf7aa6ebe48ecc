// A named list of timelines with a duration. Applying it at a time writes
// every timeline's value into a skeleton instance, blended by alpha, and
// reports the events passed since the last time.
#pragma once

namespace skel {

struct skEvent;
struct skSkeleton;
struct skTimeline;

struct skAnimation {
    char* name;
    float duration;  // seconds; the latest key of any timeline
    int timelinesCount;
    skTimeline** timelines;  // owned, applied in order
};

// Room for timelinesCount timelines, all null.
skAnimation* skAnimation_create(const char* name, int timelinesCount);
void skAnimation_dispose(skAnimation* self);
// With loop set (and a duration), both times wrap into the animation.
// Fired events go to events (when not null) from *eventsCount on; the
// array needs room for twice the animation's event keys (a wrap fires the
// keys before and after it).
void skAnimation_apply(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                       skEvent** events, int* eventsCount);
void skAnimation_mix(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                     skEvent** events, int* eventsCount, float alpha);

}  // namespace skel
