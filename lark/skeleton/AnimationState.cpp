/*
 * Plays animations on numbered tracks. Set and add build entries, update advances their clocks and
 * promotes queued entries, and apply poses the skeleton, reports events and completion and stores
 * lastTime, which the next update reads to decide on queue changes and clearing; so the two have
 * to alternate. Listeners run in the middle of this and can change the tracks, so work on a track
 * goes on only while its entry is still current. Replaced entries are collected in pending and
 * freed when busy falls to zero.
 */
#include "lark/skeleton/AnimationState.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "lark/skeleton/Animation.h"
#include "lark/skeleton/AnimationStateData.h"
#include "lark/skeleton/EventTimeline.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Timeline.h"

namespace skel {

namespace {

constexpr int kInitialEventCapacity = 64;
// Track indices scripts may pass reach this far; beyond it (as below 0) a
// set or add gives null. Without a bound one call could ask for an array of
// two billion tracks that every update then walks.
constexpr int kMaxTracks = 1 << 16;

// Counts the calls in progress; the outermost one frees the entries
// retired meanwhile when it returns.
class StateCall {
public:
    // Works by scope: a call made from a listener raises busy from 1 to 2 and on return only
    // lowers it to 1, so entries the outer call still points to survive.
    explicit StateCall(skAnimationState* state) : _state(state) { ++_state->busy; }
    ~StateCall();
    StateCall(const StateCall&) = delete;
    StateCall& operator=(const StateCall&) = delete;

private:
    skAnimationState* _state;
};

void freeRetiredEntries(skAnimationState* state) {
    // The hook may be the owner's; it sees each entry once, its previous
    // already retired on its own.
    for (int i = 0; i < state->pendingCount; ++i) {
        skTrackEntry* entry = state->pending[i];
        // The default hook frees previous as well. Since that entry has its own place in pending,
        // leaving the link would free it twice.
        entry->previous = nullptr;
        state->disposeTrackEntry(state, entry);
    }
    state->pendingCount = 0;
}

StateCall::~StateCall() {
    if (--_state->busy == 0) {
        freeRetiredEntries(_state);
    }
}

// Marks the entry (and the entries fading out under it) for freeing; never
// follows `next`.
void retireEntry(skAnimationState* state, skTrackEntry* entry) {
    while (entry != nullptr && !entry->disposed) {
        entry->disposed = 1;
        if (state->pendingCount == state->pendingCapacity) {
            const int capacity = state->pendingCapacity > 0 ? state->pendingCapacity * 2 : 8;
            auto* grown = skNewArray<skTrackEntry*>(static_cast<size_t>(capacity));
            if (grown == nullptr) {
                // Out of memory: freeing at once is the only way not to leak.
                entry->previous = nullptr;
                state->disposeTrackEntry(state, entry);
                return;
            }
            if (state->pendingCount > 0) {
                std::memcpy(grown, state->pending,
                            sizeof(skTrackEntry*) * static_cast<size_t>(state->pendingCount));
            }
            skMemory_free(state->pending);
            state->pending = grown;
            state->pendingCapacity = capacity;
        }
        state->pending[state->pendingCount++] = entry;
        entry = entry->previous;
    }
}

void retireQueue(skAnimationState* state, skTrackEntry* entry) {
    while (entry != nullptr) {
        // The link is read first because retireEntry can free the entry at once when pending
        // cannot grow.
        skTrackEntry* next = entry->next;
        entry->next = nullptr;
        retireEntry(state, entry);
        entry = next;
    }
}

skTrackEntry* currentEntry(const skAnimationState* state, int index) {
    return index >= 0 && index < state->tracksCount ? state->tracks[index] : nullptr;
}

bool growTracks(skAnimationState* state, int index) {
    if (index < state->tracksCount) {
        return true;
    }
    if (index < 0 || index >= kMaxTracks) {
        return false;
    }
    auto* tracks = skNewArray<skTrackEntry*>(static_cast<size_t>(index) + 1);
    if (tracks == nullptr) {
        return false;
    }
    if (state->tracksCount > 0) {
        std::memcpy(tracks, state->tracks, sizeof(skTrackEntry*) * static_cast<size_t>(state->tracksCount));
    }
    skMemory_free(state->tracks);
    state->tracks = tracks;
    state->tracksCount = index + 1;
    return true;
}

// Room for every event the animation can fire in one application: each
// key twice (a loop wraps once between two applications' times).
bool reserveEvents(skAnimationState* state, const skAnimation* animation) {
    long long keys = 0;
    for (int i = 0; i < animation->timelinesCount; ++i) {
        const skTimeline* timeline = animation->timelines[i];
        if (timeline != nullptr && timeline->type == SK_TIMELINE_EVENT) {
            keys += reinterpret_cast<const skEventTimeline*>(timeline)->framesCount;
        }
    }
    // 32 event keys need 64 slots and fit the starting buffer; 40 keys need 80 and replace it. The
    // buffer only grows, so entries created earlier keep their room.
    const long long needed = keys * 2;
    if (needed <= state->eventsCapacity) {
        return true;
    }
    if (needed > INT_MAX / 2) {
        return false;
    }
    auto* events = skNewArray<skEvent*>(static_cast<size_t>(needed));
    if (events == nullptr) {
        return false;
    }
    // An application in progress further out keeps reading what it
    // collected.
    std::memcpy(events, state->events, sizeof(skEvent*) * static_cast<size_t>(state->eventsCapacity));
    skMemory_free(state->events);
    state->events = events;
    state->eventsCapacity = static_cast<int>(needed);
    return true;
}

// The entry's listener, then the state's; false as soon as the track no
// longer shows the entry.
bool notifyEntry(skAnimationState* state, skTrackEntry* entry, int index, int type, skEvent* event,
                 int loopCount) {
    if (entry->listener != nullptr) {
        entry->listener(state, index, type, event, loopCount);
        if (currentEntry(state, index) != entry) {
            return false;
        }
    }
    if (state->listener != nullptr) {
        state->listener(state, index, type, event, loopCount);
        if (currentEntry(state, index) != entry) {
            return false;
        }
    }
    return true;
}

void notifyEnd(skAnimationState* state, skTrackEntry* entry, int index) {
    if (entry->ended) {
        return;
    }
    // Set before the listeners run: one that clears the track from inside its end notification
    // comes back here, returns at once and lets the clearing go through, instead of being notified
    // without end. Unlike in notifyEntry, the state's listener is told even if the entry's own
    // listener changed the track.
    entry->ended = 1;
    if (entry->listener != nullptr) {
        entry->listener(state, index, SK_ANIMATION_END, nullptr, 0);
    }
    if (state->listener != nullptr) {
        state->listener(state, index, SK_ANIMATION_END, nullptr, 0);
    }
}

void appendToQueue(skTrackEntry* entry, skTrackEntry* queue) {
    while (entry->next != nullptr) {
        entry = entry->next;
    }
    entry->next = queue;
}

// Makes `entry` the track's current entry, ending the one there. When a
// listener of that end sets or clears the track itself, its word is the
// last: `entry` and what is queued after it are dropped (a set
// answers null). Starting over with `entry` instead would end what the
// listener set, whose listener would set again: an end listener that sets
// a new animation would then never let the track come to rest.
void setCurrentEntry(skAnimationState* state, int index, skTrackEntry* entry) {
    if (!growTracks(state, index)) {
        retireQueue(state, entry);
        return;
    }
    skTrackEntry* current = state->tracks[index];
    if (current != nullptr) {
        skTrackEntry* fading = current->previous;
        // Detached before the notification so that a listener clearing the track retires only
        // current. The fading entry is then in this function's hands alone and is retired or
        // passed on in every branch below.
        current->previous = nullptr;
        notifyEnd(state, current, index);
        if (currentEntry(state, index) != current) {
            retireEntry(state, fading);
            retireQueue(state, entry);
            return;
        }
        if (current->next != nullptr) {
            // Queued while ending: plays after the new entry.
            appendToQueue(entry, current->next);
            current->next = nullptr;
        }
        entry->mixDuration = skAnimationStateData_getMix(state->data, current->animation, entry->animation);
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // Only one outgoing entry is kept, the one that shows more. Say A fades to B over 0.4
            // s and C is set: at mixTime 0.1 the ratio is 0.25, so A goes on under C and B is
            // dropped; at 0.3 it is 0.75, so B stays and A is dropped.
            const bool earlyInFade = fading != nullptr && current->mixDuration > 0 &&
                                     current->mixTime / current->mixDuration < 0.5f;
            if (earlyInFade) {
                entry->previous = fading;
                retireEntry(state, current);
            } else {
                entry->previous = current;
                retireEntry(state, fading);
            }
        } else {
            retireEntry(state, current);
            retireEntry(state, fading);
        }
    }
    // Stored before the start notification, so a listener asking for the current entry gets this
    // one. If that listener replaces it, the entry is marked disposed, which
    // skAnimationState_setAnimation checks.
    state->tracks[index] = entry;
    notifyEntry(state, entry, index, SK_ANIMATION_START, nullptr, 0);
}

skTrackEntry* newTrackEntry(skAnimationState* state, skAnimation* animation, int loop) {
    // Done before the entry exists, so a failure leaves nothing to free, and applyTrack can
    // collect events without checking for room.
    if (!reserveEvents(state, animation)) {
        return nullptr;
    }
    skTrackEntry* entry = state->createTrackEntry(state);
    if (entry == nullptr) {
        return nullptr;
    }
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    return entry;
}

// Whole passes in t, held within the int range; a zero-length animation
// counts one.
int completedPasses(float time, float endTime) {
    if (!(endTime > 0)) {
        return 1;
    }
    // Time 5 with an endTime of 2 gives 2.5, cut to 2. The range is checked before the cast
    // because converting a double too large for int is undefined.
    const double passes = static_cast<double>(time) / endTime;
    if (!(passes > 0)) {
        return 0;
    }
    return passes >= INT_MAX ? INT_MAX : static_cast<int>(passes);
}

bool passCompleted(const skTrackEntry* entry, float time) {
    // A loop ends a pass when the wrapped time falls: with endTime 2, going from 1.9 to 2.1
    // compares 1.9 with 0.1. A first lastTime of -1 stays at or below zero and reports nothing.
    if (entry->loop) {
        // A zero-length loop has no passes to count.
        return entry->endTime > 0 &&
               std::fmod(entry->lastTime, entry->endTime) > std::fmod(time, entry->endTime);
    }
    return entry->lastTime < entry->endTime && time >= entry->endTime;
}

void applyTrack(skAnimationState* state, int index, skSkeleton* skeleton) {
    skTrackEntry* entry = state->tracks[index];
    int count = 0;
    float time = entry->time;
    // Holds the last pose. lastTime later gets the unclamped time, which lets a queued entry wait
    // longer than the animation lasts.
    if (!entry->loop && time > entry->endTime) {
        time = entry->endTime;
    }
    skTrackEntry* fading = entry->previous;
    if (fading == nullptr) {
        if (entry->mix == 1) {
            skAnimation_apply(entry->animation, skeleton, entry->lastTime, time, entry->loop, state->events,
                              &count);
        } else {
            skAnimation_mix(entry->animation, skeleton, entry->lastTime, time, entry->loop, state->events,
                            &count, entry->mix);
        }
    } else {
        float alpha = entry->mixDuration > 0 ? entry->mixTime / entry->mixDuration * entry->mix : entry->mix;
        float fadingTime = fading->time;
        if (!fading->loop && fadingTime > fading->endTime) {
            fadingTime = fading->endTime;
        }
        // The outgoing pose is the base and has to be written first, for the incoming one to blend
        // over. Equal last and current times and a null events array keep it from reporting
        // events.
        skAnimation_apply(fading->animation, skeleton, fadingTime, fadingTime, fading->loop, nullptr,
                          nullptr);
        if (alpha >= 1) {
            alpha = 1;
            entry->previous = nullptr;
            retireEntry(state, fading);
        }
        skAnimation_mix(entry->animation, skeleton, entry->lastTime, time, entry->loop, state->events, &count,
                        alpha);
    }

    // Reporting starts after posing, so listeners see the skeleton with this track applied. If one
    // replaces the entry, the rest of the events are dropped and lastTime stays as it was.
    for (int i = 0; i < count; ++i) {
        // Read through the state: a listener's own application may have
        // grown the buffer.
        skEvent* event = state->events[i];
        if (event != nullptr && !notifyEntry(state, entry, index, SK_ANIMATION_EVENT, event, 0)) {
            return;
        }
    }
    if (passCompleted(entry, time) && !notifyEntry(state, entry, index, SK_ANIMATION_COMPLETE, nullptr,
                                                   completedPasses(time, entry->endTime))) {
        return;
    }
    entry->lastTime = entry->time;
}

}  // namespace

