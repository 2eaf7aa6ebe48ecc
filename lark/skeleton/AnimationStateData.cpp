/*
 * Keeps fade durations as a list of source animations, each with its own list of targets. Setting
 * by name resolves both names and passes on to the pointer version; lookup walks source, then
 * target, and falls back to the default. Animations are compared by address, and the pair is
 * directional, so A to B says nothing about B to A.
 */
#include "lark/skeleton/AnimationStateData.h"

#include "lark/skeleton/Memory.h"
#include "lark/skeleton/SkeletonData.h"

namespace skel {

skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData) {
    auto* self = skNew<skAnimationStateData>();
    if (self != nullptr) {
        self->skeletonData = skeletonData;
    }
    return self;
}

void skAnimationStateData_dispose(skAnimationStateData* self) {
    if (self == nullptr) {
        return;
    }
    skMixSource* source = self->entries;
    while (source != nullptr) {
        // The links are read before the node holding them is freed; the animations pointed to are
        // left alone.
        skMixSource* nextSource = source->next;
        skMixTarget* target = source->targets;
        while (target != nullptr) {
            skMixTarget* nextTarget = target->next;
            skMemory_free(target);
            target = nextTarget;
        }
        skMemory_free(source);
        source = nextSource;
    }
    skMemory_free(self);
}

void skAnimationStateData_setMixByName(skAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration) {
    if (self == nullptr) {
        return;
    }
    const skAnimation* from = skSkeletonData_findAnimation(self->skeletonData, fromName);
    const skAnimation* to = skSkeletonData_findAnimation(self->skeletonData, toName);
    if (from == nullptr || to == nullptr) {
        return;
    }
    skAnimationStateData_setMix(self, from, to, duration);
}

void skAnimationStateData_setMix(skAnimationStateData* self, const skAnimation* from, const skAnimation* to,
                                 float duration) {
    if (self == nullptr) {
        return;
    }
    skMixSource* source = self->entries;
    while (source != nullptr && source->animation != from) {
        source = source->next;
    }
    if (source == nullptr) {
        source = skNew<skMixSource>();
        if (source == nullptr) {
            return;
        }
        source->animation = from;
        source->next = self->entries;
        self->entries = source;
    }
    // Setting a pair again overwrites its duration in place, so a target appears once per source
    // and lookup finds the latest value.
    for (skMixTarget* target = source->targets; target != nullptr; target = target->next) {
        if (target->animation == to) {
            target->duration = duration;
            return;
        }
    }
    auto* target = skNew<skMixTarget>();
    if (target == nullptr) {
        return;
    }
    target->animation = to;
    target->duration = duration;
    target->next = source->targets;
    source->targets = target;
}

float skAnimationStateData_getMix(const skAnimationStateData* self, const skAnimation* from,
                                  const skAnimation* to) {
    if (self == nullptr) {
        // Without data a state changes animation at once, as setCurrentEntry starts a fade only
        // above 0.
        return 0;
    }
    for (const skMixSource* source = self->entries; source != nullptr; source = source->next) {
        if (source->animation != from) {
            continue;
        }
        for (const skMixTarget* target = source->targets; target != nullptr; target = target->next) {
            if (target->animation == to) {
                // A stored 0 counts too: with a defaultMix of 0.2, it makes this one pair switch
                // without a fade.
                return target->duration;
            }
        }
    }
    return self->defaultMix;
}

}  // namespace skel
