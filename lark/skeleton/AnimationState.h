// Which animations play on a skeleton and how they blend: tracks, each
// with a current entry, a queue of entries to play next and, while a fade
// lasts, the entry fading out. Each frame the owner calls update (time),
// apply (pose the skeleton) and then updates the world transform.
//
// Listeners (the state's and an entry's own) hear start, end, complete and
// keyed events synchronously and may set, add or clear animations on any
// track from inside a notification: entries replaced meanwhile are freed
// only once the outermost call of this state returns, so no entry still in
// use is ever freed, and processing of a track whose current entry changed
// stops for that call.
#pragma once

namespace skel {

struct skAnimation;
struct skAnimationState;
struct skAnimationStateData;
struct skEvent;
struct skSkeleton;

enum skEventType : int {
    SK_ANIMATION_START = 0,
    SK_ANIMATION_END = 1,
    SK_ANIMATION_COMPLETE = 2,
    SK_ANIMATION_EVENT = 3,
};

// (state, track index, event type, the event for SK_ANIMATION_EVENT else
// null, whole passes for SK_ANIMATION_COMPLETE else 0).
using skAnimationStateListener = void (*)(skAnimationState* state, int trackIndex, int type, skEvent* event,
                                          int loopCount);

struct skTrackEntry {
    skAnimationState* state;  // borrowed
    skTrackEntry* next;       // owned: queued after this one
    skTrackEntry* previous;   // owned: fading out under this one
    skAnimation* animation;   // borrowed
    int loop;
    float delay;  // a queued entry starts this long after the start of the one before it
    float time, lastTime, endTime, timeScale;
    skAnimationStateListener listener;
    float mixTime, mixDuration, mix;
    void* rendererObject;  // the owner's
    // Bookkeeping: the end notification went out; the entry waits to be
    // freed.
    int ended;
    int disposed;
};

struct skAnimationState {
    skAnimationStateData* data;  // borrowed
    float timeScale;
    skAnimationStateListener listener;
    int tracksCount;
    skTrackEntry** tracks;  // owned, null entries for empty tracks
    void* rendererObject;   // the owner's
    // Events collected during one track's application: 64 at first, grown
    // when an entry's animation could fire more.
    skEvent** events;
    int eventsCapacity;
    skTrackEntry* (*createTrackEntry)(skAnimationState* state);
    // Frees one entry (and, by default, its previous entry through this
    // same hook); an owner may replace it and call
    // skAnimationState_disposeTrackEntry from its own.
    void (*disposeTrackEntry)(skAnimationState* state, skTrackEntry* entry);
    // Calls in progress, and the entries they retired.
    int busy;
    int pendingCount, pendingCapacity;
    skTrackEntry** pending;
};

skAnimationState* skAnimationState_create(skAnimationStateData* data);
// Frees every entry without notifications; the data is left alone.
void skAnimationState_dispose(skAnimationState* self);
void skAnimationState_update(skAnimationState* self, float delta);
void skAnimationState_apply(skAnimationState* self, skSkeleton* skeleton);

// Negative track indices, indices of 65536 and above and null animations
// give null and change nothing. The result is null as well when a listener replaced the new
// entry before the call returned.
skTrackEntry* skAnimationState_setAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop);
skTrackEntry* skAnimationState_addAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop, float delay);
// Null for an empty track or an index outside the tracks.
skTrackEntry* skAnimationState_getCurrent(const skAnimationState* self, int trackIndex);
void skAnimationState_clearTrack(skAnimationState* self, int trackIndex);
void skAnimationState_clearTracks(skAnimationState* self);

// The default hooks.
skTrackEntry* skAnimationState_createTrackEntry(skAnimationState* self);
void skAnimationState_disposeTrackEntry(skAnimationState* self, skTrackEntry* entry);

}  // namespace skel