skTrackEntry* skAnimationState_createTrackEntry(skAnimationState* self) {
    auto* entry = skNew<skTrackEntry>();
    if (entry == nullptr) {
        return nullptr;
    }
    entry->state = self;
    // Lies before time 0, so the first application starts from before the beginning, and a queued
    // follower with delay 0 cannot start until this entry has been applied once.
    entry->lastTime = -1;
    entry->timeScale = 1;
    entry->mix = 1;
    return entry;
}

void skAnimationState_disposeTrackEntry(skAnimationState* self, skTrackEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    if (entry->previous != nullptr) {
        self->disposeTrackEntry(self, entry->previous);
    }
    skMemory_free(entry);
}

skAnimationState* skAnimationState_create(skAnimationStateData* data) {
    auto* self = skNew<skAnimationState>();
    if (self == nullptr) {
        return nullptr;
    }
    self->events = skNewArray<skEvent*>(kInitialEventCapacity);
    if (self->events == nullptr) {
        skMemory_free(self);
        return nullptr;
    }
    self->eventsCapacity = kInitialEventCapacity;
    self->data = data;
    self->timeScale = 1;
    self->createTrackEntry = skAnimationState_createTrackEntry;
    self->disposeTrackEntry = skAnimationState_disposeTrackEntry;
    return self;
}

