// Timelines of one slot: its colour (blended by alpha) and the attachment
// it shows (switched, never blended).
#pragma once

#include "lark/skeleton/Timeline.h"

namespace skel {

struct skColorTimeline {
    skCurveTimeline super;
    int framesCount;  // floats
    float* frames;    // time, r, g, b, a
    int slotIndex;
};

struct skAttachmentTimeline {
    skTimeline super;
    int framesCount;  // frames
    float* frames;    // times
    int slotIndex;
    char** attachmentNames;  // per frame; null clears the slot
};

constexpr int kColorEntries = 5;

skColorTimeline* skColorTimeline_create(int frameCount);
void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                              float a);

skAttachmentTimeline* skAttachmentTimeline_create(int frameCount);
// Stores a copy of the name, or null.
void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName);

}  // namespace skel
