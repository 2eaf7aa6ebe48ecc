// One slot of a skeleton instance: the attachment it shows on its bone,
// its colour, and the deform buffer deform keys write.
#pragma once

namespace skel {

struct skAttachment;
struct skBone;
struct skSlotData;

struct skSlot {
    skSlotData* data;  // borrowed
    skBone* bone;      // borrowed
    float r, g, b, a;
    skAttachment* attachment;  // borrowed from a skin; may be null
    // Deform buffer: a count of 0 means the attachment's own vertices.
    int attachmentVerticesCapacity;
    int attachmentVerticesCount;
    float* attachmentVertices;
    float attachmentTime;  // the skeleton's time when the attachment last changed
};

// Then set to the setup pose.
skSlot* skSlot_create(skSlotData* data, skBone* bone);
void skSlot_dispose(skSlot* self);
// The setup colour and the setup attachment (from the current skin, else
// the default skin; none when neither has it).
void skSlot_setToSetupPose(skSlot* self);
// A different attachment resets the deform buffer's count and stamps the
// time; the attachment already shown changes nothing.
void skSlot_setAttachment(skSlot* self, skAttachment* attachment);

}  // namespace skel
