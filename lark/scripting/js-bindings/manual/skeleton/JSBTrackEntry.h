// Track entries as script objects: the class "TrackEntry" on the global
// object (no constructor; "previous" and "next" accessors on its
// prototype, null once the entry is gone), one object per live native
// entry. The objects are bound
// through the host's proxy records, which also serve as the map from entry
// to object: the map keeps each object through the collector-safe
// handles of the records, weakly, so an object nobody holds is collected
// and its record dropped; a later conversion then makes a new one.
//
// An entry the animation state frees takes its record with it (the node's
// entry-disposal observer, installed at registration), so no object
// outlives its entry and no record stays keyed by a freed address that a
// new entry could inherit. Main thread only.
#pragma once

#include <jsapi.h>

namespace skel {
struct skTrackEntry;
}

// Registers the class and installs the disposal observer; false when the
// class cannot be made.
bool jsb_register_track_entry_class(JSContext* cx, JS::HandleObject global);

// The entry's object (made on first use), its "delay", "time", "lastTime",
// "endTime", "timeScale", "mixTime", "mixDuration" and "animation" set
// afresh; null for a null entry or when the object cannot be made or set.
JS::Value jsb_track_entry_object(JSContext* cx, skel::skTrackEntry* entry);

// Forgets the entry's object (it stays, bound to nothing).
void jsb_forget_track_entry(skel::skTrackEntry* entry);