void skAnimationState_dispose(skAnimationState* self) {
    if (self == nullptr) {
        return;
    }
    for (int i = 0; i < self->tracksCount; ++i) {
        skTrackEntry* entry = self->tracks[i];
        // Emptied slot by slot and without a StateCall; the explicit freeRetiredEntries below does
        // the work its destructor would do. It has to run before pending is released and while the
        // hook pointer is still readable.
        self->tracks[i] = nullptr;
        retireQueue(self, entry);
    }
    freeRetiredEntries(self);
    skMemory_free(self->pending);
    skMemory_free(self->events);
    skMemory_free(self->tracks);
    skMemory_free(self);
}

void skAnimationState_update(skAnimationState* self, float delta) {
    if (self == nullptr) {
        return;
    }
    StateCall call(self);
    const float scaled = delta * self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        skTrackEntry* current = self->tracks[i];
        if (current == nullptr) {
            continue;
        }
        current->time += scaled * current->timeScale;
        if (current->previous != nullptr) {
            // The fade runs on the outgoing entry's clock: with its timeScale at 2, a fade of 0.4
            // s takes 0.2 s when the state's timeScale is 1.
            const float fadingDelta = scaled * current->previous->timeScale;
            current->previous->time += fadingDelta;
            current->mixTime += fadingDelta;
        }
        skTrackEntry* next = current->next;
        if (next != nullptr) {
            // Counts from lastTime, the moment last applied, and carries the overshoot over: with
            // lastTime 1.25 and delay 1 the new entry starts at 0.25. A negative result means it
            // still waits, and is computed anew each update.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0) {
                // Unlinked first; otherwise setCurrentEntry would find it on current's queue and
                // append it to itself.
                current->next = nullptr;
                setCurrentEntry(self, i, next);
            }
        } else if (!current->loop && current->lastTime >= current->endTime) {
            // Reached only when nothing is queued. Testing lastTime rather than time gives apply
            // the chance to show the final pose and report completion before the entry goes.
            skAnimationState_clearTrack(self, i);
        }
    }
}

