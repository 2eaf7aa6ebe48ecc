// Steps that every armature reader applies to a decoded key-frame track.
#pragma once

#include <string>

namespace larkstudio {

class FrameData;
class MovementBoneData;

namespace armature_track {

// A frame count held within the int range (NaN is 0): durations come from
// files and their sums may not fit.
int toFramePosition(double frames);

// Walking back from the last frame, a neighbour more than half a turn away
// in skew x (or y) is moved a whole turn toward it, so that the tween turns
// the short way.
void unwrapSkews(MovementBoneData* track);

// Appends a copy of the last frame (without its names) at the track's
// duration, so that the last span has an end. Nothing without frames.
void appendClosingFrame(MovementBoneData* track);

// The JSON and binary forms' version rules. Below data version 0.3 a
// frame's position is the track's length so far, which grows by the
// frame's duration. Takes over the reader's reference to the frame.
void appendVersionedFrame(MovementBoneData* track, FrameData* frame, float dataVersion);
// After the last frame: below 1.0 skews are unwrapped, below 0.3 the track
// gets its closing frame.
void finishVersionedTrack(MovementBoneData* track, float dataVersion);

// The runtime walks a track's frames by position until it finds the span
// holding the time; positions that are negative or fall back make that walk
// wrong or endless. True when every position is at least 0 and none is
// below the one before; otherwise false, with a log line naming the track.
bool hasOrderedFrames(const MovementBoneData* track, const std::string& fileName);

}  // namespace armature_track
}  // namespace larkstudio
