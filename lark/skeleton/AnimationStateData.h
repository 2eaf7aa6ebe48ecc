// The mix durations of an animation state: how long the fade from one
// animation to another lasts, per pair, with a default for every other
// pair. Looked up each time a track changes entry.
#pragma once

namespace skel {

struct skAnimation;
struct skSkeletonData;

struct skMixTarget {
    const skAnimation* animation;
    float duration;
    skMixTarget* next;
};

struct skMixSource {
    const skAnimation* animation;
    skMixTarget* targets;  // newest first
    skMixSource* next;
};

struct skAnimationStateData {
    skSkeletonData* skeletonData;  // borrowed
    float defaultMix;              // seconds
    skMixSource* entries;          // newest first
};

skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData);
void skAnimationStateData_dispose(skAnimationStateData* self);
// Nothing happens when either name names no animation.
void skAnimationStateData_setMixByName(skAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration);
void skAnimationStateData_setMix(skAnimationStateData* self, const skAnimation* from, const skAnimation* to,
                                 float duration);
// The pair's duration, else defaultMix.
float skAnimationStateData_getMix(const skAnimationStateData* self, const skAnimation* from,
                                  const skAnimation* to);

}  // namespace skel