void skAnimationState_apply(skAnimationState* self, skSkeleton* skeleton) {
    if (self == nullptr || skeleton == nullptr) {
        return;
    }
    StateCall call(self);
    for (int i = 0; i < self->tracksCount; ++i) {
        if (self->tracks[i] != nullptr) {
            applyTrack(self, i, skeleton);
        }
    }
}

skTrackEntry* skAnimationState_setAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop) {
    if (self == nullptr || trackIndex < 0 || animation == nullptr || !growTracks(self, trackIndex)) {
        return nullptr;
    }
    StateCall call(self);
    skTrackEntry* current = self->tracks[trackIndex];
    if (current != nullptr) {
        // Set replaces the whole plan of the track, so waiting entries are dropped before the
        // current one is ended, and they get no end notification.
        retireQueue(self, current->next);
        current->next = nullptr;
    }
    skTrackEntry* entry = newTrackEntry(self, animation, loop);
    if (entry == nullptr) {
        return nullptr;
    }
    setCurrentEntry(self, trackIndex, entry);
    // Checked while call still holds back the freeing, so the mark can be read even if a listener
    // replaced the entry.
    return entry->disposed ? nullptr : entry;
}

skTrackEntry* skAnimationState_addAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop, float delay) {
    if (self == nullptr || trackIndex < 0 || animation == nullptr || !growTracks(self, trackIndex)) {
        return nullptr;
    }
    skTrackEntry* entry = newTrackEntry(self, animation, loop);
    if (entry == nullptr) {
        return nullptr;
    }
    skTrackEntry* last = self->tracks[trackIndex];
    if (last != nullptr) {
        while (last->next != nullptr) {
            last = last->next;
        }
        last->next = entry;
    } else {
        self->tracks[trackIndex] = entry;
    }
    // A delay of 0 or less counts from the point where the fade has just enough time before the
    // previous entry's end: endTime 2, mix 0.4 and delay -0.1 give 1.5. For a looping entry
    // endTime is one pass.
    if (delay <= 0) {
        delay =
            last != nullptr
                ? last->endTime - skAnimationStateData_getMix(self->data, last->animation, animation) + delay
                : 0;
    }
    entry->delay = delay;
    return entry;
}

skTrackEntry* skAnimationState_getCurrent(const skAnimationState* self, int trackIndex) {
    return self != nullptr ? currentEntry(self, trackIndex) : nullptr;
}

void skAnimationState_clearTrack(skAnimationState* self, int trackIndex) {
    if (self == nullptr) {
        return;
    }
    skTrackEntry* current = currentEntry(self, trackIndex);
    if (current == nullptr) {
        return;
    }
    StateCall call(self);
    notifyEnd(self, current, trackIndex);
    if (currentEntry(self, trackIndex) != current) {
        return;  // a listener already changed the track
    }
    self->tracks[trackIndex] = nullptr;
    retireQueue(self, current);
}

void skAnimationState_clearTracks(skAnimationState* self) {
    if (self == nullptr) {
        return;
    }
    StateCall call(self);
    for (int i = 0; i < self->tracksCount; ++i) {
        skAnimationState_clearTrack(self, i);
    }
    // Tracks a listener filled meanwhile stay counted, so nothing is lost.
    for (int i = 0; i < self->tracksCount; ++i) {
        if (self->tracks[i] != nullptr) {
            return;
        }
    }
    // The array stays allocated; the next growTracks copies nothing from it and frees it.
    self->tracksCount = 0;
}

}  // namespace skel
