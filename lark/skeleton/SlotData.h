// The setup state of one slot: its bone, colour, setup attachment name and
// blend mode.
#pragma once

namespace skel {

struct skBoneData;

enum skBlendMode : int {
    SK_BLEND_MODE_NORMAL = 0,
    SK_BLEND_MODE_ADDITIVE = 1,
    SK_BLEND_MODE_MULTIPLY = 2,
    SK_BLEND_MODE_SCREEN = 3,
};

struct skSlotData {
    int index;  // position in the skeleton data's slot array
    char* name;
    skBoneData* boneData;  // borrowed
    char* attachmentName;  // may be null
    float r, g, b, a;
    skBlendMode blendMode;
};

// Opaque white, blend mode normal, no attachment name.
skSlotData* skSlotData_create(int index, const char* name, skBoneData* boneData);
void skSlotData_dispose(skSlotData* self);
// Stores a copy of the text, or null.
void skSlotData_setAttachmentName(skSlotData* self, const char* attachmentName);

}  // namespace skel
