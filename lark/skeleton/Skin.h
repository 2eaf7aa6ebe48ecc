// A named set of attachments keyed by (slot index, name). Entries form a
// list, newest first, so an attachment added later under the same key
// hides the earlier one for lookups; the skin owns and disposes both.
#pragma once

namespace skel {

struct skAttachment;
struct skSkeleton;

struct skSkinEntry {
    int slotIndex;
    char* name;                // the key, which may differ from the attachment's own name
    skAttachment* attachment;  // owned
    skSkinEntry* next;
};

struct skSkin {
    char* name;
    skSkinEntry* entries;  // owned list, newest first
};

skSkin* skSkin_create(const char* name);
// Disposes every attachment with its entry, then the name and the skin.
void skSkin_dispose(skSkin* self);
// The skin takes the attachment.
void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment);
// The newest attachment under the key; null when none.
skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name);
// Switches the slots that still show one of oldSkin's attachments to this
// skin's attachment under the same key, when it has one; attachments set
// by animations or by the application stay.
void skSkin_attachAll(const skSkin* self, skSkeleton* skeleton, const skSkin* oldSkin);

}  // namespace skel
