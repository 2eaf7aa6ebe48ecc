// One keyed event: owned by its event timeline, handed to listeners when
// an animation passes its time.
#pragma once

namespace skel {

struct skEventData;

struct skEvent {
    skEventData* data;  // borrowed
    float time;         // seconds into the animation
    int intValue;
    float floatValue;
    char* stringValue;  // may be null
};

// Values zero, no string.
skEvent* skEvent_create(skEventData* data, float time);
void skEvent_dispose(skEvent* self);

}  // namespace skel
