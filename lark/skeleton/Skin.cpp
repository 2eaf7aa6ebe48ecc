/*
 * Keeps a skin's attachments in a linked list and swaps the slots of a skeleton from one skin's
 * attachments to another's. Adding only prepends, and lookup stops at the first entry whose slot
 * index and name both match. Switching walks the old skin's entries and looks up each key in the
 * new skin through skSkin_getAttachment.
 */
#include "lark/skeleton/Skin.h"

#include "lark/skeleton/Attachment.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/Slot.h"

namespace skel {

skSkin* skSkin_create(const char* name) {
    auto* self = skNew<skSkin>();
    self->name = skCopyText(name);
    return self;
}

void skSkin_dispose(skSkin* self) {
    skSkinEntry* entry = self->entries;
    while (entry != nullptr) {
        // The link is read first because it lives in the entry freed below.
        skSkinEntry* next = entry->next;
        skAttachment_dispose(entry->attachment);
        skMemory_free(entry->name);
        skMemory_free(entry);
        entry = next;
    }
    skMemory_free(self->name);
    skMemory_free(self);
}

void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment) {
    auto* entry = skNew<skSkinEntry>();
    entry->slotIndex = slotIndex;
    entry->name = skCopyText(name);
    entry->attachment = attachment;
    entry->next = self->entries;
    self->entries = entry;
}

skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name) {
    for (const skSkinEntry* entry = self->entries; entry != nullptr; entry = entry->next) {
        if (entry->slotIndex == slotIndex && skTextEquals(entry->name, name)) {
            return entry->attachment;
        }
    }
    return nullptr;
}

void skSkin_attachAll(const skSkin* self, skSkeleton* skeleton, const skSkin* oldSkin) {
    for (const skSkinEntry* entry = oldSkin->entries; entry != nullptr; entry = entry->next) {
        // Entries stored under a slot the skeleton does not have match no slot.
        if (entry->slotIndex < 0 || entry->slotIndex >= skeleton->slotsCount) {
            continue;
        }
        skSlot* slot = skeleton->slots[entry->slotIndex];
        // Compared by pointer, so a slot showing something else, even under the same name, is left
        // alone.
        if (slot->attachment == entry->attachment) {
            // Without a counterpart in this skin the slot keeps the old skin's attachment.
            if (skAttachment* attachment = skSkin_getAttachment(self, entry->slotIndex, entry->name)) {
                skSlot_setAttachment(slot, attachment);
            }
        }
    }
}

}  // namespace skel
